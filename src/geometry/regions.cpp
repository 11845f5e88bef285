#include "geometry/regions.h"

namespace emf {

void on_intersect_clip_rect(FilterProc&) {}
void on_fill_rgn(FilterProc&) {}
void on_frame_rgn(FilterProc&) {}
void on_invert_rgn(FilterProc&) {}
void on_paint_rgn(FilterProc&) {}

}  // namespace emf
