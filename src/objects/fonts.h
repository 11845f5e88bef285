#pragma once
// Fonts: EMR_EXTCREATEFONTINDIRECTW read again at selection into the font description.

#include "frame/proc.h"

namespace emf {

// Fills the font description of SaveData from the record (input just after its header); nothing is sent.
void select_font(FilterProc& p);
// Bytes from the start of an EMR_EXTCREATEFONTINDIRECTW that its font is read from.
constexpr uint32_t kFontRecordBytes = 104;
// The font of the EMR_EXTCREATEFONTINDIRECTW whose bytes (kFontRecordBytes) start at rec.
void font_shape(const uint8_t* rec, ObjectShape& shape);

}  // namespace emf
