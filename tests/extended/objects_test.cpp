// Extended calls of pens, brushes, fonts, text records, gradient fills and bitmap records.
#include <gtest/gtest.h>

#include "calls.h"
#include "extended_support.h"

namespace {

using xtest::bits;
using xtest::Case;
using xtest::EmfBuilder;

std::string end_of(uint16_t begin) { return "38 81FF " + std::to_string(begin); }

// A LOGFONTW: height, width, escapement, orientation, weight, the eight bytes, the face.
void logfont(EmfBuilder& b, int32_t height, int32_t width, int32_t escapement, std::u16string_view face) {
    b.i32(height).i32(width).i32(escapement).i32(escapement).i32(700);
    b.u8(1).u8(0).u8(1).u8(128).u8(0).u8(0).u8(5).u8(0x22);
    b.utf16(face).zeros(2 * (32 - face.size()));
}

const Case kObjects[] = {
    {"create_pen_width_untruncated", [](EmfBuilder& b) { b.record(EMR_CREATEPEN).u32(3).u32(2).i32(-7).i32(0).u32(0x020000FF); },
     {"38 8110 3 38 2 -7 33554687 0 0 0 0 0 0 0 0 0", end_of(EMF_XITEM_PEN)}},
    // A geometric pen with flat caps, a miter join and a user style of three dashes.
    {"ext_create_pen_geometric_user_dashes", [](EmfBuilder& b) {
         b.record(EMR_EXTCREATEPEN).u32(4).u32(0).u32(0).u32(0).u32(0);
         b.u32(0x00012207).u32(25).u32(0).u32(0x00112233).u32(0).u32(3).u32(6).u32(2).u32(1);
     },
     {"38 8110 4 95 74247 25 1122867 0 0 0 0 0 0 0 3 3", "38 8111 6 2 1", end_of(EMF_XITEM_PEN)}},
    // The dash count claims more than the record holds.
    {"dash_count_bounded_by_record", [](EmfBuilder& b) {
         b.record(EMR_EXTCREATEPEN).u32(4).u32(0).u32(0).u32(0).u32(0);
         b.u32(0x00010007).u32(1).u32(0).u32(0).u32(0).u32(0x40000000).u32(9);
     },
     {"38 8110 4 95 65543 1 0 0 0 0 0 0 0 0 1 1073741824", "38 8111 9", end_of(EMF_XITEM_PEN)}},
    {"brush_indirect", [](EmfBuilder& b) { b.record(EMR_CREATEBRUSHINDIRECT).u32(2).u32(2).u32(0x00ABCDEF).u32(4); },
     {"38 8112 2 39 2 11259375 4 0 0 0 0 0"}},
    {"text_out_with_spacing", [](EmfBuilder& b) {
         b.record(EMR_EXTTEXTOUTW).rect(0, 0, 9, 9).u32(1).f32(1).f32(1);
         b.pt32(10, 20).u32(2).u32(76).u32(0x12).rect(1, 2, 3, 4).u32(80);
         b.utf16(u"AB").i32(7).i32(-8);
     },
     {"38 8120 84 1 " + bits(1) + " " + bits(1) + " 10 20 2 18 1 2 3 4 0 0 9 9 2 2 2 0", "38 8121 4325441",
      "38 8122 7 -8", end_of(EMF_XITEM_TEXT)}},
    // No characters with ETO_OPAQUE: GDI's rectangle fill, sent with its rectangle.
    {"empty_opaque_text_record", [](EmfBuilder& b) {
         b.record(EMR_EXTTEXTOUTW).rect(0, 0, 0, 0).u32(1).f32(0).f32(0);
         b.pt32(5, 5).u32(0).u32(0).u32(2).rect(10, 20, 30, 40).u32(0);
     },
     {"38 8120 84 1 0 0 5 5 0 2 10 20 30 40 0 0 0 0 2 0 0 0", end_of(EMF_XITEM_TEXT)}},
    // Pairs of spacing values with ETO_PDY; the string offset lies past the record.
    {"text_pairs_and_string_outside_record", [](EmfBuilder& b) {
         b.record(EMR_EXTTEXTOUTA).rect(0, 0, 0, 0).u32(2).f32(0).f32(0);
         b.pt32(0, 0).u32(1).u32(5000).u32(0x2000).rect(0, 0, 0, 0).u32(76).i32(3).i32(4);
     },
     {"38 8120 83 2 0 0 0 0 1 8192 0 0 0 0 0 0 0 0 1 0 2 0", "38 8122 3 4", end_of(EMF_XITEM_TEXT)}},
    {"poly_text_out_strings", [](EmfBuilder& b) {
         b.record(EMR_POLYTEXTOUTW).rect(0, 0, 0, 0).u32(2).f32(0).f32(0).u32(2);
         b.pt32(1, 1).u32(1).u32(120).u32(0).rect(0, 0, 0, 0).u32(0);
         b.pt32(2, 2).u32(1).u32(122).u32(0).rect(0, 0, 0, 0).u32(0);
         b.utf16(u"xy");
     },
     {"38 8120 97 2 0 0 1 1 1 0 0 0 0 0 0 0 0 0 2 1 0 0", "38 8121 120", end_of(EMF_XITEM_TEXT),
      "38 8120 97 2 0 0 2 2 1 0 0 0 0 0 0 0 0 0 2 1 0 1", "38 8121 121", end_of(EMF_XITEM_TEXT)}},
    {"small_text_out_8bit", [](EmfBuilder& b) {
         b.record(EMR_SMALLTEXTOUT).i32(3).i32(4).u32(3).u32(0x300).u32(1).f32(0).f32(0).u8('a').u8('b').u8('c').u8(0);
     },
     {"38 8120 108 1 0 0 3 4 3 768 0 0 0 0 0 0 0 0 1 3 0 0", "38 8121 6513249", end_of(EMF_XITEM_TEXT)}},
    {"gradient_rectangles", [](EmfBuilder& b) {
         b.record(EMR_GRADIENTFILL).rect(0, 0, 10, 10).u32(2).u32(1).u32(0);
         b.i32(0).i32(0).u16(0xFF00).u16(0).u16(0).u16(0xFF00);
         b.i32(10).i32(10).u16(0).u16(0).u16(0xFF00).u16(0x8000);
         b.u32(0).u32(1);
     },
     {"38 8130 0 2 1 8 0 0 10 10 2 1", "38 8131 0 0 65280 -16777216 10 10 0 -2147418368", "38 8132 0 1",
      end_of(EMF_XITEM_GRADIENT)}},
    // Counts beyond the record: the vertices it holds, and no meshes (they would follow the
    // vertices it claims).
    {"gradient_counts_bounded", [](EmfBuilder& b) {
         b.record(EMR_GRADIENTFILL).rect(0, 0, 10, 10).u32(100000).u32(5).u32(2);
         b.i32(1).i32(2).u16(1).u16(2).u16(3).u16(4);
     },
     {"38 8130 2 1 0 12 0 0 10 10 100000 5", "38 8131 1 2 131073 262147", end_of(EMF_XITEM_GRADIENT)}},
    // BITBLT with no bitmap: destination and raster operation (BLACKNESS).
    {"bitblt_without_bitmap", [](EmfBuilder& b) {
         b.record(EMR_BITBLT).rect(0, 0, 9, 9).i32(1).i32(2).i32(30).i32(40).u32(0x00000042).i32(0).i32(0);
         b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
     },
     {"38 8140 76 0 0 9 9 1 2 30 40 0 0 0 0 0 0 66 0 0 0 0 30 40 " + bits(1) + " 0 0 " + bits(1) +
      " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}},
};

class Objects : public ::testing::TestWithParam<Case> {};
TEST_P(Objects, ExtendedCalls) {
    EXPECT_EQ(xtest::extended_lines(xtest::file_of(GetParam().records)), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Extended, Objects, ::testing::ValuesIn(kObjects),
                         [](const auto& i) { return std::string(i.param.name); });

// The whole LOGFONT, read back through the hosts' decoder.
TEST(Fonts, WholeLogfont) {
    EmfBuilder b;
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(5);
    logfont(b, -13, 6, -3600, u"Arial");
    emftest::RunResult r = emftest::convert(b.bytes(), emftest::extended());
    auto fonts = emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_FONT);
    ASSERT_EQ(fonts.size(), 1u);
    emfhost::calls::FontDef f;
    ASSERT_TRUE(emfhost::calls::read({fonts[0].payload.data(), fonts[0].payload.size()}, f));
    EXPECT_EQ(f.handle, 5u);
    EXPECT_EQ(f.height, -13);
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.escapement, -3600);
    EXPECT_TRUE(f.upright());
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.italic, 1);
    EXPECT_EQ(f.strike_out, 1);
    EXPECT_EQ(f.charset, 128);
    EXPECT_EQ(f.quality, 5);
    EXPECT_EQ(f.pitch_and_family, 0x22);
    EXPECT_EQ(std::u16string(f.face, f.face_length), u"Arial");
    xtest::extended_lines(b.bytes());
}

// Pattern brushes and bitmaps: where their bitmap info and bits lie in the file; a
// stretch that runs past its record is not given.
TEST(FileSpans, PatternBrushAndStretchDibits) {
    EmfBuilder b;
    b.record(EMR_CREATEDIBPATTERNBRUSHPT).u32(6).u32(0).u32(32).u32(40).u32(72).u32(64).zeros(104);
    size_t brush = b.record_start();
    b.record(EMR_CREATEMONOBRUSH).u32(7).u32(0).u32(32).u32(48).u32(80).u32(900).zeros(96);
    size_t mono = b.record_start();
    b.record(EMR_STRETCHDIBITS).rect(0, 0, 9, 9).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6);
    b.u32(80).u32(40).u32(120).u32(16).u32(0).u32(0x00CC0020).i32(50).i32(60).zeros(56);
    size_t dib = b.record_start();
    auto at = [](size_t base, uint32_t off) { return std::to_string(base + off); };
    EXPECT_EQ(xtest::extended_lines(b.bytes()),
              (std::vector<std::string>{"38 8112 6 94 6 0 0 0 " + at(brush, 32) + " 40 " + at(brush, 72) + " 64",
                                        "38 8112 7 93 3 0 0 0 " + at(mono, 32) + " 48 0 0",
                                        "38 8140 81 0 0 9 9 1 2 50 60 0 0 0 0 0 0 13369376 0 0 3 4 5 6 0 0 0 0 0 0 0 0 " +
                                            at(dib, 80) + " 40 " + at(dib, 120) + " 16 0 0 0 0 0 0 0 0 0"}));
}

}  // namespace

