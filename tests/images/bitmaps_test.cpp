// Bitmap records: the raster-operation fills, the embedded image sequence and its derived
// values, mirroring, image numbering and the input position the handler leaves.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using emftest::RunOptions;
using emftest::RunResult;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::counting_dib;
using imagetest::Dib;

constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kSrcAnd = 0x008800C6;
// In decimal this is 1193046, the colour the brush lines of kFills expect.
constexpr uint32_t kBrushColour = 0x00123456;

// Reads a little-endian word without a bounds check, so the tests assert the payload size first.
// Signed fields are cast to int32_t by the caller.
uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Raster operation 4, a solid brush of kBrushColour and a dashed pen of width 3, all selected.
void drawing_state(EmfBuilder& b) {
    // The fills in kFills switch to operation 13 or 7 and end with "39 0105 4", which puts this
    // value back.
    b.record(EMR_SETROP2).u32(4);
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(kBrushColour).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    // Handle 2, style 1 (PS_DASH), width 3, red.
    b.record(EMR_CREATEPEN).u32(2).u32(1).i32(3).i32(0).u32(0x000000FF);
    b.record(EMR_SELECTOBJECT).u32(2);
}

// Sets the window extent (in MM_ANISOTROPIC) unless it is the default (1000, 1000).
void window(EmfBuilder& b, int32_t cx, int32_t cy) {
    // The default case adds no records at all, so the image is then the first record after the
    // header.
    if (cx == 1000 && cy == 1000) return;
    // The mode has to come first: Windows ignores window extents in the fixed mapping modes.
    b.record(EMR_SETMAPMODE).u32(8);
    b.record(EMR_SETWINDOWEXTEX).i32(cx).i32(cy);
}

struct FillCase {
    const char* name;
    uint32_t type;
    uint32_t rop;
    // Lines after the state records; "PEN" stands for the current pen attribute.
    std::vector<std::string> want;
};

// PATCOPY sets operation 13 and the brush, draws the rectangle, then sends the pen again and
// operation 4. PATINVERT sets operation 7 and sends no brush or pen. An empty list means the
// record draws nothing, as for BLACKNESS and for the record types outside BITBLT, STRETCHBLT and
// ALPHABLEND. The rectangle 10 20 110 70 is x + |cx| = 10 + 100 and y + |cy| = 20 + 50, which is
// also the record's bounds.
const FillCase kFills[] = {
    {"bitblt_patcopy", EMR_BITBLT, kPatCopy,
     {"39 0105 13", "39 0101 0 1 1 1193046", "38 0309 10 20 110 70", "PEN", "39 0105 4"}},
    {"bitblt_patinvert", EMR_BITBLT, kPatInvert, {"39 0105 7", "38 0309 10 20 110 70", "39 0105 4"}},
    {"stretchblt_patcopy", EMR_STRETCHBLT, kPatCopy,
     {"39 0105 13", "39 0101 0 1 1 1193046", "38 0309 10 20 110 70", "PEN", "39 0105 4"}},
    {"alphablend_patinvert", EMR_ALPHABLEND, kPatInvert, {"39 0105 7", "38 0309 10 20 110 70", "39 0105 4"}},
    {"bitblt_blackness", EMR_BITBLT, kBlackness, {}},
    {"stretchdibits_patcopy", EMR_STRETCHDIBITS, kPatCopy, {}},
    {"maskblt_patcopy", EMR_MASKBLT, kPatCopy, {}},
    {"plgblt_patinvert", EMR_PLGBLT, kPatInvert, {}},
    {"setdibitstodevice_patcopy", EMR_SETDIBITSTODEVICE, kPatCopy, {}},
};

class BitmapFill : public ::testing::TestWithParam<FillCase> {};

