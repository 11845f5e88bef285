// Pens, brushes, fonts and stock objects as EMR_SELECTOBJECT sends them, and the choice of
// creation record by handle and position.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "object_records.h"

namespace {

using emftest::EmfBuilder;
using emftest::trace_of;
using namespace objtest;

// One case: the records to put in a file and the calls expected back, in order. A wanted line
// reads routine, attribute code, then the values in decimal: for a pen (0101) style, x width, y
// width and colour, for a brush (0102) style, colour and hatch.
struct TraceCase {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    std::vector<std::string> want;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TraceCase.
// A failing case then shows its name instead of a dump of the struct's bytes.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class Objects : public ::testing::TestWithParam<TraceCase> {};

TEST_P(Objects, Trace) {
    EmfBuilder b;
    GetParam().records(b);
    // The whole list is compared, so an extra, missing or reordered call fails as well as a wrong
    // value.
    EXPECT_EQ(objects_of(trace_of(b.bytes())), GetParam().want);
}

// Window extent 2000 in MM_ANISOTROPIC over the default viewport extent 1000: eM11 = 1/2.
void half_scale(EmfBuilder& b) {
    // No viewport extent is sent, so the ratio rests on the default one: a pen 10 wide comes out
    // as 10 * 1000 / 2000 = 5.
    b.record(EMR_SETMAPMODE).u32(8);
    b.record(EMR_SETWINDOWEXTEX).i32(2000).i32(2000);
}

void world_scale(EmfBuilder& b, float m11) {
    // The fields go out as eM11, eM12, eM21, eM22, eDx, eDy. Vertical scale stays 1, so a y width
    // scaled by itself would show: the pen of widths 3 and 1 under m11 = 2 must give 6 and 6, not
    // 6 and 1.
    b.record(EMR_SETWORLDTRANSFORM).f32(m11).f32(0).f32(0).f32(1).f32(0).f32(0);
}

// The widths follow one of two paths. With no transform set both go out as read, even negative or
// unequal (-7 and 4). Once a world transform or mapping mode has been set, even at 1 to 1, the x
// width is scaled, made positive and copied over the y width, so 3 and 0 become 3 and 3. A product
// beyond 32 bits stops at 2147483647. Styles count by their low bits, and a result above 6 turns
// into 0, solid.
const TraceCase kPens[] = {
    {"dash_at_identity_keeps_both_widths",
     [](EmfBuilder& b) { create_pen(b, 1, 1, 3, 0, 0x00FF00), select(b, 1); },
     {"39 0101 1 3 0 65280"}},
    {"mm_text_scales_1_to_1_and_copies_width_x",
     [](EmfBuilder& b) { create_pen(b, 1, 1, 3, 0, 0x00FF00), b.record(EMR_SETMAPMODE).u32(1), select(b, 1); },
     {"39 0101 1 3 3 65280"}},
    {"anisotropic_half_scale",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 10, 2, 0), half_scale(b), select(b, 1); },
     {"39 0101 0 5 5 0"}},
    {"world_scale_alone",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 3, 1, 0), world_scale(b, 2.0f), select(b, 1); },
     {"39 0101 0 6 6 0"}},
    {"world_then_mapping",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 254, 0, 0), world_scale(b, 2.0f), b.record(EMR_SETMAPMODE).u32(2), select(b, 1); },
     {"39 0101 0 2 2 0"}},
    {"mirrored_world_gives_positive_width",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 5, 5, 0), world_scale(b, -1.0f), select(b, 1); },
     {"39 0101 0 5 5 0"}},
    {"mirrored_viewport_gives_positive_width",
     [](EmfBuilder& b) {
         // The mode must be anisotropic before the extent record, since the fixed mapping modes
         // ignore extents set by a file.
         create_pen(b, 1, 0, 10, 0, 0), b.record(EMR_SETMAPMODE).u32(8);
         // The negative x extent makes the horizontal ratio -1; the width 10 would become -10 if
         // its sign were not dropped.
         b.record(EMR_SETVIEWPORTEXTEX).i32(-1000).i32(1000), select(b, 1);
     },
     {"39 0101 0 10 10 0"}},
    {"negative_width_scaled_is_positive",
     [](EmfBuilder& b) { create_pen(b, 1, 0, -7, 0, 0), b.record(EMR_SETMAPMODE).u32(1), select(b, 1); },
     {"39 0101 0 7 7 0"}},
    {"unscaled_widths_stay_as_read",
     [](EmfBuilder& b) { create_pen(b, 1, 0, -7, 4, 0), select(b, 1); },
     {"39 0101 0 -7 4 0"}},
    {"large_width_does_not_wrap",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 0x7FFFFFFF, 0, 0), world_scale(b, 2.0f), select(b, 1); },
     {"39 0101 0 2147483647 2147483647 0"}},
    {"styles_above_6_become_solid",
     [](EmfBuilder& b) { create_pen(b, 1, 7, 1, 1, 0), create_pen(b, 2, 8, 1, 1, 0), select(b, 1), select(b, 2); },
     {"39 0101 0 1 1 0", "39 0101 0 1 1 0"}},
    {"only_the_low_half_of_lopn_style_counts",
     [](EmfBuilder& b) { create_pen(b, 1, 0x00050006, 1, 1, 0), select(b, 1); },
     {"39 0101 6 1 1 0"}},
    {"ext_pen_style_bits_and_one_width",
     [](EmfBuilder& b) { ext_pen(b, 1, 0x00010201, 4, 0x0000FF), select(b, 1); },
     {"39 0101 1 4 4 255"}},
    {"ext_pen_style_low_nibble_above_6",
     [](EmfBuilder& b) { ext_pen(b, 1, 0x0000000F, 1, 0), select(b, 1); },
     {"39 0101 0 1 1 0"}},
    {"width_follows_the_transform_at_each_selection",
     [](EmfBuilder& b) { create_pen(b, 1, 0, 10, 0, 0), select(b, 1), half_scale(b), select(b, 1); },
     {"39 0101 0 10 0 0", "39 0101 0 5 5 0"}},
};
// gtest accepts just letters, digits and underscores in these names and needs them unique within a
// suite, so a new case needs a fresh name of that form.
INSTANTIATE_TEST_SUITE_P(Pens, Objects, ::testing::ValuesIn(kPens), [](const auto& i) { return std::string(i.param.name); });

