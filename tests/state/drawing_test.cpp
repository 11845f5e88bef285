/*
 * Checks how colour, alignment, mode and brush records change the drawing state and what they send
 * to the host. Each test builds a file with EmfBuilder, converts it and compares trace lines or
 * attribute values in the order they were sent. Where a record sends nothing, or sends more than
 * the state keeps, the tests read the state at the end of the file through final_save.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "state_fixtures.h"

namespace emftest {
namespace {

// Writes the colour as raw bytes so that a test can choose the fourth byte, which decides how the
// other three are read.
void colour_bytes(EmfBuilder& b, uint32_t type, std::vector<uint8_t> bytes) { b.record(type).bytes(bytes); }

struct ColourCase {
    const char* name;
    std::vector<uint8_t> bytes;  // b0 b1 b2 b3 in file order
    // The first byte is the lowest: 10 20 30 becomes 0x302010. A fourth byte of 2 stays in the
    // value, 3 and FF are dropped, and 1 makes the first byte a palette index, which without a
    // palette is used for all three channels.
    uint32_t want;
};

const ColourCase kColours[] = {
    {"colorref", {0x10, 0x20, 0x30, 0x00}, 0x00302010},
    {"palette_rgb_keeps_its_marker", {0x10, 0x20, 0x30, 0x02}, 0x02302010},
    {"kind_three_is_plain", {0x10, 0x20, 0x30, 0x03}, 0x00302010},
    {"kind_ff_is_plain", {0x10, 0x20, 0x30, 0xFF}, 0x00302010},
    {"palette_index_without_palette_is_grey", {0x05, 0x00, 0x00, 0x01}, 0x00050505},
    {"palette_index_is_the_low_byte_alone", {0x05, 0x77, 0x66, 0x01}, 0x00050505},
};

class ColourReader : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourReader, TextAndBackgroundColour) {
    auto file = file_of([](EmfBuilder& b) {
        colour_bytes(b, EMR_SETTEXTCOLOR, GetParam().bytes);
        colour_bytes(b, EMR_SETBKCOLOR, GetParam().bytes);
    });
    RunResult r = convert(file);
    // The trace prints values as signed decimals, hence the conversion to int32_t.
    EXPECT_EQ(trace_lines(r), (std::vector<std::string>{"39 0106 " + std::to_string(int32_t(GetParam().want)),
                                                        "39 0108 " + std::to_string(int32_t(GetParam().want))}));
    EXPECT_EQ(record_questions(r), 0u);
    emf::SaveData s = final_save(file);
    EXPECT_EQ(s.text_colour, GetParam().want);
    EXPECT_EQ(s.bk_colour, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(State, ColourReader, ::testing::ValuesIn(kColours),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ColourReaderPalette, IndexTakesTheSelectedPaletteEntryBelowTheCount) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        b.record(EMR_CREATEPALETTE).u32(1).u16(0x300).u16(2);
        b.u8(0x11).u8(0x22).u8(0x33).u8(0).u8(0x44).u8(0x55).u8(0x66).u8(0);
        // The selected palette has two entries. Index 1 gives 44 55 66, index 0 gives 11 22 33
        // whatever its middle bytes hold, and index 2 equals the count and so falls back to the
        // grey 0x020202.
        b.record(EMR_SELECTPALETTE).u32(1);
        colour_bytes(b, EMR_SETTEXTCOLOR, {1, 0, 0, 1});
        colour_bytes(b, EMR_SETTEXTCOLOR, {0, 9, 9, 1});
        colour_bytes(b, EMR_SETTEXTCOLOR, {2, 0, 0, 1});
    }));
    EXPECT_EQ(attribute_values(r, EMF_ATTR_TEXT_COLOR), (std::vector<uint32_t>{0x00665544, 0x00332211, 0x00020202}));
}

TEST(ColourReaderPalette, BytesPastTheEndOfTheFileReadAsFF) {
    EmfBuilder b;
    // The file ends after two of the four colour bytes. The missing ones read as FF: the third
    // becomes the top channel, and the fourth is a kind that counts as plain, so the highest byte
    // of the result is 0.
    b.record(EMR_SETTEXTCOLOR).u8(0x40).u8(0x41);
    RunResult r = convert(b.no_eof().bytes());
    EXPECT_EQ(attribute_values(r, EMF_ATTR_TEXT_COLOR), (std::vector<uint32_t>{0x00FF4140}));
}

// Merged alignment after each sequence of EMR_SETTEXTALIGN values.
struct AlignCase {
    const char* name;
    // The values are merged, not simply stored. 0x08 after 0xFF replaces the upper five bits and
    // keeps the low three, giving 0x0F; 0x02 after 0xFF does the opposite, giving 0xFA. So a later
    // zero clears the low bits but leaves the vertical ones.
    std::vector<uint32_t> modes;
    uint8_t want;
};

const AlignCase kAligns[] = {
    {"baseline_after_right_keeps_right", {0x02, 0x18}, 0x1A},
    {"zero_clears_horizontal_and_update_bits", {0x02, 0x18, 0x01, 0x00}, 0x18},
    {"update_bit_alone_is_added", {0x18, 0x101}, 0x19},
    {"vertical_bits_replace_the_upper_bits", {0xFF, 0x08}, 0x0F},
    {"horizontal_bits_replace_the_low_three", {0xFF, 0x02}, 0xFA},
    {"center_replaces_right", {0x02, 0x06}, 0x06},
    {"top_is_no_vertical_bit", {0x18, 0x02, 0x00}, 0x18},
    {"upper_bits_are_dropped", {0xF02}, 0x02},
};

class TextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlign, Merge) {
    auto file = file_of([](EmfBuilder& b) {
        for (uint32_t m : GetParam().modes) b.record(EMR_SETTEXTALIGN).u32(m);
    });
    EXPECT_EQ(final_save(file).text_align, GetParam().want);
    // With an empty trace, the saved state is the only place where the merge can be seen.
    EXPECT_TRUE(trace_of(file).empty()) << "nothing is sent";
}

INSTANTIATE_TEST_SUITE_P(State, TextAlign, ::testing::ValuesIn(kAligns),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ModeRecords, AttributesAsReadLowBytesKept) {
    auto file = file_of([](EmfBuilder& b) {
        b.record(EMR_SETPOLYFILLMODE).u32(0x102);
        b.record(EMR_SETROP2).u32(0x10D);
        b.record(EMR_SETBKMODE).u32(0x10002);
        b.record(EMR_SETARCDIRECTION).u32(0x302);
        b.record(EMR_SETBRUSHORGEX).i32(3).i32(-4);
    });
    RunResult r = convert(file);
    // The host gets the whole value (0x102 is 258, 0x10D is 269), while the state below keeps its
    // low byte. The arc direction has no trace line at all and shows only in the state.
    EXPECT_EQ(trace_lines(r), (std::vector<std::string>{"39 0103 258", "39 0105 269", "39 0107 65538",
                                                        "39 010F 12 1000 1000 3 -4"}));
    EXPECT_EQ(record_questions(r), 1u) << "only the background mode asks";
    emf::SaveData s = final_save(file);
    EXPECT_EQ(s.fill_mode, 0x02);
    EXPECT_EQ(s.rop2, 0x0D);
    EXPECT_EQ(s.arc_direction, 0x02);
}

TEST(ModeRecords, BrushOriginCarriesTheFrameSize) {
    HeaderOptions h;
    h.frame = {100, 200, 5100, 3200};  // 0.01 mm at 10 pixels per mm: (10, 20, 510, 320)
    EmfBuilder b(h);
    b.record(EMR_SETBRUSHORGEX).i32(-1).i32(2);
    // The two numbers before the origin are the frame's width and height in pixels, 510 - 10 and
    // 320 - 20.
    EXPECT_EQ(trace_of(b.bytes()), (std::vector<std::string>{"39 010F 12 500 300 -1 2"}));
}

// A monochrome pattern brush with DIB_RGB_COLORS, selected as handle 1.
void select_mono_brush(EmfBuilder& b) {
    // The offsets count from the start of the record: 8 bytes of record header and 24 of fields
    // put the bitmap header at 32, and its 48 bytes (40 plus two colours of 4) put the pixels at
    // 80. Eight rows of 4 bytes make 32.
    b.record(EMR_CREATEMONOBRUSH).u32(1).u32(0).u32(32).u32(48).u32(80).u32(32);
    b.u32(40).i32(8).i32(8).u16(1).u16(1).zeros(24);
    b.u8(0).u8(0).u8(0xFF).u8(0).u8(0xFF).u8(0).u8(0).u8(0);
    for (int i = 0; i < 8; ++i) b.u32(0xAA);
    b.record(EMR_SELECTOBJECT).u32(1);
}

TEST(TextColourAndBrush, PatternBrushTakesTheNewTextColour) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        select_mono_brush(b);
        colour_bytes(b, EMR_SETTEXTCOLOR, {0x01, 0x02, 0x03, 0x00});
        b.record(EMR_SAVEDC);
        b.record(EMR_RESTOREDC).i32(-1);
    }));
    // The brush is sent once when it is selected and again after the text colour changes.
    auto brushes = calls_of(r, EMF_RTN_ATTR, EMF_ATTR_BRUSH);
    ASSERT_GE(brushes.size(), 2u);
    // The pattern's id is read from the call itself, so the test does not depend on how ids are
    // given out.
    uint32_t pattern_id = brushes.back().word(2);
    std::vector<std::string> lines = trace_lines(r);
    // 197121 is 0x030201, the new text colour. The brush has to follow directly after it and carry
    // the same value.
    auto at = std::find(lines.begin(), lines.end(), "39 0106 197121");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "39 0102 3 197121 " + std::to_string(pattern_id));
    auto restore = std::find(lines.begin(), lines.end(), "39 010A 0");
    ASSERT_NE(restore, lines.end());
    EXPECT_EQ(*(restore + 1), "39 0106 197121");
    // Searches from the restore onwards only, because the brush calls before it are expected.
    EXPECT_TRUE(std::none_of(restore, lines.end(), [](const std::string& l) { return l.rfind("39 0102", 0) == 0; }))
        << "EMR_RESTOREDC does not send the brush again";
}

TEST(TextColourAndBrush, OtherBrushesAreNotSentAgain) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x00FF00).u32(0);
        b.record(EMR_SELECTOBJECT).u32(1);
        colour_bytes(b, EMR_SETTEXTCOLOR, {0x01, 0x02, 0x03, 0x00});
    }));
    std::vector<std::string> lines = trace_lines(r);
    ASSERT_FALSE(lines.empty());
    // The text colour is the last line, so no brush call follows it; the solid brush (0x00FF00 is
    // 65280) appears just once, from its selection.
    EXPECT_EQ(lines.back(), "39 0106 197121");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "39 0102 0 65280 0"), 1);
}

}  // namespace
}  // namespace emftest
