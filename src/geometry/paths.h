#pragma once
// Path brackets, path fills and strokes, clip paths and EMR_POLYDRAW.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_begin_path(FilterProc& p);
void on_end_path(FilterProc& p);
void on_close_figure(FilterProc& p);
void on_fill_path(FilterProc& p);
void on_stroke_and_fill_path(FilterProc& p);
void on_stroke_path(FilterProc& p);
void on_select_clip_path(FilterProc& p);
void on_abort_path(FilterProc& p);
void on_poly_draw(FilterProc& p);

// Releases the EMR_POLYDRAW buffers and the multi-list work areas.
void release_geometry(FilterProc& p);

}  // namespace emf
