#pragma once
// Shapes, arcs, lines, pixels and flood fills.

#include <cstdint>

#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"

namespace emf {

void on_set_pixel(FilterProc& p);
// EMR_MOVETOEX: the new current position, sent as a move-to. Inline, like on_line_to, as
// the record loop runs one of the two for most records.
inline void on_move_to(FilterProc& p) {
    p.save.current = read_point(p);
    emit(p, Item::MoveTo, p.save.current);
}
void on_angle_arc(FilterProc& p);
void on_ellipse(FilterProc& p);
void on_rectangle(FilterProc& p);
void on_round_rect(FilterProc& p);
void on_arc(FilterProc& p);
void on_chord(FilterProc& p);
void on_pie(FilterProc& p);
void on_ext_flood_fill(FilterProc& p);
// EMR_LINETO: a line to the point, which becomes the current position.
inline void on_line_to(FilterProc& p) {
    PointI to = read_point(p);
    emit(p, Item::LineTo, to);
    p.save.current = to;
}
void on_arc_to(FilterProc& p);

}  // namespace emf
