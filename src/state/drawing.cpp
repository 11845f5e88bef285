#include "state/drawing.h"

namespace emf {

void on_set_brush_org(FilterProc&) {}
void on_set_bk_mode(FilterProc&) {}
void on_set_poly_fill_mode(FilterProc&) {}
void on_set_rop2(FilterProc&) {}
void on_set_text_align(FilterProc&) {}
void on_set_text_color(FilterProc&) {}
void on_set_bk_color(FilterProc&) {}
void on_set_arc_direction(FilterProc&) {}
uint32_t read_colour(FilterProc&) { return 0; }
uint32_t read_colour_rgbquad(FilterProc&) { return 0; }

}  // namespace emf