// Style 0 and 2 pass through, other values become 1, yet colour and hatch are still sent with
// them. A hatch above 5 becomes 0, tested at 6 and at the largest unsigned value. The palette
// colour 0x01000005 holds index 5, which without a palette gives the grey 0x050505, 328965.
const TraceCase kBrushes[] = {
    {"solid_keeps_its_hatch",
     [](EmfBuilder& b) { create_brush(b, 1, 0, 0x0000FF, 3), select(b, 1); },
     {"39 0102 0 255 3"}},
    {"hatched",
     [](EmfBuilder& b) { create_brush(b, 1, 2, 0x010203, 5), select(b, 1); },
     {"39 0102 2 66051 5"}},
    {"hatch_6_and_huge_hatch_become_0",
     [](EmfBuilder& b) { create_brush(b, 1, 2, 0, 6), create_brush(b, 2, 2, 0, 0xFFFFFFFF), select(b, 1), select(b, 2); },
     {"39 0102 2 0 0", "39 0102 2 0 0"}},
    {"bs_pattern_and_others_are_null",
     [](EmfBuilder& b) {
         // Brush 3 has a set bit in the high half of its style; the low half alone is 2, so it
         // must still come out as hatched.
         create_brush(b, 1, 3, 0x0000FF, 1), create_brush(b, 2, 1, 0, 0), create_brush(b, 3, 0x00010002, 0, 4);
         select(b, 1), select(b, 2), select(b, 3);
     },
     {"39 0102 1 255 1", "39 0102 1 0 0", "39 0102 2 0 4"}},
    {"palette_index_without_palette_is_grey",
     [](EmfBuilder& b) { create_brush(b, 1, 0, 0x01000005, 0), select(b, 1); },
     {"39 0102 0 328965 0"}},
};
INSTANTIATE_TEST_SUITE_P(Brushes, Objects, ::testing::ValuesIn(kBrushes), [](const auto& i) { return std::string(i.param.name); });

