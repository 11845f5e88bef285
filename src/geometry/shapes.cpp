/*
 * Reads shape records and passes each on as one host item. The saved arc direction decides how
 * curves go out: open arcs pick between two item codes, while chords and pies swap their end
 * points. Only the arc-to handler here also moves the current position.
 */
#include "geometry/shapes.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "state/drawing.h"

namespace emf {
namespace {

constexpr uint8_t kCounterClockwise = 1;

// Every value other than 1 counts as clockwise.
bool counter_clockwise(const FilterProc& p) { return p.save.arc_direction == kCounterClockwise; }


ArcItem read_arc(FilterProc& p) {
    ArcItem a;
    a.box = read_rect(p);
    // Separate statements keep the reads in record order: box, start, end.
    a.start = read_point(p);
    a.end = read_point(p);
    return a;
}

PixelItem read_pixel(FilterProc& p) {
    PixelItem px;
    px.x = read_i32(p);
    px.y = read_i32(p);
    px.colour = read_colour(p);
    return px;
}

// Chords and pies have no clockwise item: a clockwise figure is the same figure drawn
// counter-clockwise from its end point to its start point.
void closed_arc(FilterProc& p, Item code) {
    ArcItem a = read_arc(p);
    if (!counter_clockwise(p)) {
        PointI start = a.start;
        a.start = a.end;
        a.end = start;
    }
    emit(p, code, a);
}

Item arc_code(const FilterProc& p) { return counter_clockwise(p) ? Item::Arc : Item::ArcClockwise; }

}  // namespace

void on_set_pixel(FilterProc& p) { emit(p, Item::Pixel, read_pixel(p)); }

void on_angle_arc(FilterProc& p) {
    PointI c = read_point(p);
    int32_t r = read_i32(p);
    // Both angles are cut to signed 16 bits, which keeps the products below within 32 bits.
    int32_t a = int16_t(uint16_t(uint32_t(read_float_int(p))));
    int32_t b = int16_t(uint16_t(uint32_t(read_float_int(p))));
    // The box is the centre plus and minus the radius. Angles go out in tenths of a degree, the
    // second being start plus sweep: 45 and 90 give 450 and 1350.
    AngleArcItem item{{wrap_sub(c.x, r), wrap_sub(c.y, r), wrap_add(c.x, r), wrap_add(c.y, r)}, 10 * a, 10 * a + 10 * b};
    emit(p, counter_clockwise(p) ? Item::AngleArc : Item::AngleArcClockwise, item);
}

void on_ellipse(FilterProc& p) { emit(p, Item::Ellipse, read_rect(p)); }
void on_rectangle(FilterProc& p) { emit(p, Item::Rectangle, read_rect(p)); }

void on_round_rect(FilterProc& p) {
    RoundRectItem item;
    item.box = read_rect(p);
    item.corner_width = read_i32(p);
    item.corner_height = read_i32(p);
    emit(p, Item::RoundRect, item);
}

void on_arc(FilterProc& p) { emit(p, arc_code(p), read_arc(p)); }
void on_chord(FilterProc& p) { closed_arc(p, Item::Chord); }
void on_pie(FilterProc& p) { closed_arc(p, Item::Pie); }

void on_ext_flood_fill(FilterProc& p) {
    PixelItem px = read_pixel(p);
    // The fill mode is read past and not passed on.
    read_u32(p);
    emit(p, Item::FloodFill, px);
}

void on_arc_to(FilterProc& p) {
    ArcItem a = read_arc(p);
    p.save.current = a.end;
    emit(p, arc_code(p), a);
    // The host is told the new position explicitly, after the arc itself.
    attr(p, Attr::Position, p.save.current);
}

}  // namespace emf