// Converts the state records alone and then with the bitmap record added. The first trace serves
// as the expected beginning of the second, so the table lists just what the bitmap record adds.
TEST_P(BitmapFill, Trace) {
    const FillCase& c = GetParam();
    EmfBuilder before;
    drawing_state(before);
    EmfBuilder with;
    drawing_state(with);
    Blt v;
    // The negative height checks that the fill still gives a rectangle with top 20 and bottom 70.
    v.x = 10, v.y = 20, v.cx = 100, v.cy = -50, v.rop = c.rop;
    v.bounds = {10, 20, 110, 70};
    add_bitmap(with, c.type, v, nullptr);

    RunResult base = emftest::convert(before.bytes());
    RunResult r = emftest::convert(with.bytes());
    std::vector<std::string> want = emftest::trace_lines(base);
    std::vector<emfhost::Call> pens = emftest::calls_of(base, EMF_RTN_ATTR, EMF_ATTR_PEN);
    // back() below needs at least one pen call. The last one is the pen current when the bitmap
    // record is reached, which is what "PEN" is replaced with.
    ASSERT_FALSE(pens.empty());
    for (const std::string& line : c.want) want.push_back(line == "PEN" ? emftest::brief(pens.back()) : line);
    EXPECT_EQ(emftest::trace_lines(r), want);
    EXPECT_TRUE(r.errors.empty());
    // Whatever it sent, the record is followed by a break question.
    EXPECT_EQ(emftest::calls_of(r, EMF_RTN_BREAK).size(), emftest::calls_of(base, EMF_RTN_BREAK).size() + 1);
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Images, BitmapFill, ::testing::ValuesIn(kFills),
                         [](const auto& i) { return std::string(i.param.name); });

// What one embedded image placed and described.
struct Placed {
    int32_t x, y, cx, cy;
};
// Flag 0x400 means mirrored in x and 0x200 mirrored in y. The four edges are the pixels cut off
// each side of the source, not coordinates. Height comes before width and cy before cx, as in the
// description bytes, so take care with the order when adding a row.
struct Described {
    uint32_t flags, height, width;
    int32_t top, left, bottom, right;
    int32_t cy, cx;
};

struct ImageCase {
    const char* name;
    uint32_t type;
    Blt fields;
    int32_t width, height;  // biWidth, biHeight of a 24-bit DIB
    int32_t window_cx, window_cy;
    Placed placed;
    Described described;
};

// Leaves the source rectangle at zero, which crops nothing. The with_ helpers below take a Blt by
// value and return the changed copy, so they can be nested inside the table.
Blt dest(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    Blt v;
    v.x = x, v.y = y, v.cx = cx, v.cy = cy;
    return v;
}
Blt with_source(Blt v, int32_t xs, int32_t ys, int32_t cxs, int32_t cys) {
    v.x_src = xs, v.y_src = ys, v.cx_src = cxs, v.cy_src = cys;
    return v;
}
Blt with_bounds(Blt v, emftest::EmfRect r) {
    v.bounds = r;
    return v;
}
Blt with_scans(Blt v, uint32_t n) {
    v.scans = n;
    return v;
}

