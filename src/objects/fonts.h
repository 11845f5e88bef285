#pragma once
// Fonts: EMR_EXTCREATEFONTINDIRECTW read again at selection into the font description.

#include "frame/proc.h"

namespace emf {

// Fills the font description of SaveData from the record (input just after its header); nothing is sent.
void select_font(FilterProc& p);

}  // namespace emf
