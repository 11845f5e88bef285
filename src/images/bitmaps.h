#pragma once
// Bitmap records.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_bitmap(FilterProc& p);

// Releases what the image handlers hold.
void release_images(FilterProc& p);

}  // namespace emf