// Cropping: source 10, 5, 50, 40 in a 100 by 80 bitmap cuts left 10, top 5, bottom 80 - 5 - 40 =
// 35 and right 100 - 10 - 50 = 40. A zero source size, or a negative one in PLGBLT, gives no crop,
// while STRETCHBLT takes its magnitude. Mirroring: an axis is flagged when the signs of the image
// size and the window extent differ, so two negatives cancel and a zero size is never flagged.
// BITBLT, STRETCHBLT, ALPHABLEND and MASKBLT place magnitudes; STRETCHDIBITS and PLGBLT keep the
// sign.
const ImageCase kImages[] = {
    {"bitblt_magnitudes", EMR_BITBLT, with_source(dest(10, 20, -30, -40), 3, 4, 0, 0), 30, -40, 1000, 1000,
     {10, 20, 30, 40}, {0, 40, 30, 0, 0, 0, 0, 40, 30}},
    {"stretchblt_source_rectangle", EMR_STRETCHBLT, with_source(dest(1, 2, 200, 160), 10, 5, 50, 40), 100, 80,
     1000, 1000, {1, 2, 200, 160}, {0, 80, 100, 5, 10, 35, 40, 160, 200}},
    {"stretchblt_negative_source_size", EMR_STRETCHBLT, with_source(dest(1, 2, 200, 160), 10, 5, -50, -40), 100,
     80, 1000, 1000, {1, 2, 200, 160}, {0, 80, 100, 5, 10, 35, 40, 160, 200}},
    {"stretchblt_no_source_width", EMR_STRETCHBLT, with_source(dest(1, 2, 200, 160), 10, 5, 0, 40), 100, 80, 1000,
     1000, {1, 2, 200, 160}, {0, 80, 100, 0, 0, 0, 0, 160, 200}},
    {"alphablend_like_stretchblt", EMR_ALPHABLEND, with_source(dest(-5, -6, -200, 160), 10, 5, 50, 40), -100, 80,
     1000, 1000, {-5, -6, 200, 160}, {0, 80, 100, 5, 10, 35, 40, 160, 200}},
    {"maskblt_no_source_rectangle", EMR_MASKBLT, with_source(dest(7, 8, 40, -30), 1, 2, 0, 0), 40, 30, 1000, 1000,
     {7, 8, 40, 30}, {0, 30, 40, 0, 0, 0, 0, 30, 40}},
    {"plgblt_at_bounds_top_left", EMR_PLGBLT, with_bounds(with_source({}, 1, 2, 50, 40), {5, 6, 105, 56}), 100, 80,
     1000, 1000, {5, 6, 100, 50}, {0, 80, 100, 2, 1, 38, 49, 50, 100}},
    {"plgblt_source_size_as_read", EMR_PLGBLT, with_bounds(with_source({}, 1, 2, -50, 40), {105, 6, 5, 56}), 100,
     80, 1000, 1000, {105, 6, -100, 50}, {0x400, 80, 100, 0, 0, 0, 0, 50, -100}},
    {"setdibitstodevice_width_from_scans", EMR_SETDIBITSTODEVICE,
     with_scans(with_source(dest(3, 4, 0, 0), 2, 1, 20, 10), 100), 100, 100, 1000, 1000, {3, 4, 300, 100},
     {0, 100, 100, 1, 2, 89, 78, 100, 300}},
    {"setdibitstodevice_no_scans", EMR_SETDIBITSTODEVICE, with_scans(with_source(dest(3, 4, 0, 0), 0, 0, 20, 10), 0),
     100, 100, 1000, 1000, {3, 4, 0, 0}, {0, 100, 100, 0, 0, 90, 80, 0, 0}},
    // The scan count and the width it gives are unsigned: never negative, so never mirrored by their sign.
    {"setdibitstodevice_huge_scans_count_as_positive", EMR_SETDIBITSTODEVICE,
     with_scans(with_source(dest(3, 4, 0, 0), 0, 0, 20, 10), 0x80000000u), 100, 100, 1000, 1000,
     {3, 4, 0, INT32_MIN}, {0, 100, 100, 0, 0, 90, 80, INT32_MIN, 0}},
    {"setdibitstodevice_huge_scans_under_negative_window", EMR_SETDIBITSTODEVICE,
     with_scans(with_source(dest(3, 4, 0, 0), 0, 0, 20, 10), 0x80000000u), 100, 100, 1000, -1000,
     {3, 4, 0, INT32_MIN}, {0x200, 100, 100, 0, 0, 90, 80, INT32_MIN, 0}},
    {"stretchdibits_mirrored_vertically", EMR_STRETCHDIBITS, with_source(dest(0, 0, 400, -200), 0, 0, 200, 100),
     200, 100, 1000, 1000, {0, 0, 400, -200}, {0x200, 100, 200, 0, 0, 0, 0, -200, 400}},
    {"stretchdibits_negative_width", EMR_STRETCHDIBITS, with_source(dest(0, 0, -400, 200), 0, 0, 200, 100), 200,
     100, 1000, 1000, {0, 0, -400, 200}, {0x400, 100, 200, 0, 0, 0, 0, 200, -400}},
    {"stretchdibits_both_negative_under_negative_window", EMR_STRETCHDIBITS,
     with_source(dest(0, 0, -400, -200), 0, 0, 200, 100), 200, 100, -1000, -1000, {0, 0, -400, -200},
     {0, 100, 200, 0, 0, 0, 0, -200, -400}},
    {"stretchdibits_positive_under_negative_window", EMR_STRETCHDIBITS,
     with_source(dest(0, 0, 400, 200), 0, 0, 200, 100), 200, 100, -1000, 1000, {0, 0, 400, 200},
     {0x400, 100, 200, 0, 0, 0, 0, 200, 400}},
    {"bitblt_negative_window_x", EMR_BITBLT, dest(0, 0, 30, 40), 30, 40, -1000, 1000, {0, 0, 30, 40},
     {0x400, 40, 30, 0, 0, 0, 0, 40, 30}},
    {"bitblt_negative_window_both", EMR_BITBLT, dest(0, 0, -30, 40), 30, 40, -1000, -1000, {0, 0, 30, 40},
     {0x600, 40, 30, 0, 0, 0, 0, 40, 30}},
    {"stretchdibits_zero_by_zero_pixels", EMR_STRETCHDIBITS, with_source(dest(2, 3, 8, 9), 0, 0, 0, 0), 0, 0, 1000,
     1000, {2, 3, 8, 9}, {0, 0, 0, 0, 0, 0, 0, 9, 8}},
    {"bitblt_zero_height_never_mirrored", EMR_BITBLT, dest(0, 0, 30, 0), 30, 40, 1000, -1000, {0, 0, 30, 0},
     {0, 40, 30, 0, 0, 0, 0, 0, 30}},
};