const TraceCase kStock[] = {
    {"stock_brushes",
     [](EmfBuilder& b) {
         // Stock handles carry the top bit. Numbers 0 to 5 are white, light grey, grey, dark grey,
         // black and the null brush, which has style 1 but still reports white.
         for (uint32_t h = 0x80000000; h <= 0x80000005; ++h) select(b, h);
     },
     {"39 0102 0 16777215 0", "39 0102 0 12632256 0", "39 0102 0 8421504 0", "39 0102 0 4210752 0",
      "39 0102 0 0 0", "39 0102 1 16777215 0"}},
    {"stock_pens_go_through_routine_38",
     [](EmfBuilder& b) { select(b, 0x80000006), select(b, 0x80000007), select(b, 0x80000008); },
     {"38 0101 0 0 0 16777215", "38 0101 0 0 0 0", "38 0101 5 0 0 16777215"}},
    {"other_stock_handles_send_nothing",
     [](EmfBuilder& b) {
         // 0x80000009 comes straight after the last stock pen, so it checks the upper edge of the
         // range, and 0xFFFFFFFF checks the far end of the handle space.
         for (uint32_t h : {0x80000009u, 0x8000000Au, 0x8000000Fu, 0x80000012u, 0xFFFFFFFFu}) select(b, h);
     },
     {}},
    {"handle_0_and_handles_past_the_table_are_stock",
     [](EmfBuilder& b) {
         // Two creations do not fill the 16 entries, so the table does not grow and handle 16
         // stays one past its end. Creating an object under such a handle does not make it
         // selectable.
         create_pen(b, 16, 0, 1, 1, 0), create_pen(b, 0, 0, 1, 1, 0);
         select(b, 16), select(b, 0), select(b, 0x7FFFFFFF);
     },
     {}},
    {"stock_pen_becomes_the_current_pen",
     // EMR_PAINTRGN sends the current pen again after its rectangles.
     [](EmfBuilder& b) {
         // The first selection goes through routine 38, but the later resend of the same pen goes
         // through 39. The pen and brush wanted between them are the ones the region is painted
         // with.
         select(b, 0x80000008);
         // The region data is 48 bytes: a 32-byte header and one 16-byte rectangle. The two
         // rectangles at the end are the header's bounds and the region's single rectangle.
         b.record(EMR_PAINTRGN).rect(0, 0, 1, 1).u32(48).u32(32).u32(1).u32(1).u32(16).rect(0, 0, 1, 1).rect(0, 0, 1, 1);
     },
     {"38 0101 5 0 0 16777215", "39 0101 0 1 1 16777215", "39 0102 0 16777215 0", "39 0101 5 0 0 16777215"}},
};
INSTANTIATE_TEST_SUITE_P(Stock, Objects, ::testing::ValuesIn(kStock), [](const auto& i) { return std::string(i.param.name); });

