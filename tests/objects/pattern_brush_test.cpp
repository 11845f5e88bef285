// Pattern brushes: the monochrome pattern registered through routine 91 and the image
// pattern announced through routines 49, 44 and 50.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_records.h"

namespace {

using emftest::EmfBuilder;
using namespace objtest;

// An RGBQUAD word has red in bits 16 to 23, whereas the colours in the trace have it in the low
// byte. Red therefore shows up as 255 and blue as 16711680.
constexpr uint32_t kRed = 0x00FF0000;   // RGBQUAD word of red
constexpr uint32_t kBlue = 0x000000FF;  // RGBQUAD word of blue

// Reads a little-endian word without a bounds check, so the four bytes from at must lie inside the
// block.
uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(MonochromePattern, RgbColoursSetTheTextColourAndSendTheBlock) {
    EmfBuilder b;
    Pattern pt;
    // The first colour becomes the text colour, seen as 255 in the brush line, and the second goes
    // out with 0x108 as 16711680.
    pt.colours = {kRed, kBlue};
    // The first and last rows have their upper halves set, which shows that those bits are
    // dropped, and the rows all differ, so a wrong order would be noticed.
    pt.rows = {0xAAAA0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0xFFFF8080};
    create_pattern(b, 1, pt);
    select(b, 1);
    emftest::RunOptions opts;
    // A start value unlike the usual 1 proves that the id in the 0x108 and brush lines comes from
    // this option.
    opts.pattern_id_start = 77;
    auto r = emftest::convert(b.bytes(), opts);
    // The text colour changes without a 0x106 of its own.
    EXPECT_EQ(objects_of(emftest::trace_lines(r)),
              (std::vector<std::string>{"91 1 40 1", "39 0108 16711680 77 32", "39 0102 3 255 77"}));
    auto blocks = emftest::calls_of(r, EMF_RTN_PATTERN);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<uint8_t>& block = blocks[0].payload;
    // 24 bytes of head and eight rows of two bytes make 40, the same size that the "91" line
    // reports.
    ASSERT_EQ(block.size(), 40u);
    std::vector<uint32_t> head;
    for (size_t i = 0; i < 6; ++i) head.push_back(word_at(block, 4 * i));
    EXPECT_EQ(head, (std::vector<uint32_t>{1, 8, 8, 2, 1, 1}));
    // Bottom-up rows come out top-down, low 16 bits only.
    std::vector<uint16_t> rows;
    for (size_t i = 0; i < 8; ++i) rows.push_back(uint16_t(block[24 + 2 * i] | block[25 + 2 * i] << 8));
    EXPECT_EQ(rows, (std::vector<uint16_t>{0x8080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001}));
}

TEST(MonochromePattern, PaletteColoursUseTheBackgroundAndKeepTheTextColour) {
    EmfBuilder b;
    b.record(EMR_SETTEXTCOLOR).u32(0x000080);
    b.record(EMR_SETBKCOLOR).u32(0x123456);
    Pattern pt;
    // With usage 1 the black and white in the pattern's own colour table play no part. The
    // background 0x123456 goes out again as 1193046, and the brush takes the current text colour,
    // 128.
    pt.usage = 1;
    pt.width = 5;
    pt.height = -8;
    create_pattern(b, 1, pt);
    select(b, 1);
    auto r = emftest::convert(b.bytes());
    EXPECT_EQ(objects_of(emftest::trace_lines(r)),
              (std::vector<std::string>{"39 0106 128", "39 0108 1193046", "91 1 40 1", "39 0108 1193046 1 32",
                                        "39 0102 3 128 1"}));
    auto blocks = emftest::calls_of(r, EMF_RTN_PATTERN);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(word_at(blocks[0].payload, 4), 5u);
    // The negative height reaches the block with its sign, and the width of 5 is not rounded up to
    // 8.
    EXPECT_EQ(int32_t(word_at(blocks[0].payload, 8)), -8);
}

TEST(MonochromePattern, TextColourRecordsResendTheBrushWithItsId) {
    EmfBuilder b;
    // The default pattern is black and white, so its selection makes the text colour 0 and the
    // background 16777215.
    create_pattern(b, 1, Pattern{});
    create_pen(b, 2, 0, 1, 1, 0);
    create_font(b, 3, Font{});
    select(b, 1);
    b.record(EMR_SETTEXTCOLOR).u32(0x00FF00);
    // Pen and font selections leave the brush's pattern id alone.
    select(b, 2);
    select(b, 3);
    b.record(EMR_SETTEXTCOLOR).u32(0x0000FF);
    // A selection that finds no object clears it.
    select(b, 9);
    // The brush is still sent again with style 3, but its id is now 0 instead of 1.
    b.record(EMR_SETTEXTCOLOR).u32(0x000001);
    EXPECT_EQ(objects_of(emftest::trace_of(b.bytes())),
              (std::vector<std::string>{"91 1 40 1", "39 0108 16777215 1 32", "39 0102 3 0 1", "39 0106 65280",
                                        "39 0102 3 65280 1", "39 0101 0 1 1 0", "39 0106 255", "39 0102 3 255 1",
                                        "39 0106 1", "39 0102 3 1 0"}));
}

TEST(ImagePattern, DescriptionAndImageNumbers) {
    EmfBuilder b;
    b.record(EMR_SETTEXTCOLOR).u32(0x000080);
    Pattern pt;
    pt.type = EMR_CREATEDIBPATTERNBRUSHPT;
    pt.bit_count = 24;
    pt.width = 6;
    pt.height = -4;
    create_pattern(b, 1, pt);
    // Taken before the second record is written, because the description gives the place of the
    // bitmap as an offset from the start of the file.
    size_t second_start = b.offset();
    pt.type = EMR_CREATEMONOBRUSH;  // the bit count decides, not the record type
    pt.bit_count = 8;
    create_pattern(b, 2, pt);
    select(b, 1);
    select(b, 2);
    auto r = emftest::convert(b.bytes());
    EXPECT_EQ(objects_of(emftest::trace_lines(r)),
              (std::vector<std::string>{"39 0106 128", "49 2685730816 0 0", "44", "50 2685730816 0",
                                        "39 0102 8 128 0", "49 2685730816 1 0", "44", "50 2685730816 1",
                                        "39 0102 8 128 1"}));
    auto descs = emftest::calls_of(r, EMF_RTN_PATTERN_DESC);
    ASSERT_EQ(descs.size(), 2u);
    const std::vector<uint8_t>& d = descs[1].payload;
    ASSERT_EQ(d.size(), 1208u);
    PatternLayout l = layout_of(pt);
    // Pairs of byte offset and expected word. The height comes before the width, at 16 and 20 and
    // again at 48 and 52. The last two pairs locate the bitmap: it starts 32 bytes into the record
    // and spans 40 + 192 = 232 bytes of header and bits.
    std::vector<std::pair<size_t, uint32_t>> fields = {
        {0, 1208}, {8, 1}, {12, 5009}, {16, uint32_t(-4)}, {20, 6}, {48, uint32_t(-4)}, {52, 6}, {156, 4},
        {672, uint32_t(second_start + l.off_bmi)}, {676, l.cb_bmi + l.cb_bits}};
    std::vector<uint8_t> rest = d;
    for (auto [at, want] : fields) {
        EXPECT_EQ(word_at(d, at), want) << "byte " << at;
        // Blanking the words just checked leaves a copy that must be zero throughout, so an
        // unexpected value anywhere in the description is caught.
        for (size_t i = 0; i < 4; ++i) rest[at + i] = 0;
    }
    EXPECT_EQ(rest, std::vector<uint8_t>(1208, 0)) << "every other byte is zero";
    EXPECT_TRUE(emftest::calls_of(r, EMF_RTN_PATTERN).empty());
}

TEST(ImagePattern, MonochromeDibPatternRecordMakesARegisteredPattern) {
    EmfBuilder b;
    Pattern pt;
    // The bit count stays at 1, so this record type must give the same three lines that the
    // default monochrome record gives.
    pt.type = EMR_CREATEDIBPATTERNBRUSHPT;
    create_pattern(b, 1, pt);
    select(b, 1);
    EXPECT_EQ(objects_of(emftest::trace_of(b.bytes())),
              (std::vector<std::string>{"91 1 40 1", "39 0108 16777215 1 32", "39 0102 3 0 1"}));
}

TEST(ImagePattern, TheImageNumberSurvivesABreak) {
    // Each selection is read in a call of its own; the number lives in the save area.
    EmfBuilder b;
    Pattern pt;
    pt.bit_count = 4;
    create_pattern(b, 1, pt);
    select(b, 1);
    // Selecting the same brush again takes a new image number, 1 after 0, so the number counts
    // selections and not brushes. If it were lost between the reads, the second selection would
    // show 0 again.
    select(b, 1);
    emftest::RunOptions opts;
    opts.break_every = 1;
    EXPECT_EQ(only(emftest::trace_of(b.bytes(), opts), {"49", "39 0102"}),
              (std::vector<std::string>{"49 2685730816 0 0", "39 0102 8 0 0", "49 2685730816 1 0", "39 0102 8 0 1"}));
}

}  // namespace
