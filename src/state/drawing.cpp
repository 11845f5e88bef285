/*
 * Handles the mode and colour records: a handler takes its fields from the input in record order,
 * then sends them to the host as an attribute, keeps them in p.save for later records, or does
 * both. Colour results can depend on the document's colour table as it stands when the record is
 * read. Setting the text colour also reaches beyond p.save, into the brush held by the document.
 */
#include "state/drawing.h"

#include "frame/host.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr uint32_t kPaletteRgbMarker = 0x02000000;
constexpr uint32_t kPatternBrushStyle = EMF_BRUSH_MONO_PATTERN;

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Bits of the kept text alignment byte.
constexpr uint8_t kAlignUpdateCp = 0x01;
constexpr uint8_t kAlignHorizontal = 0x06;
constexpr uint8_t kAlignVertical = 0x18;

// Mode records that pass iMode on as an attribute and keep its low byte.
void mode_attribute(FilterProc& p, Attr code, uint8_t& kept) {
    // The host gets all 32 bits while the save area gets the low byte: 0x0102 is sent whole and
    // kept as 2.
    uint32_t mode = read_u32(p);
    kept = uint8_t(mode);
    attr_value(p, code, mode);
}

}  // namespace

// A byte past the end of the file reads as 0xFF.
uint32_t read_colour(FilterProc& p) {
    uint8_t b[4];
    read_four_silent(p, b);
    return colour_from_bytes(p, b);
}

uint32_t colour_from_bytes(const FilterProc& p, const uint8_t b[4]) {
    switch (b[3]) {
        case 1: {
            // The index is b0 alone: always inside the 256-entry table, so only the count bounds it.
            const ObjectFields& o = p.doc.objects;
            if (b[0] < o.colour_table_count) return o.colour_table[b[0]];
            // An index at or past the count becomes a grey of that level: 0x40 gives 0x00404040.
            return rgb(b[0], b[0], b[0]);
        }
        case 2: return kPaletteRgbMarker | rgb(b[0], b[1], b[2]);
        default: return rgb(b[0], b[1], b[2]);
    }
}

uint32_t read_colour_rgbquad(FilterProc& p) {
    uint8_t b[4];
    read_four_silent(p, b);
    // Blue comes first in this order, so the bytes are swapped; the fourth is read only to move
    // the input on.
    return rgb(b[2], b[1], b[0]);
}

void on_set_brush_org(FilterProc& p) {
    PointI at = read_point(p);
    attr(p, Attr::BrushOrigin, BrushOriginAttr{12, frame_width(p), frame_height(p), at.x, at.y});
}

void on_set_bk_mode(FilterProc& p) { attr_value(p, Attr::BkMode, read_u32(p)); }

void on_set_poly_fill_mode(FilterProc& p) { mode_attribute(p, Attr::FillMode, p.save.fill_mode); }

void on_set_rop2(FilterProc& p) { mode_attribute(p, Attr::Rop2, p.save.rop2); }

void on_set_text_align(FilterProc& p) {
    uint8_t a = uint8_t(read_u32(p));
    uint8_t s = p.save.text_align;
    // A group of bits is replaced only when the record carries bits for it: kept 0x18 with a new
    // 0x06 gives 0x1E. A value of 0 clears the low three bits and leaves the vertical ones.
    if ((a & kAlignHorizontal) || a == 0) s = uint8_t((s & ~0x07u) | a);
    if (a & kAlignVertical) s = uint8_t((s & ~0xF8u) | a);
    if (a & kAlignUpdateCp) s = uint8_t(s | a);
    p.save.text_align = s;
}

void on_set_text_color(FilterProc& p) {
    uint32_t colour = read_colour(p);
    p.save.text_colour = colour;
    attr_value(p, Attr::TextColour, colour);
    BrushState& brush = p.doc.objects.brush;
    // Brushes of other styles have a colour of their own, which a new text colour must not touch.
    if (brush.style != kPatternBrushStyle) return;
    brush.colour = colour;
    attr(p, Attr::Brush, BrushAttr{brush.style, brush.colour, brush.hatch});
}

void on_set_bk_color(FilterProc& p) {
    uint32_t colour = read_colour(p);
    p.save.bk_colour = colour;
    attr_value(p, Attr::BkColour, colour);
}

void on_set_arc_direction(FilterProc& p) { p.save.arc_direction = uint8_t(read_u32(p)); }

}  // namespace emf
