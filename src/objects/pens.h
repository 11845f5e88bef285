#pragma once
// Pens: EMR_CREATEPEN and EMR_EXTCREATEPEN read again at selection and sent as the pen attribute.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// Makes the pen of the creation record of this type (input just after its header) the
// current pen and sends it.
void select_pen(FilterProc& p, uint32_t type);
// Bytes from the start of a creation record of this type that its pen is read from.
constexpr uint32_t pen_record_bytes(uint32_t type) { return type == EMR_CREATEPEN ? 28 : 44; }
// The pen of the creation record whose bytes (pen_record_bytes of them) start at rec.
void pen_shape(const uint8_t* rec, uint32_t type, ObjectShape& shape);
// Makes the pen of a shape the current pen and sends it.
void select_pen_shape(FilterProc& p, const ObjectShape& shape);

}  // namespace emf
