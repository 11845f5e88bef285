/*
 * Turns clip rectangles and region records into host drawing items. The fill, invert and paint
 * handlers share one routine that sends temporary tools, draws the region's rectangles one by one,
 * then sends the document's own brush and pen again. Framing traces lines from rectangle to
 * rectangle instead. Selecting a brush can leave the document released, so both routines that do
 * it test for that before going on.
 */
#include "geometry/regions.h"

#include "frame/host.h"
#include "frame/input.h"
#include "objects/object_table.h"

namespace emf {
namespace {

// How a fill-like region record sets up its tools before drawing its rectangles.
enum class RegionTools : uint8_t { FillBrush, Invert, Paint };



// Selects the record's ihBrush as EMR_SELECTOBJECT would, tested against the record's start.
void select_region_brush(FilterProc& p) {
    // Read in its own statement, so that tell below gives the position just after the handle.
    uint32_t handle = read_u32(p);
    select_object(p, handle, p.doc.record.span.start, tell(p));
}

// A one-unit solid pen in the colour of the current brush, so that outlines match the fill.
void send_brush_coloured_pen(FilterProc& p) {
    // Only the host sees this pen; the document's pen field keeps its value for resend_tools.
    attr(p, Attr::Pen, PenAttr{0, 1, 1, p.doc.objects.brush.colour});
}

uint32_t inverted(uint32_t colour) {
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The top byte is dropped: 0x00FF8000 becomes 0x00007FFF.
    return ((255 - b) << 16) + ((255 - g) << 8) + (255 - r);
}

// RGNDATA header: dwSize, iType skipped, nCount read, nRgnSize and rcBound skipped.
uint16_t read_region_count(FilterProc& p) {
    skip(p, 8);
    // The count is cut to 16 bits, so 65537 reads as 1.
    uint16_t count = uint16_t(read_u32(p));
    skip(p, 20);
    return count;
}

void resend_tools(FilterProc& p) {
    const ObjectFields& o = p.doc.objects;
    attr(p, Attr::Brush, BrushAttr{o.brush.style, o.brush.colour, o.brush.hatch});
    attr(p, Attr::Pen, PenAttr{o.pen.style, o.pen.width_x, o.pen.width_y, o.pen.colour});
}

void filled_region(FilterProc& p, RegionTools tools) {
    // Passes rclBounds and cbRgnData.
    skip(p, 20);
    switch (tools) {
        case RegionTools::FillBrush:
            select_region_brush(p);
            if (p.doc.released) return;
            send_brush_coloured_pen(p);
            break;
        case RegionTools::Invert: {
            const BrushState& b = p.doc.objects.brush;
            // The stored brush stays uninverted, so resend_tools brings back the real colour; the
            // pen is left alone here.
            attr(p, Attr::Brush, BrushAttr{b.style, inverted(b.colour), b.hatch});
            break;
        }
        case RegionTools::Paint: send_brush_coloured_pen(p); break;
    }
    uint16_t count = read_region_count(p);
    p.save.region_count = count;
    p.save.region_index = 0;
    InputBlock& in = input_of(p);
    for (uint16_t i = 0; i < count && !at_end(in); ++i) {
        p.save.region_index = i;
        RectI r = read_rect(p);
        if (r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1) {
            report(p, HostError::BadData);
            // Leaves the loop rather than the function, so that the tools are still restored.
            break;
        }
        emit(p, Item::Rectangle, r);
    }
    resend_tools(p);
    p.save.region_index = 0;
}

}  // namespace

void on_intersect_clip_rect(FilterProc& p) { send_clip_rect(p, read_rect(p)); }

void on_fill_rgn(FilterProc& p) { filled_region(p, RegionTools::FillBrush); }
void on_invert_rgn(FilterProc& p) { filled_region(p, RegionTools::Invert); }
void on_paint_rgn(FilterProc& p) { filled_region(p, RegionTools::Paint); }

void on_frame_rgn(FilterProc& p) {
    skip(p, 20);
    select_region_brush(p);
    if (p.doc.released) return;
    const ObjectFields& o = p.doc.objects;
    // A brush that is not solid lends no colour to the frame; the text colour stands in.
    uint32_t colour = o.brush.style == EMF_BRUSH_SOLID ? o.brush.colour : p.save.text_colour;
    int32_t cx = read_i32(p);
    int32_t cy = read_i32(p);
    attr(p, Attr::Pen, PenAttr{0, cx, cy, colour});
    uint16_t count = read_region_count(p);
    p.save.region_count = count;
    if (count != 0) {
        RectI& prev = p.doc.geometry.region_previous;
        p.save.region_index = 1;
        prev = read_rect(p);
        // Top edge of the first rectangle; the loop then joins left-top and right-bottom corners,
        // and the last bottom edge closes the shape. Rectangles (0,0,10,5) and (2,5,8,9) give
        // (0,0)-(10,0), (0,0)-(2,5), (10,5)-(8,9) and (2,9)-(8,9).
        emit(p, Item::Line, LineItem{prev.left, prev.top, prev.right, prev.top});
        InputBlock& in = input_of(p);
        for (uint16_t i = 1; i < count && !at_end(in); ++i) {
            p.save.region_index = i;
            RectI c = read_rect(p);
            emit(p, Item::Line, LineItem{prev.left, prev.top, c.left, c.top});
            emit(p, Item::Line, LineItem{prev.right, prev.bottom, c.right, c.bottom});
            prev = c;
        }
        emit(p, Item::Line, LineItem{prev.left, prev.bottom, prev.right, prev.bottom});
    }
    // Puts back the pen that the frame's width and colour replaced at the host.
    attr(p, Attr::Pen, PenAttr{o.pen.style, o.pen.width_x, o.pen.width_y, o.pen.colour});
    p.save.region_index = 0;
}

void send_clip_rect(FilterProc& p, const RectI& r) {
    emit(p, Item::GroupBegin, GroupItem{24, r.left, r.top, r.right, r.bottom, 0});
    emit(p, Item::Rectangle, r);
    emit_none(p, Item::GroupEnd);
    attr_value(p, Attr::Clip, 1);
}

}  // namespace emf
