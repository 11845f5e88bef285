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

}  // namespace

void select_font(FilterProc& p) {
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

// Type, size, ihFont, then the LOGFONTW at 12: lfHeight, lfWidth, lfEscapement,
// lfOrientation at 24, lfWeight at 28, the eight bytes from lfItalic at 32 and the face
// name at 40 (32 UTF-16 units, each kept as its low byte).
void font_shape(const uint8_t* rec, ObjectShape& s) {
    FontDesc& f = s.font;
    f = FontDesc{};
    f.height = font_height(int32_t(load_u32le(rec + 12)));
    f.orientation = int32_t(load_u32le(rec + 24));
    f.weight = int32_t(load_u32le(rec + 28));
    f.italic = rec[32];
    f.underline = rec[33];
    f.strike_out = rec[34];
    f.charset = rec[35];
    f.pitch_family = rec[39];
    for (uint32_t i = 0; i < kFaceUnits; ++i) f.face[i] = rec[40 + 2 * i];
}

}  // namespace emf
