#include "geometry/paths.h"

#include "platform/heap.h"

namespace emf {

void on_begin_path(FilterProc&) {}
void on_end_path(FilterProc&) {}
void on_close_figure(FilterProc&) {}
void on_fill_path(FilterProc&) {}
void on_stroke_and_fill_path(FilterProc&) {}
void on_stroke_path(FilterProc&) {}
void on_select_clip_path(FilterProc&) {}
void on_abort_path(FilterProc&) {}
void on_poly_draw(FilterProc&) {}
void release_geometry(FilterProc& p) {
    GeometryFields& g = p.doc.geometry;
    heap_release(g.polydraw_points);
    heap_release(g.polydraw_types);
    heap_release(g.multi_counts);
    heap_release(g.multi_chunk);
}

}  // namespace emf