class BitmapImage : public ::testing::TestWithParam<ImageCase> {};

// Converts a file holding one image and compares the words that depend on the record. The
// remaining bytes are checked in SequenceAndFixedBytes.
TEST_P(BitmapImage, PlacementAndDescription) {
    const ImageCase& c = GetParam();
    Dib dib = counting_dib(c.width, c.height, 24);
    // The placed width of this type is the byte count of the bits divided by the scan count: 30000
    // / 100 = 300. With 0x80000000 scans the division gives 0, and zero scans give width 0 as
    // well.
    if (c.type == EMR_SETDIBITSTODEVICE) dib.bits.resize(30000);
    EmfBuilder b;
    window(b, c.window_cx, c.window_cy);
    size_t at = add_bitmap(b, c.type, c.fields, &dib);
    RunResult r = emftest::convert(b.bytes());
    EXPECT_TRUE(r.errors.empty());

    std::vector<emfhost::Call> tagged = emftest::calls_of(r, EMF_RTN_TAGGED);
    ASSERT_EQ(tagged.size(), 2u);
    // The first tagged call hands the host two file positions: the start of the record and its
    // offBmiSrc field. ReadDuringPlacement uses the same two to open the image.
    EXPECT_EQ(tagged[0].args, (std::vector<uint32_t>{193, 256, uint32_t(at), uint32_t(at + imagetest::bmi_field(c.type))}));
    EXPECT_EQ(tagged[1].args, (std::vector<uint32_t>{194, 0, 0, 0}));

    std::vector<emfhost::Call> places = emftest::calls_of(r, EMF_RTN_IMAGE_PLACE);
    ASSERT_EQ(places.size(), 1u);
    const std::vector<uint8_t>& pl = places[0].payload;
    // Must hold before word_at reads at fixed offsets. The position is at bytes 8 and 12, the size
    // at 76 and 80.
    ASSERT_EQ(pl.size(), EMF_PLACEMENT_SIZE);
    EXPECT_EQ(int32_t(word_at(pl, 8)), c.placed.x);
    EXPECT_EQ(int32_t(word_at(pl, 12)), c.placed.y);
    EXPECT_EQ(int32_t(word_at(pl, 76)), c.placed.cx);
    EXPECT_EQ(int32_t(word_at(pl, 80)), c.placed.cy);

    std::vector<emfhost::Call> descs = emftest::calls_of(r, EMF_RTN_IMAGE_DESC);
    ASSERT_EQ(descs.size(), 1u);
    const std::vector<uint8_t>& d = descs[0].payload;
    ASSERT_EQ(d.size(), EMF_IMAGE_DESC_SIZE);
    const Described& w = c.described;
    EXPECT_EQ(word_at(d, 4), w.flags);
    EXPECT_EQ(word_at(d, 20), w.height);
    EXPECT_EQ(word_at(d, 24), w.width);
    EXPECT_EQ(int32_t(word_at(d, 36)), w.top);
    EXPECT_EQ(int32_t(word_at(d, 40)), w.left);
    EXPECT_EQ(int32_t(word_at(d, 44)), w.bottom);
    EXPECT_EQ(int32_t(word_at(d, 48)), w.right);
    EXPECT_EQ(int32_t(word_at(d, 52)), w.cy);
    EXPECT_EQ(int32_t(word_at(d, 56)), w.cx);
}

INSTANTIATE_TEST_SUITE_P(Images, BitmapImage, ::testing::ValuesIn(kImages),
                         [](const auto& i) { return std::string(i.param.name); });

