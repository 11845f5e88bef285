#pragma once
// Brushes: EMR_CREATEBRUSHINDIRECT, and the pattern brushes of EMR_CREATEMONOBRUSH and
// EMR_CREATEDIBPATTERNBRUSHPT (a registered 8-row pattern, or an embedded image).

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// Makes the brush of an EMR_CREATEBRUSHINDIRECT (input just after its header) current and sends it.
void select_brush(FilterProc& p);
// Bytes from the start of an EMR_CREATEBRUSHINDIRECT that its brush is read from.
constexpr uint32_t kBrushRecordBytes = 24;
// The brush of the EMR_CREATEBRUSHINDIRECT whose bytes (kBrushRecordBytes) start at rec.
void brush_shape(const uint8_t* rec, ObjectShape& shape);
// Makes the brush of a shape current and sends it.
void select_brush_shape(FilterProc& p, const ObjectShape& shape);

// Makes the pattern brush of the record at start (input just after its header) current
// and sends it; a pattern block that cannot be had releases the document.
void select_pattern_brush(FilterProc& p, uint32_t start);

}  // namespace emf
