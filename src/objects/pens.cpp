#include "objects/pens.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "state/drawing.h"

namespace emf {
namespace {

constexpr uint32_t kRatioFlags = EMF_XF_M11 | EMF_XF_M22;
constexpr uint32_t kLastPenStyle = 6;  // PS_INSIDEFRAME
constexpr uint32_t kExtPenStyleMask = 0x0F;
constexpr uint32_t kWidestPen = 0x7FFFFFFF;

// Magnitudes throughout, so a mirrored transform or a negative width gives a width of
// its size. The transforms may come from an untrusted save area: a zero denominator
// leaves the width as it is, and the 64-bit product cannot wrap.
uint32_t scale_by(uint32_t width, uint32_t ratio) {
    uint32_t den = magnitude(ratio_den(ratio));
    if (den == 0) return width;
    uint64_t w = uint64_t(width) * magnitude(ratio_num(ratio)) / den;
    return w > kWidestPen ? kWidestPen : uint32_t(w);
}

// Scales both widths by the x ratio of each transform that carries ratios, the world
// transform first; widths stay as read when neither does.
void scale_widths(const SaveData& s, int32_t& width_x, int32_t& width_y) {
    uint32_t w = magnitude(width_x);
    bool scaled = false;
    const Transform* transforms[] = {&s.world, &s.mapping};
    for (const Transform* t : transforms) {
        if (!(t->flags & kRatioFlags)) continue;
        w = scale_by(w, t->m11);
        scaled = true;
    }
    if (!scaled) return;
    width_x = int32_t(w > kWidestPen ? kWidestPen : w);
    width_y = width_x;
}

}  // namespace

void select_pen(FilterProc& p, uint32_t type) {
    ObjectShape s{};
    read_u32(p);  // ihPen
    if (type == EMR_CREATEPEN) {
        s.style = read_u16(p);
        read_u16(p);
        s.width_x = read_i32(p);
        s.width_y = read_i32(p);
    } else {
        for (int i = 0; i < 4; ++i) read_u32(p);  // offBmi, cbBmi, offBits, cbBits
        s.style = read_u32(p) & kExtPenStyleMask;
        s.width_x = read_i32(p);
        s.width_y = s.width_x;
        read_u32(p);  // elpBrushStyle
    }
    if (s.style > kLastPenStyle) s.style = 0;
    read_four_silent(p, s.colour);
    select_pen_shape(p, s);
}

// CREATEPEN: type, size, ihPen, lopnStyle (u16 and a u16 gap), lopnWidth x and y, colour
// at 24. EXTCREATEPEN: type, size, ihPen, four bitmap fields, elpPenStyle at 28, elpWidth,
// elpBrushStyle, colour at 40.
void pen_shape(const uint8_t* rec, uint32_t type, ObjectShape& s) {
    if (type == EMR_CREATEPEN) {
        s.style = load_u16le(rec + 12);
        s.width_x = int32_t(load_u32le(rec + 16));
        s.width_y = int32_t(load_u32le(rec + 20));
    } else {
        s.style = load_u32le(rec + 28) & kExtPenStyleMask;
        s.width_x = int32_t(load_u32le(rec + 32));
        s.width_y = s.width_x;
    }
    if (s.style > kLastPenStyle) s.style = 0;
    const uint8_t* colour = rec + (type == EMR_CREATEPEN ? 24 : 40);
    for (int i = 0; i < 4; ++i) s.colour[i] = colour[i];
}

void select_pen_shape(FilterProc& p, const ObjectShape& s) {
    uint32_t colour = colour_from_bytes(p, s.colour);
    int32_t width_x = s.width_x, width_y = s.width_y;
    scale_widths(p.save, width_x, width_y);

    PenState& pen = p.doc.objects.pen;
    pen = {s.style, width_x, width_y, colour};
    attr(p, Attr::Pen, PenAttr{pen.style, pen.width_x, pen.width_y, pen.colour});
}

}  // namespace emf
