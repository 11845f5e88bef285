#pragma once
// Shapes, arcs, lines, pixels and flood fills.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_set_pixel(FilterProc& p);
void on_move_to(FilterProc& p);
void on_angle_arc(FilterProc& p);
void on_ellipse(FilterProc& p);
void on_rectangle(FilterProc& p);
void on_round_rect(FilterProc& p);
void on_arc(FilterProc& p);
void on_chord(FilterProc& p);
void on_pie(FilterProc& p);
void on_ext_flood_fill(FilterProc& p);
void on_line_to(FilterProc& p);
void on_arc_to(FilterProc& p);

}  // namespace emf
