#include "objects/fonts.h"

#include "frame/arith.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr int32_t kDefaultHeight = 100;
constexpr uint32_t kFaceUnits = 32;

// The magnitude of INT32_MIN does not fit: it is taken as the largest height.
int32_t font_height(int32_t height) {
    return height == 0 ? kDefaultHeight : int32_t(height == INT32_MIN ? 0x7FFFFFFFu : magnitude(height));
}

// The font description of a LOGFONTW: lfHeight, lfWidth, lfEscapement, lfOrientation at 12,
// lfWeight at 16, the eight bytes from lfItalic at 20 and the face name at 28 (32 UTF-16
// units, each kept as its low byte).
void logfont_desc(const uint8_t* lf, FontDesc& f) {
    f = FontDesc{};
    f.height = font_height(int32_t(load_u32le(lf)));
    f.orientation = int32_t(load_u32le(lf + 12));
    f.weight = int32_t(load_u32le(lf + 16));
    f.italic = lf[20];
    f.underline = lf[21];
    f.strike_out = lf[22];
    f.charset = lf[23];
    f.pitch_family = lf[27];
    for (uint32_t i = 0; i < kFaceUnits; ++i) f.face[i] = lf[28 + 2 * i];
}

// ihFont and the LOGFONTW up to the end of its face name.
constexpr int32_t kFontFieldBytes = 4 + 28 + 2 * kFaceUnits;

}  // namespace

void select_font(FilterProc& p) {
    // Fields the buffer holds are read in place; they are the same bytes either way.
    if (const uint8_t* b = take_held(input_of(p), kFontFieldBytes)) {
        FontDesc f;
        logfont_desc(b + 4, f);
        p.save.font = f;
        return;
    }
    read_u32(p);  // ihFont
    FontDesc f{};
    f.height = font_height(read_i32(p));
    skip(p, 8);  // lfWidth, lfEscapement
    f.orientation = read_i32(p);
    f.weight = read_i32(p);
    f.italic = read_u8_silent(p);
    f.underline = read_u8_silent(p);
    f.strike_out = read_u8_silent(p);
    f.charset = read_u8_silent(p);
    skip(p, 3);  // lfOutPrecision, lfClipPrecision, lfQuality
    f.pitch_family = read_u8_silent(p);
    for (uint32_t i = 0; i < kFaceUnits; ++i) f.face[i] = uint8_t(read_u16(p));
    p.save.font = f;
}

// Type, size, ihFont, then the LOGFONTW at 12.
void font_shape(const uint8_t* rec, ObjectShape& s) { logfont_desc(rec + 12, s.font); }

}  // namespace emf