namespace {

// Strings of one EMR_POLYTEXTOUTW that share their characters send no more than the
// record holds: the first strings whole, the rest cut to what is left.
TEST(TextBudget, SharedStringsBoundedByRecord) {
    constexpr uint32_t kStrings = 10, kChars = 100;
    EmfBuilder b;
    b.record(EMR_POLYTEXTOUTW).rect(0, 0, 0, 0).u32(1).f32(0).f32(0).u32(kStrings);
    uint32_t string_at = 8 + 32 + 40 * kStrings;
    for (uint32_t i = 0; i < kStrings; ++i) b.pt32(0, 0).u32(kChars).u32(string_at).u32(0).rect(0, 0, 0, 0).u32(0);
    b.utf16(std::u16string(kChars, u'x'));
    emftest::RunResult r = emftest::convert(b.bytes(), emftest::extended());
    std::vector<uint32_t> chars;
    for (const auto& c : emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_TEXT)) chars.push_back(c.word(17));
    uint32_t size = string_at + 2 * kChars;
    ASSERT_EQ(chars.size(), size_t(kStrings));
    uint32_t total = 0;
    for (uint32_t n : chars) total += 2 * n;
    EXPECT_LE(total, size);
    EXPECT_EQ(chars[0], kChars);
    EXPECT_EQ(chars[1], kChars);
    EXPECT_EQ(chars.back(), 0u);
}

}  // namespace
