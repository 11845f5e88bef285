#include "objects/fonts.h"

#include "frame/arith.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr int32_t kDefaultHeight = 100;
constexpr uint32_t kFaceUnits = 32;


}  // namespace

void select_font(FilterProc& p) {
    read_u32(p);  // ihFont
    FontDesc f{};
    int32_t height = read_i32(p);
    // The magnitude of INT32_MIN does not fit: it is taken as the largest height.
    f.height = height == 0 ? kDefaultHeight : int32_t(height == INT32_MIN ? 0x7FFFFFFFu : magnitude(height));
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

}  // namespace emf
