#pragma once
// Text records: EMR_EXTTEXTOUTA/W, EMR_POLYTEXTOUTA/W and EMR_SMALLTEXTOUT.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_ext_text_out(FilterProc& p);
void on_poly_text_out(FilterProc& p);
void on_small_text_out(FilterProc& p);

// Releases the string buffer.
void release_text(FilterProc& p);

}  // namespace emf