// Every byte of both records that the table above does not cover, and the routine order.
TEST(BitmapImage, SequenceAndFixedBytes) {
    Dib dib = counting_dib(200, 100, 24);
    EmfBuilder b;
    drawing_state(b);
    // The source covers the whole 200 by 100 bitmap and neither size is negative, so the crop
    // words and the flags are expected to be zero.
    Blt v = with_source(dest(5, 6, 400, 200), 0, 0, 200, 100);
    v.rop = kSrcAnd;
    size_t at = add_bitmap(b, EMR_STRETCHDIBITS, v, &dib);
    EmfBuilder before;
    drawing_state(before);

    RunOptions opts;
    std::array<uint8_t, 32> tail;
    // 32 different bytes, 0xA0 to 0xBF, so a shifted or partly copied tail would show up.
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = uint8_t(0xA0 + i);
    opts.tail_fill = tail;
    RunResult r = emftest::convert(b.bytes(), opts);
    std::vector<std::string> want = emftest::trace_lines(emftest::convert(before.bytes()));
    // The expected order is image begin, tail request, the two tagged calls, description, image
    // end and finally placement. A host thus has the file positions before it is asked to place
    // the image.
    for (const char* line : {"49 2684944384 0 0", "96"}) want.push_back(line);
    want.push_back("99 193 256 " + std::to_string(at) + " " + std::to_string(at + 48));
    for (const char* line : {"99 194 0 0 0", "45", "50 2684944384 0", "75 0 0"}) want.push_back(line);
    EXPECT_EQ(emftest::trace_lines(r), want);

    std::vector<uint8_t> d = emftest::calls_of(r, EMF_RTN_IMAGE_DESC).at(0).payload;
    // Starts from zeros, so each byte not set below is also checked to be zero.
    std::vector<uint8_t> want_desc(EMF_IMAGE_DESC_SIZE, 0);
    auto put = [](std::vector<uint8_t>& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
    };
    put(want_desc, 0, 196);
    put(want_desc, 8, 1);
    put(want_desc, 16, 5009);
    // Bitmap height and width in pixels, then at 52 and 56 the destination height and width.
    put(want_desc, 20, 100);
    put(want_desc, 24, 200);
    put(want_desc, 52, 200);
    put(want_desc, 56, 400);
    for (size_t o : {68, 88, 108, 128}) put(want_desc, o, 1);
    put(want_desc, 140, 2);
    // What routine 96 wrote into the tail is handed on as it is.
    for (size_t i = 0; i < 32; ++i) want_desc[160 + i] = tail[i];
    put(want_desc, 192, 0xFFFFFFFFu);
    EXPECT_EQ(d, want_desc);

    std::vector<uint8_t> pl = emftest::calls_of(r, EMF_RTN_IMAGE_PLACE).at(0).payload;
    std::vector<uint8_t> want_pl(EMF_PLACEMENT_SIZE, 0);
    put(want_pl, 0, 1);
    put(want_pl, 4, 2);
    // Position 5, 6 and, further down, size 400 by 200, here with the width first, unlike the
    // description.
    put(want_pl, 8, 5);
    put(want_pl, 12, 6);
    put(want_pl, 72, 1);
    put(want_pl, 76, 400);
    put(want_pl, 80, 200);
    put(want_pl, 176, 1);
    EXPECT_EQ(pl, want_pl);
    // The routine 96 call saw the tail at offset 160 of a description still being filled.
    std::vector<uint8_t> seen_tail = emftest::calls_of(r, EMF_RTN_IMAGE_TAIL).at(0).payload;
    // The zeros show that the recorded payload is what the filter passed in, not what the host
    // wrote into it.
    EXPECT_EQ(seen_tail, std::vector<uint8_t>(32, 0));
}

TEST(BitmapImage, PositionsOfARecordAtByte5000) {
    Dib dib = counting_dib(4, 4, 24);
    for (uint32_t type : {EMR_BITBLT, EMR_STRETCHDIBITS}) {
        EmfBuilder b;
        // The comment record fills the file up to byte 5000: 108 bytes of header, 12 bytes of
        // type, size and data length, and 4880 zeros. The expected field positions are then 5000 +
        // 84 for BITBLT and 5000 + 48 for STRETCHDIBITS.
        b.record(EMR_GDICOMMENT).u32(5000 - 108 - 12).zeros(5000 - 108 - 12);
        ASSERT_EQ(b.offset(), 5000u);
        add_bitmap(b, type, dest(0, 0, 4, 4), &dib);
        RunResult r = emftest::convert(b.bytes());
        EXPECT_EQ(emftest::calls_of(r, EMF_RTN_TAGGED).at(0).args,
                  (std::vector<uint32_t>{193, 256, 5000, type == EMR_BITBLT ? 5084u : 5048u}));
    }
}

