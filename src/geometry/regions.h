#pragma once
// Clip rectangles and region records.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_intersect_clip_rect(FilterProc& p);
void on_fill_rgn(FilterProc& p);
void on_frame_rgn(FilterProc& p);
void on_invert_rgn(FilterProc& p);
void on_paint_rgn(FilterProc& p);

// The clip shape of a rectangle: group start, rectangle, group end, then clipping state 1.
void send_clip_rect(FilterProc& p, const RectI& r);

}  // namespace emf