// A selection resolves to the latest creation of its handle that stands before it in the file. A
// handle within the table but not yet created sends nothing.
const TraceCase kPositions[] = {
    {"reused_handle_is_told_apart_by_position",
     [](EmfBuilder& b) {
         create_pen(b, 1, 0, 1, 1, 0x0000FF), select(b, 1);
         // The deletion does not end the first pen's reach: the next selection still finds it,
         // because the second creation lies further on in the file.
         b.record(EMR_DELETEOBJECT).u32(1), select(b, 1);
         create_pen(b, 1, 0, 2, 2, 0xFF0000), select(b, 1);
     },
     {"39 0101 0 1 1 255", "39 0101 0 1 1 255", "39 0101 0 2 2 16711680"}},
    {"selection_before_any_creation_sends_nothing",
     [](EmfBuilder& b) { select(b, 3), create_pen(b, 3, 0, 1, 1, 0); },
     {}},
    {"same_handle_selected_twice_sends_twice",
     [](EmfBuilder& b) { create_brush(b, 2, 0, 7, 0), select(b, 2), select(b, 2); },
     {"39 0102 0 7 0", "39 0102 0 7 0"}},
    {"font_selection_sends_nothing",
     [](EmfBuilder& b) { create_font(b, 1, Font{}), select(b, 1); },
     {}},
    {"growth_past_the_header_handle_count",
     // 16 entries at open; the 17th creation grows the table, so handle 16 is a table object.
     [](EmfBuilder& b) {
         // Each width repeats its handle, so the trace tells which creation record was found.
         for (uint32_t h = 1; h <= 16; ++h) create_pen(b, h, 0, int32_t(h), 0, 0);
         // Handle 16 now has two creations, of widths 16 and 99, and the later one must win.
         // Handle 1 must survive the growth.
         create_pen(b, 16, 0, 99, 0, 0), select(b, 16), select(b, 1);
     },
     {"39 0101 0 99 0 0", "39 0101 0 1 0 0"}},
};
INSTANTIATE_TEST_SUITE_P(Positions, Objects, ::testing::ValuesIn(kPositions), [](const auto& i) { return std::string(i.param.name); });

std::vector<uint8_t> with_handles(uint16_t handles, const std::function<void(EmfBuilder&)>& records) {
    emftest::HeaderOptions h;
    // The count has to be set before the builder is constructed, because it is passed in with the
    // header options.
    h.handles = handles;
    EmfBuilder b(h);
    records(b);
    return b.bytes();
}

TEST(ObjectTable, HandleZeroCreationLeavesItsEntryFree) {
    // One entry at open: the handle 0 creation fills it without taking it, and the pen that
    // follows takes it, so the table stays one entry long and handle 1 is a stock handle.
    auto records = [](EmfBuilder& b) { create_pen(b, 0, 0, 1, 1, 0), create_pen(b, 1, 0, 2, 2, 0), select(b, 1); };
    EXPECT_EQ(objects_of(trace_of(with_handles(1, records))), std::vector<std::string>{});
    // With one more entry the same records put handle 1 inside the table, and its pen is found.
    EXPECT_EQ(objects_of(trace_of(with_handles(2, records))), std::vector<std::string>{"39 0101 0 2 2 0"});
}

TEST(ObjectTable, HeaderHandleCountZeroGives128Entries) {
    // Handles 127 and 128 lie on either side of the table's end: the first selection finds its
    // pen, the second is taken for a stock handle and sends nothing.
    auto records = [](EmfBuilder& b) { create_pen(b, 127, 0, 1, 1, 0), create_pen(b, 128, 0, 2, 2, 0), select(b, 127), select(b, 128); };
    EXPECT_EQ(objects_of(trace_of(with_handles(0, records))), std::vector<std::string>{"39 0101 0 1 1 0"});
}

