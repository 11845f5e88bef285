#include "images/bitmaps.h"

namespace emf {

void on_bitmap(FilterProc&) {}
void release_images(FilterProc&) {}

}  // namespace emf
