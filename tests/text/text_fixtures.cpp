/*
 * Builds the input of the text tests: encoded text records and a host hook that seeds the drawing
 * state. Both record writers work out the true count (and offsets, where the record has them) from
 * the given units and let a forged value replace them, so a test departs from a regular record
 * only in the fields it names. The string follows the fixed fields, padded to four bytes, and the
 * spacing array comes after it.
 */
#include "text_fixtures.h"

#include <cstring>

namespace texttest {
namespace {

// Save area offsets of the fields the text records read.
constexpr size_t kAlignAt = 4;
constexpr size_t kCurrentAt = 92;
constexpr size_t kBkColourAt = 116;
constexpr size_t kFontAt = 120;

// Stores v low byte first; the caller keeps at + 4 within the array.
void put32(std::array<uint8_t, EMF_SAVEDATA_SIZE>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

size_t padded(size_t n) { return (n + 3) & ~size_t(3); }

// An 8-bit string takes only the low byte of each unit. The padding has to agree with padded(),
// from which write_text computes where the spacing array starts.
void write_string(EmfBuilder& b, const std::vector<uint16_t>& u, bool wide) {
    for (uint16_t c : u) wide ? b.u16(c) : b.u8(uint8_t(c));
    b.align4();
}

}  // namespace

emftest::RunOptions with_state(const State& s, emftest::RunOptions opts) {
    // The state is captured by value because the hook runs after with_state has returned. It
    // replaces a hook already set in opts.
    opts.after_section = [s](emftest::HostSession& h) {
        auto d = h.get_data();
        if (s.align) d[kAlignAt] = *s.align;
        if (s.current) {
            put32(d, kCurrentAt, uint32_t(s.current->first));
            put32(d, kCurrentAt + 4, uint32_t(s.current->second));
        }
        if (s.bk_colour) put32(d, kBkColourAt, *s.bk_colour);
        if (s.font) {
            const Font& f = *s.font;
            put32(d, kFontAt, uint32_t(f.height));
            put32(d, kFontAt + 4, uint32_t(f.orientation));
            put32(d, kFontAt + 8, uint32_t(f.weight));
            d[kFontAt + 12] = f.italic;
            d[kFontAt + 13] = f.underline;
            d[kFontAt + 14] = f.strike_out;
            d[kFontAt + 15] = f.charset;
            d[kFontAt + 16] = f.pitch_family;
            // Clearing the field first ends a face shorter than 32 bytes with zeros.
            std::memset(&d[kFontAt + 17], 0, 32);
            std::memcpy(&d[kFontAt + 17], f.face.data(), std::min<size_t>(f.face.size(), 32));
        }
        h.set_data(d);
    };
    return opts;
}

void write_text(EmfBuilder& b, const TextRun& t) {
    const bool wide = t.type == EMR_EXTTEXTOUTW || t.type == EMR_POLYTEXTOUTW;
    const bool poly = t.type == EMR_POLYTEXTOUTA || t.type == EMR_POLYTEXTOUTW;
    // 36 bytes precede the string entry, 40 with the string count of a poly record, and an entry
    // takes 40: 76 for a plain string, 160 for three poly strings.
    const size_t fixed = poly ? 40 + 40 * size_t(t.strings) : 76;
    const size_t string_bytes = padded(t.units.size() * (wide ? 2 : 1));
    const uint32_t n_chars = t.n_chars.value_or(uint32_t(t.units.size()));
    const uint32_t off_string = t.off_string.value_or(uint32_t(fixed));
    const uint32_t off_dx = t.off_dx.value_or(t.dx.empty() ? 0u : uint32_t(fixed + string_bytes));

    b.record(t.type).rect(t.bounds.left, t.bounds.top, t.bounds.right, t.bounds.bottom);
    b.u32(1).f32(1.0f).f32(1.0f);
    if (poly) b.u32(t.strings);
    for (uint32_t i = 0; i < (poly ? t.strings : 1u); ++i) {
        b.pt32(t.x, t.y).u32(n_chars).u32(off_string).u32(t.options);
        b.rect(t.rcl.left, t.rcl.top, t.rcl.right, t.rcl.bottom).u32(off_dx);
    }
    write_string(b, t.units, wide);
    for (uint32_t v : t.dx) b.u32(v);
}

void write_small_text(EmfBuilder& b, const SmallText& t) {
    b.record(EMR_SMALLTEXTOUT).i32(t.x).i32(t.y);
    b.u32(t.n_chars.value_or(uint32_t(t.units.size()))).u32(t.options);
    b.u32(1).f32(1.0f).f32(1.0f);
    // Without the rectangle the string starts at 36 instead of 52.
    if (!(t.options & 0x100)) b.rect(t.rect.left, t.rect.top, t.rect.right, t.rect.bottom);
    write_string(b, t.units, !(t.options & 0x200));
}

std::vector<uint16_t> units(std::u16string_view s) { return std::vector<uint16_t>(s.begin(), s.end()); }

const std::vector<std::string> kNoFont = {"141 8 2 0 0", "141 8 3 0 0", "141 8 4 0 0", "141 8 12 0 0",
                                          "90 350486784"};
const std::vector<std::string> kFrameClip = {"38 030A 24 0 0 1000 1000 0", "38 0309 0 0 1000 1000", "38 030B",
                                             "39 010A 1"};

std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::vector<std::string>>& rest) {
    for (const auto& r : rest) a.insert(a.end(), r.begin(), r.end());
    return a;
}

}  // namespace texttest
