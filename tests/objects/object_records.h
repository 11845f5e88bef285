#pragma once
// Builders of the object and palette records the object tests write, and trace filters.

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace objtest {

using emftest::EmfBuilder;

inline void create_pen(EmfBuilder& b, uint32_t ih, uint32_t style, int32_t wx, int32_t wy, uint32_t colour) {
    b.record(EMR_CREATEPEN).u32(ih).u32(style).i32(wx).i32(wy).u32(colour);
}

inline void ext_pen(EmfBuilder& b, uint32_t ih, uint32_t style, int32_t width, uint32_t colour) {
    b.record(EMR_EXTCREATEPEN).u32(ih).u32(0).u32(0).u32(0).u32(0);
    b.u32(style).i32(width).u32(0).u32(colour).u32(0).u32(0);
}

inline void create_brush(EmfBuilder& b, uint32_t ih, uint32_t style, uint32_t colour, uint32_t hatch) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(ih).u32(style).u32(colour).u32(hatch);
}

inline void select(EmfBuilder& b, uint32_t ih) { b.record(EMR_SELECTOBJECT).u32(ih); }

// LOGFONTW with the fields the filter reads; the face name is padded to 32 units.
struct Font {
    int32_t height = -12;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0, underline = 0, strike_out = 0, charset = 0, pitch_family = 0;
    std::u16string face = u"Arial";
};

inline void create_font(EmfBuilder& b, uint32_t ih, const Font& f) {
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(ih);
    b.i32(f.height).i32(7).i32(9).i32(f.orientation).i32(f.weight);
    b.u8(f.italic).u8(f.underline).u8(f.strike_out).u8(f.charset).u8(3).u8(2).u8(1).u8(f.pitch_family);
    std::u16string face = f.face;
    face.resize(32, u'\0');
    b.utf16(face);
}

// EMR_CREATEMONOBRUSH or EMR_CREATEDIBPATTERNBRUSHPT with an 8 by 8 bitmap: the
// BITMAPINFOHEADER right after the fixed fields, then colours (two RGBQUADs for 1 bit per
// pixel), then the rows (eight u32 for 1 bit per pixel, 8 x 24 bytes for 24 bits).
struct Pattern {
    uint32_t type = EMR_CREATEMONOBRUSH;
    uint32_t usage = 0;
    uint16_t bit_count = 1;
    int32_t width = 8, height = 8;
    std::vector<uint32_t> colours{0x00000000, 0x00FFFFFF};  // RGBQUAD words: 0x00RRGGBB
    std::vector<uint32_t> rows{0, 1, 2, 3, 4, 5, 6, 7};
    // When non-zero, offBits as written (the bits stay where they are).
    uint32_t forged_off_bits = 0;
};

struct PatternLayout {
    uint32_t off_bmi, cb_bmi, off_bits, cb_bits;
};

inline PatternLayout layout_of(const Pattern& pt) {
    uint32_t colours = pt.bit_count == 1 ? 4 * uint32_t(pt.colours.size()) : 0;
    uint32_t bits = pt.bit_count == 1 ? 4 * uint32_t(pt.rows.size()) : 8 * 24;
    return {32, 40 + colours, 32 + 40 + colours, bits};
}

inline void create_pattern(EmfBuilder& b, uint32_t ih, const Pattern& pt) {
    PatternLayout l = layout_of(pt);
    uint32_t off_bits = pt.forged_off_bits ? pt.forged_off_bits : l.off_bits;
    b.record(pt.type).u32(ih).u32(pt.usage).u32(l.off_bmi).u32(l.cb_bmi).u32(off_bits).u32(l.cb_bits);
    b.u32(40).i32(pt.width).i32(pt.height).u16(1).u16(pt.bit_count).u32(0).u32(0).i32(0).i32(0).u32(0).u32(0);
    if (pt.bit_count == 1) {
        for (uint32_t c : pt.colours) b.u32(c);
        for (uint32_t r : pt.rows) b.u32(r);
    } else {
        b.zeros(l.cb_bits);
    }
}

// A LOGPALETTE of these entries, each 0x00BBGGRR (flags 0).
inline void create_palette(EmfBuilder& b, uint32_t ih, const std::vector<uint32_t>& entries, uint16_t declared) {
    b.record(EMR_CREATEPALETTE).u32(ih).u16(0x300).u16(declared);
    for (uint32_t e : entries) b.u32(e);
}
inline void create_palette(EmfBuilder& b, uint32_t ih, const std::vector<uint32_t>& entries) {
    create_palette(b, ih, entries, uint16_t(entries.size()));
}
inline void set_palette_entries(EmfBuilder& b, uint32_t ih, uint32_t start, const std::vector<uint32_t>& entries,
                                uint32_t declared) {
    b.record(EMR_SETPALETTEENTRIES).u32(ih).u32(start).u32(declared);
    for (uint32_t e : entries) b.u32(e);
}
inline void set_palette_entries(EmfBuilder& b, uint32_t ih, uint32_t start, const std::vector<uint32_t>& entries) {
    set_palette_entries(b, ih, start, entries, uint32_t(entries.size()));
}
inline void resize_palette(EmfBuilder& b, uint32_t ih, uint32_t n) { b.record(EMR_RESIZEPALETTE).u32(ih).u32(n); }
inline void select_palette(EmfBuilder& b, uint32_t ih) { b.record(EMR_SELECTPALETTE).u32(ih); }
// EMR_SETTEXTCOLOR with a palette index: the trace's 0x106 shows what the index resolves to.
inline void text_palette_index(EmfBuilder& b, uint8_t index) {
    b.record(EMR_SETTEXTCOLOR).u32(0x01000000u | index);
}

// The trace lines that start with one of the prefixes ("39 0101", "38 0101", "91", ...).
inline std::vector<std::string> only(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (const std::string& p : prefixes)
            if (l.compare(0, p.size(), p) == 0 && (l.size() == p.size() || l[p.size()] == ' ')) {
                out.push_back(l);
                break;
            }
    return out;
}

// The object attributes and routines of a trace: pens, brushes, pattern colours, images, patterns.
inline std::vector<std::string> objects_of(const std::vector<std::string>& lines) {
    return only(lines, {"38 0101", "39 0101", "39 0102", "39 0106", "39 0108", "44", "49", "50", "91", "20"});
}

}  // namespace objtest