// The font description lies at offset 120 of the save area.
TEST(Fonts, SelectionFillsTheFontDescription) {
    struct FontCase {
        int32_t height;
        int32_t want;
    };
    // The height is stored as a magnitude, and 0 is replaced by 100. INT32_MIN has no positive
    // counterpart in 32 bits, so it becomes INT32_MAX.
    for (FontCase c : {FontCase{-12, 12}, FontCase{0, 100}, FontCase{30, 30}, FontCase{INT32_MIN, INT32_MAX}}) {
        EmfBuilder b;
        Font f;
        f.height = c.height;
        f.orientation = -900;
        f.weight = 700;
        // Distinct values, not plain 0 or 1, show that the bytes are copied as read and in this
        // order.
        f.italic = 1, f.underline = 2, f.strike_out = 3, f.charset = 128, f.pitch_family = 0x31;
        // Characters are cut to their low byte: U+0141 leaves 0x41, which is the A in the wanted
        // name.
        f.face = u"Courier \u0141";
        create_font(b, 1, f);
        select(b, 1);
        emftest::MemoryFile file(b.bytes());
        emftest::HostSession s(emftest::module(), file, {});
        ASSERT_EQ(s.open(), EMF_STATUS_OK);
        ASSERT_EQ(s.section(), EMF_STATUS_OK);
        // Selecting a font makes no output call, so the save area is examined after the records
        // have been read.
        ASSERT_EQ(s.read(), EMF_STATUS_OK);
        auto save = s.get_data();
        // Little-endian. The top byte is widened to unsigned before the shift, since moving a byte
        // of 0x80 or more up by 24 does not fit a signed int.
        auto i32_at = [&](size_t at) { return int32_t(save[at] | save[at + 1] << 8 | save[at + 2] << 16 | uint32_t(save[at + 3]) << 24); };
        EXPECT_EQ(i32_at(120), c.want) << c.height;
        EXPECT_EQ(i32_at(124), -900);
        EXPECT_EQ(i32_at(128), 700);
        EXPECT_EQ(std::vector<int>(save.begin() + 132, save.begin() + 137), (std::vector<int>{1, 2, 3, 128, 0x31}));
        // The face takes a fixed 32 bytes: 9 characters and 23 zeros.
        std::string face(save.begin() + 137, save.begin() + 137 + 32);
        EXPECT_EQ(face, std::string("Courier A") + std::string(23, '\0'));
        EXPECT_TRUE(s.recorder.errors.empty());
    }
}

}  // namespace

namespace {

// The transforms in a save area given back by the host may hold any bytes.
TEST(Pens, UntrustedTransformRatiosDoNotFault) {
    // m11 packs a signed 16-bit numerator in its high half and a signed denominator in its low
    // half. 0x7FFF0001 is 32767 / 1, so the width 7 becomes 229369, too large for 16 bits.
    struct RatioCase {
        uint32_t m11;
        const char* want;
    };
    const RatioCase cases[] = {
        {0x00050000, "39 0101 0 7 7 0"},  // denominator 0: the width is kept
        {0x80008000, "39 0101 0 7 7 0"},  // -32768 / -32768
        {0x7FFF0001, "39 0101 0 229369 229369 0"},
        {0xFFFF0001, "39 0101 0 7 7 0"},  // mirrored
    };
    for (const RatioCase& c : cases) {
        emftest::EmfBuilder b;
        objtest::create_pen(b, 1, 0, 7, 3, 0);
        objtest::select(b, 1);
        emftest::MemoryFile file(b.bytes());
        emftest::HostSession s(emftest::module(), file, {});
        ASSERT_EQ(s.open(), EMF_STATUS_OK);
        ASSERT_EQ(s.section(), EMF_STATUS_OK);
        // The area is changed between section and read, so the pen selection in the file is played
        // with the altered transform.
        auto save = s.get_data();
        // World transform at offset 8: flags, then eM11 at 20 bytes into it.
        save[8] = 0x10;
        // Byte 28 is the transform's offset 8 plus 20; the value is written low byte first.
        for (int i = 0; i < 4; ++i) save[28 + i] = uint8_t(c.m11 >> (8 * i));
        s.set_data(save);
        // Calls made while opening are left out of the comparison by starting from this count.
        size_t before = s.recorder.calls.size();
        ASSERT_EQ(s.read(), EMF_STATUS_OK);
        std::vector<std::string> pens;
        for (size_t i = before; i < s.recorder.calls.size(); ++i)
            if (s.recorder.calls[i].code() == EMF_ATTR_PEN) pens.push_back(emftest::brief(s.recorder.calls[i]));
        EXPECT_EQ(pens, std::vector<std::string>{c.want}) << std::hex << c.m11;
    }
}

}  // namespace
