#include "geometry/shapes.h"

namespace emf {

void on_set_pixel(FilterProc&) {}
void on_move_to(FilterProc&) {}
void on_angle_arc(FilterProc&) {}
void on_ellipse(FilterProc&) {}
void on_rectangle(FilterProc&) {}
void on_round_rect(FilterProc&) {}
void on_arc(FilterProc&) {}
void on_chord(FilterProc&) {}
void on_pie(FilterProc&) {}
void on_ext_flood_fill(FilterProc&) {}
void on_line_to(FilterProc&) {}
void on_arc_to(FilterProc&) {}

}  // namespace emf
