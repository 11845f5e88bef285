// Extended calls of the object records: pens, brushes and fonts as their records define them.
#include <cstring>

#include "extended/record_bytes.h"

namespace emf {
namespace {

struct PenItem {
    uint32_t handle, type, style;
    int32_t width;
    uint32_t colour, brush_style, hatch, usage;
    SpanAttr info, bits;
    uint32_t dashes, dashes_as_read;
};
struct BrushItem {
    uint32_t handle, type, style, colour, hatch, usage;
    SpanAttr info, bits;
};
struct FontItem {
    uint32_t handle;
    uint8_t logfont[92];
};
static_assert(sizeof(PenItem) == 56 && sizeof(BrushItem) == 40 && sizeof(FontItem) == 96);

constexpr uint32_t kBsDibPattern = 5, kBsDibPatternPt = 6, kBsPattern = 3;

// A DIB pattern's colour usage is the low word of its colour field.
uint32_t usage_of(uint32_t brush_style, uint32_t colour) {
    return brush_style == kBsDibPattern || brush_style == kBsDibPatternPt ? colour & 0xFFFFu : 0;
}

}  // namespace

// EMR_CREATEPEN: handle, style, width (x, y), colour; the fields read in place when the
// input is still where the header ended.
void x_create_pen(FilterProc& p, const RecordSpan& r) {
    PenItem pen{};
    pen.type = EMR_CREATEPEN;
    const InputBlock& in = *p.doc.input;
    if (!p.doc.input_moved && in.count_left >= 20 && r.size >= 28) [[likely]] {
        const uint8_t* f = in.next;
        pen.handle = load_u32le(f);
        pen.style = load_u32le(f + 4);
        pen.width = int32_t(load_u32le(f + 8));
        pen.colour = load_u32le(f + 16);
    } else {
        Head<28> h;
        read_head(p, r, h);
        pen.handle = h.u32(8);
        pen.style = h.u32(12);
        pen.width = h.i32(16);
        pen.colour = h.u32(24);
    }
    x_item(p, EMF_XITEM_PEN, pen);
    x_item_end(p, EMF_XITEM_PEN);
}

// EMR_EXTCREATEPEN: handle, bitmap info and bits (offset, size each), style, width, brush
// style, colour, hatch, dash count, dashes.
void x_ext_create_pen(FilterProc& p, const RecordSpan& r) {
    constexpr uint32_t kDashes = 52;
    Head<kDashes> h;
    read_head(p, r, h);
    PenItem pen{};
    pen.type = EMR_EXTCREATEPEN;
    pen.handle = h.u32(8);
    pen.info = file_span(r, h.u32(12), h.u32(16));
    pen.bits = file_span(r, h.u32(20), h.u32(24));
    pen.style = h.u32(28);
    pen.width = h.i32(32);
    pen.brush_style = h.u32(36);
    pen.colour = h.u32(40);
    pen.hatch = h.u32(44);
    pen.usage = usage_of(pen.brush_style, pen.colour);
    pen.dashes_as_read = h.u32(48);
    pen.dashes = held(r, kDashes, pen.dashes_as_read, 4);
    x_item(p, EMF_XITEM_PEN, pen);
    send_pieces(p, r, false, EMF_XITEM_PEN_DASHES, kDashes, pen.dashes, 4);
    x_item_end(p, EMF_XITEM_PEN);
}

// EMR_CREATEBRUSHINDIRECT: handle, style, colour, hatch.
void x_brush(FilterProc& p, const RecordSpan& r) {
    Head<24> h;
    read_head(p, r, h);
    BrushItem b{};
    b.type = EMR_CREATEBRUSHINDIRECT;
    b.handle = h.u32(8);
    b.style = h.u32(12);
    b.colour = h.u32(16);
    b.hatch = h.u32(20);
    b.usage = usage_of(b.style, b.colour);
    x_item(p, EMF_XITEM_BRUSH, b);
}

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT: handle, usage, bitmap info and bits
// (offset, size each).
void x_pattern_brush(FilterProc& p, const RecordSpan& r) {
    Head<32> h;
    read_head(p, r, h);
    BrushItem b{};
    b.type = p.doc.record.type;
    b.handle = h.u32(8);
    b.style = b.type == EMR_CREATEMONOBRUSH ? kBsPattern : kBsDibPatternPt;
    b.usage = h.u32(12);
    b.info = file_span(r, h.u32(16), h.u32(20));
    b.bits = file_span(r, h.u32(24), h.u32(28));
    x_item(p, EMF_XITEM_BRUSH, b);
}

void x_font(FilterProc& p, const RecordSpan& r) {
    Head<12 + sizeof(FontItem::logfont)> h;
    read_head(p, r, h);
    FontItem f;
    f.handle = h.u32(8);
    std::memcpy(f.logfont, h.b + 12, sizeof(f.logfont));
    x_item(p, EMF_XITEM_FONT, f);
}

}  // namespace emf