// Image numbers of bitmap records and image pattern brushes, in the order of one counter.
std::vector<uint32_t> image_numbers(const RunResult& r) {
    // Keeps the numbers in call order. A bitmap record adds its number three times (begin, end,
    // place), a pattern brush twice, as it is never placed.
    std::vector<uint32_t> out;
    for (const emfhost::Call& c : r.calls)
        if (c.routine == EMF_RTN_IMAGE_BEGIN || c.routine == EMF_RTN_IMAGE_END || c.routine == EMF_RTN_IMAGE_PLACE)
            out.push_back(c.args.at(1));
    return out;
}

TEST(ImageNumbers, SharedWithImagePatternBrushes) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_BITBLT, dest(0, 0, 4, 4), &dib);
    imagetest::add_pattern_brush(b, 1, dib);
    add_bitmap(b, EMR_STRETCHDIBITS, dest(0, 0, 4, 4), &dib);
    RunResult r = emftest::convert(b.bytes());
    // Bitmap 0 (49, 50, 75), brush 1 (49, 50), bitmap 2.
    EXPECT_EQ(image_numbers(r), (std::vector<uint32_t>{0, 0, 0, 1, 1, 2, 2, 2}));
    std::vector<emfhost::Call> brushes = emftest::calls_of(r, EMF_RTN_ATTR, EMF_ATTR_BRUSH);
    ASSERT_FALSE(brushes.empty());
    // The brush attribute carries the image number too, and it must be the 1 used by the brush's
    // own begin and end calls.
    EXPECT_EQ(brushes.back().word(0), EMF_BRUSH_IMAGE_PATTERN);
    EXPECT_EQ(brushes.back().word(2), 1u);
}

// Reads one record at a time; the save area is taken after the first read.
TEST(ImageNumbers, FollowTheSaveArea) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_BITBLT, dest(0, 0, 4, 4), &dib);
    add_bitmap(b, EMR_BITBLT, dest(0, 0, 4, 4), &dib);
    emfhost::MemoryFile f(b.bytes());
    RunOptions opts;
    // Makes each read() stop after a record, which allows the save area to be taken and replaced
    // between the two images.
    opts.break_every = 1;
    emfhost::HostSession s(emftest::module(), f, opts);
    // The comparison fails both for an empty result and for a non-zero return code.
    ASSERT_EQ(s.open(), std::optional<uint16_t>(0));
    ASSERT_EQ(s.section(), std::optional<uint16_t>(0));

    // The image number set to 3 through the save area numbers the two images 3 and 4.
    std::array<uint8_t, EMF_SAVEDATA_SIZE> save = s.get_data();
    // Byte 100 is the low byte of the image number. The rest of the save area goes back as it was,
    // so reading continues at the same place.
    save[100] = 3;
    s.set_data(save);
    ASSERT_EQ(s.read(), std::optional<uint16_t>(0));
    // Holds the state between the images: next number 4, next record the second bitmap.
    std::array<uint8_t, EMF_SAVEDATA_SIZE> after_first = s.get_data();
    ASSERT_EQ(s.read(), std::optional<uint16_t>(0));
    // Restoring the save area taken after the first image re-reads the second one as 4 again.
    s.set_data(after_first);
    ASSERT_EQ(s.read(), std::optional<uint16_t>(0));

    std::vector<uint32_t> numbers;
    for (const emfhost::Call& c : s.recorder.calls)
        if (c.routine == EMF_RTN_IMAGE_BEGIN || c.routine == EMF_RTN_IMAGE_END || c.routine == EMF_RTN_IMAGE_PLACE)
            numbers.push_back(c.args.at(1));
    // Three calls for the first image, three for the second and three for the second read again. A
    // counter kept outside the save area would give 5 in the last group.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{3, 3, 3, 4, 4, 4, 4, 4, 4}));
}

