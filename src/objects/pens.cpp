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
    read_u32(p);  // ihPen
    uint32_t style;
    int32_t width_x, width_y;
    if (type == EMR_CREATEPEN) {
        style = read_u16(p);
        read_u16(p);
        width_x = read_i32(p);
        width_y = read_i32(p);
    } else {
        for (int i = 0; i < 4; ++i) read_u32(p);  // offBmi, cbBmi, offBits, cbBits
        style = read_u32(p) & kExtPenStyleMask;
        width_x = read_i32(p);
        width_y = width_x;
        read_u32(p);  // elpBrushStyle
    }
    if (style > kLastPenStyle) style = 0;
    uint32_t colour = read_colour(p);
    scale_widths(p.save, width_x, width_y);

    PenState& pen = p.doc.objects.pen;
    pen = {style, width_x, width_y, colour};
    attr(p, Attr::Pen, PenAttr{pen.style, pen.width_x, pen.width_y, pen.colour});
}

}  // namespace emf
