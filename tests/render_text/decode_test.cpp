/*
 * Checks how the character units of text records become Unicode. Decoder is tried alone, on one
 * unit and a code page, then the lookup of code pages from charset codes and face names, and last
 * whole runs that TextBuilder makes from a Record. The case tables feed parameterised tests that
 * take their names from the first field. The font environment registered at the end is set up
 * before the tests run.
 */
#include <gtest/gtest.h>

#include "render/text/decode.h"
#include "tests/render_text/text_calls.h"

namespace emfrender::text {
namespace {

using testing::Record;
using testing::run_of;

struct DecodeCase {
    const char* name;
    uint32_t charset_code;
    uint16_t ch;
    char32_t want;
};

// A unit is a single byte, a double-byte pair with the lead byte in the high half, or UTF-16.
// Under code page 932, 0x82A0 is a pair, but 0x26 is no lead byte, so 0x263A is taken as UTF-16.
const DecodeCase kDecodeCases[] = {
    {"cp1252_euro", 0x14E40100, 0x80, U'\u20AC'},
    {"cp1252_ascii", 0x14E40100, 'A', U'A'},
    {"cp437_shade", 0x11B50100, 0xB0, U'\u2591'},
    {"cp932_hiragana_pair", 0x13A40000, 0x82A0, U'\u3042'},
    {"cp932_half_width_katakana", 0x13A40000, 0xB1, U'\uFF71'},
    {"cp936_pair", 0x13A80000, 0xC4E3, U'\u4F60'},
    {"cp949_pair", 0x13B50000, 0xB0A1, U'\uAC00'},
    {"cp950_pair", 0x13B60000, 0xA4A4, U'\u4E2D'},
    {"cp932_no_pair_is_a_utf16_unit", 0x13A40000, 0x263A, U'\u263A'},
    {"single_byte_set_16bit_unit_is_utf16", 0x14E40100, 0x263A, U'\u263A'},
    {"utf16_unit", 0x14B00000, 0x00E9, U'\u00E9'},
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, CodePointOfCharacter) {
    Decoder d;
    EXPECT_EQ(d.decode(GetParam().ch, code_page_of(GetParam().charset_code)), GetParam().want);
}

// 0xE9 is the same character in code page 1252 and in Latin-1, so the decoded value cannot show
// which way was taken; lacks_converter tells the two apart.
TEST(Decode, ACodePageWithoutConverterIsToldAndReadAsLatin1) {
    Decoder d;
    EXPECT_EQ(d.decode(0xE9, 1252), U'\u00E9');
    EXPECT_FALSE(d.lacks_converter(1252));
    EXPECT_EQ(d.decode(0xE9, 9999), char32_t(0xE9));
    EXPECT_TRUE(d.lacks_converter(9999));
}

// The prefix names this suite Text/Decode, which lets plain TEST cases use the name Decode without
// the fixture class.
INSTANTIATE_TEST_SUITE_P(Text, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Decode, CodePagesOfCharsetCodesAndFaceSuffixes) {
    // Here the upper half is 0x1000 plus the code page: 0x14E4 - 0x1000 = 0x4E4 = 1252. The code
    // 0x20000100 does not follow that sum and is expected to give 1252 as well.
    EXPECT_EQ(code_page_of(0x14E40100), 1252u);
    EXPECT_EQ(code_page_of(0x11B50100), 437u);
    EXPECT_EQ(code_page_of(0x13B60000), 950u);
    EXPECT_EQ(code_page_of(0x14B00000), 1200u);
    EXPECT_EQ(code_page_of(0x20000100), 1252u);
    EXPECT_EQ(code_page_of_face("Arial CYR"), 1251u);
    EXPECT_EQ(code_page_of_face("Times New Roman Greek"), 1253u);
    EXPECT_EQ(code_page_of_face("Arial"), 0u);
}

struct RunDecodeCase {
    const char* name;
    Record record;
    std::u32string want;
};

// The surrogates D83D DE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Wingdings codes below
// 0x100 move up by 0xF000, while 0xF0FC is there already and stays.
const RunDecodeCase kRunCases[] = {
    {"surrogate_pair_joined", {.utf16 = true, .units = {'a', 0xD83D, 0xDE00, 'b'}}, U"a\U0001F600b"},
    {"lone_surrogates_replaced", {.utf16 = true, .units = {0xDE00, 'x', 0xD83D}}, U"\uFFFDx\uFFFD"},
    {"tab_and_line_ends", {.units = {'A', 9, 'B', 13, 10}}, U"A\tB\n\n"},
    {"wingdings_private_use", {.face = "Wingdings", .charset = 0x20000100, .units = {0x4A, 0xF0FC}},
     U"\uF04A\uF0FC"},
    {"symbol_font_greek", {.face = "Symbol", .charset = 0x20000100, .units = {'a', 'W', 0xF0B3}}, U"\u03B1\u03A9\u2265"},
    {"cyrillic_face_suffix", {.face = "Arial CYR", .units = {0xC0, 0xFF}}, U"\u0410\u044F"},
    {"double_byte_pairs_in_8bit_run", {.face = "MS Gothic", .charset = 0x13A40000, .units = {0x82A0, 'A'}}, U"\u3042A"},
};

class RunDecode : public ::testing::TestWithParam<RunDecodeCase> {};

TEST_P(RunDecode, Characters) {
    TextBuilder b(make_font_cache());
    auto op = run_of(b, GetParam().record);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->chars, GetParam().want);
    EXPECT_EQ(op->x.size(), op->chars.size());
}

INSTANTIATE_TEST_SUITE_P(Text, RunDecode, ::testing::ValuesIn(kRunCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RunDecode, JoinedSurrogatesTakeBothSpacingValues) {
    TextBuilder b(make_font_cache());
    auto op = run_of(b, {.utf16 = true, .units = {0xD83D, 0xDE00, 'b'}, .dx = {7, 5, 9}});
    ASSERT_TRUE(op);
    ASSERT_EQ(op->x.size(), 2u);
    // The joined character advances by 7 + 5 = 12, and the 9 of 'b' brings the width to 21.
    EXPECT_DOUBLE_EQ(op->x[1] - op->x[0], 12);
    EXPECT_DOUBLE_EQ(op->width, 21);
}

::testing::Environment* const kFonts = ::testing::AddGlobalTestEnvironment(new testing::FontEnvironment);

}  // namespace
}  // namespace emfrender::text