// A host that reads the image during the placement call: the next record is read from its
// own start, and the stream delivers the BITMAPINFO and the bits.
class ReadDuringPlacement : public emfhost::CallSink {
public:
    // Stays null until the after_section hook sets it; until then on_call does not try to open a
    // stream.
    emfhost::HostSession* session = nullptr;
    std::vector<uint8_t> got;
    void on_call(const emfhost::Call& c) override {
        // The tagged call comes before the placement, so its two positions are remembered here for
        // use when the placement arrives.
        if (c.routine == EMF_RTN_TAGGED && c.args.at(0) == 193) {
            base = c.args[2];
            pos = c.args[3];
        }
        if (c.routine != EMF_RTN_IMAGE_PLACE || !session) return;
        void* stream = nullptr;
        const emfhost::ModuleApi& api = session->api;
        // A failed ASSERT leaves on_call alone; the conversion goes on and the test then finds got
        // empty.
        ASSERT_EQ(api.DoSpecial(session->input, base, &stream, pos, 0, 0, session->proc), 0);
        // Much larger than the image, so one read is enough. The filler 0x88 is cut off by keeping
        // just the n bytes reported as read.
        std::vector<uint8_t> buf(100000, 0x88);
        uint32_t n = 0;
        EXPECT_EQ(api.SpecialRead(stream, buf.data(), int32_t(buf.size()), &n), 0);
        got.assign(buf.begin(), buf.begin() + n);
        EXPECT_EQ(api.SpecialClose(stream), 0);
    }

private:
    uint32_t base = 0, pos = 0;
};

// Converts the same records twice, once with a host that reads the image in the middle of the
// conversion. The rectangle behind the image is what would go missing or change if that reading
// moved the filter's own file position.
TEST(BitmapImage, HostReadsTheImageDuringItsPlacement) {
    Dib dib = counting_dib(10, 10, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHDIBITS, dest(0, 0, 10, 10), &dib);
    b.record(EMR_RECTANGLE).rect(1, 2, 3, 4);
    EmfBuilder plain;
    add_bitmap(plain, EMR_STRETCHDIBITS, dest(0, 0, 10, 10), &dib);
    plain.record(EMR_RECTANGLE).rect(1, 2, 3, 4);

    emfhost::MemoryFile f(b.bytes());
    ReadDuringPlacement sink;
    RunOptions opts;
    opts.sink = &sink;
    // The session is created inside run_document, so the sink can get hold of it no earlier than
    // this hook.
    opts.after_section = [&](emfhost::HostSession& s) { sink.session = &s; };
    RunResult r = emfhost::run_document(emftest::module(), f, opts);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(emftest::trace_lines(r), emftest::trace_of(plain.bytes()));
    // The stream is expected to give the 40-byte header and then 10 rows of 32 bytes, 360 bytes in
    // all, with no colour table at 24 bits.
    std::vector<uint8_t> want = dib.info();
    want.insert(want.end(), dib.bits.begin(), dib.bits.end());
    EXPECT_EQ(sink.got, want);
}

// A record cut short by the end of the file: each missing byte of the fields read is
// reported, the handler still ends and nothing is left allocated, under either error exit.
class TruncatedBitmap : public ::testing::TestWithParam<emftest::Exit> {};

TEST_P(TruncatedBitmap, EndsCleanly) {
    Dib dib = counting_dib(4, 4, 24);
    EmfBuilder b;
    add_bitmap(b, EMR_STRETCHBLT, dest(0, 0, 4, 4), &dib);
    std::vector<uint8_t> file = b.bytes();
    // Cuts the record at byte 60 of its 108 fixed bytes, inside the transform. The offsets and
    // sizes of the bitmap, which start at byte 84, are therefore missing as well.
    file.resize(EmfBuilder::kHeaderSize + 60);
    // Taken just before the conversion, so the comparison at the end covers what the conversion
    // itself allocates.
    int64_t before = emftest::heap_outstanding();
    RunResult r = emftest::convert(file, emftest::with_exit(GetParam()));
    EXPECT_FALSE(r.errors.empty());
    for (uint32_t e : r.errors) EXPECT_EQ(e, EMF_ERROR_BAD_DATA);
    // The two error exits differ here: with Leaving, the error call jumps out of the filter
    // instead of returning to it. The heap count must balance either way.
    EXPECT_EQ(r.left_by_longjmp, GetParam() == emftest::Exit::Leaving);
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

INSTANTIATE_TEST_SUITE_P(Images, TruncatedBitmap, emftest::both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

}  // namespace
