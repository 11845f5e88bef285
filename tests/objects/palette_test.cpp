// Palettes: the colour table that EMR_SELECTPALETTE builds from the creation and change
// records up to the selection, seen through the PALETTEINDEX colours of EMR_SETTEXTCOLOR.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "object_records.h"

namespace {

using emftest::EmfBuilder;
using namespace objtest;

// Entries 0x000000nn + 0x00nn0000 * k, distinct for every index and palette.
std::vector<uint32_t> ramp(uint32_t n, uint32_t k) {
    // The low byte carries the index and wraps at 256, so ramp(300, 1) holds 0x010000 at entry 0
    // and again at entry 256. The byte at bits 16 to 23 carries k, which tells two palettes apart
    // at the same index.
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back((i & 0xFF) | ((k & 0xFF) << 16));
    return v;
}

// The trace writes colours in decimal, so text(0x00FF00) is "39 0106 65280".
std::string text(uint32_t colour) { return "39 0106 " + std::to_string(int32_t(colour)); }
// The expected colour of an index that the table has no entry for: the index itself in all three
// bytes, so grey(3) is 0x030303, or 197379.
std::string grey(uint32_t i) { return text(i | i << 8 | i << 16); }

// One palette scenario: records writes it into the builder, and want holds the complete filtered
// trace in order, so a surplus colour line fails the case as surely as a wrong one.
struct PaletteCase {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    std::vector<std::string> want;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

class Palettes : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(Palettes, IndexColours) {
    EmfBuilder b;
    GetParam().records(b);
    auto r = emftest::convert(b.bytes());
    // No want list holds a line that starts with "20", so letting that prefix through the filter
    // makes such a line fail the case.
    EXPECT_EQ(only(emftest::trace_lines(r), {"39 0106", "20"}), GetParam().want);
    EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{0});
}

// The lambdas chain their calls with the comma operator, which runs them from left to right. The
// records therefore stand in the file in the order they are written here, and that order is what
// many of the cases test.
const PaletteCase kCases[] = {
    {"index_before_any_selection_is_grey",
     [](EmfBuilder& b) { create_palette(b, 1, ramp(4, 9)), text_palette_index(b, 2); },
     {grey(2)}},
    {"selection_fills_the_table_up_to_its_count",
     [](EmfBuilder& b) {
         // Three entries fill indexes 0 to 2. Index 1 gives the second entry, and index 3 is the
         // first one past the count, so it stays grey.
         create_palette(b, 1, {0x0000FF, 0x00FF00, 0xFF0000}), select_palette(b, 1);
         text_palette_index(b, 1), text_palette_index(b, 3);
     },
     {text(0x00FF00), grey(3)}},
    {"300_entries_give_256",
     [](EmfBuilder& b) {
         // Index 255 is the highest a text_palette_index call can ask for, and it must show its
         // own entry, 0x0100FF, although 44 more entries follow it.
         create_palette(b, 1, ramp(300, 1)), select_palette(b, 1), text_palette_index(b, 255);
     },
     {text(0x0100FF)}},
    {"changes_after_a_selection_wait_for_the_next_one",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(4, 1)), select_palette(b, 1);
         // The change is already in the file when index 2 is first used, yet that use still gives
         // 0x010002. The second selection is what brings 0x123456 into the table.
         set_palette_entries(b, 1, 2, {0x123456}), text_palette_index(b, 2);
         select_palette(b, 1), text_palette_index(b, 2);
     },
     {text(0x010002), text(0x123456)}},
    {"resize_up_adds_black_entries",
     [](EmfBuilder& b) {
         // The resize from 16 to 20 adds entries 16 to 19. Index 18 is therefore black, while
         // index 20 lies past the new count and stays grey.
         create_palette(b, 1, ramp(16, 1)), resize_palette(b, 1, 20), select_palette(b, 1);
         text_palette_index(b, 18), text_palette_index(b, 20);
     },
     {text(0), grey(20)}},
    {"resize_down_keeps_the_count",
     [](EmfBuilder& b) {
         // Index 12 lies beyond the new size of 8 but still gives its created colour, 0x01000C.
         create_palette(b, 1, ramp(16, 1)), resize_palette(b, 1, 8), select_palette(b, 1);
         text_palette_index(b, 12);
     },
     {text(0x01000C)}},
    {"entries_past_the_count_wait_for_a_resize",
     [](EmfBuilder& b) {
         // With four entries, index 4 is one past the count, so this change does not show after
         // the selection. Once the palette has five entries, a change to the same index does; the
         // two colours differ so that the trace tells which one arrived.
         create_palette(b, 1, ramp(4, 1)), set_palette_entries(b, 1, 4, {0x777777}), select_palette(b, 1);
         text_palette_index(b, 4);
         resize_palette(b, 1, 5), set_palette_entries(b, 1, 4, {0x666666}), select_palette(b, 1);
         text_palette_index(b, 4);
     },
     {grey(4), text(0x666666)}},
    {"set_entries_stop_at_255",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(16, 1)), resize_palette(b, 1, 256);
         // Ten entries from 250 would reach 259. Index 255 takes the sixth of them, 0x050005, and
         // index 249, just below the start, keeps the black that the resize gave it.
         set_palette_entries(b, 1, 250, ramp(10, 5)), select_palette(b, 1);
         text_palette_index(b, 255), text_palette_index(b, 249);
     },
     {text(0x050005), text(0)}},
    {"negative_start_skips_the_negative_indexes",
     [](EmfBuilder& b) {
         // As a signed 16-bit number 0xFFFE is -2, so 0x11 and 0x22 fall on -2 and -1 and are
         // dropped. 0x33 lands on index 0 and 0x44 on index 1, and index 2 keeps its created
         // colour.
         create_palette(b, 1, ramp(4, 1)), set_palette_entries(b, 1, 0xFFFE, {0x11, 0x22, 0x33, 0x44});
         select_palette(b, 1), text_palette_index(b, 0), text_palette_index(b, 1), text_palette_index(b, 2);
     },
     {text(0x33), text(0x44), text(0x010002)}},
    {"start_and_count_are_16_bit",
     // iStart 0x10001 is 1; 1 + 0xFFFF0001 is 2 in 16 bits: one entry.
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(4, 1)), set_palette_entries(b, 1, 0x10001, {0x55, 0x66}, 0xFFFF0001);
         select_palette(b, 1), text_palette_index(b, 1), text_palette_index(b, 2);
     },
     {text(0x55), text(0x010002)}},
    {"latest_palette_of_a_handle_before_the_selection",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(4, 1)), select_palette(b, 1), text_palette_index(b, 3);
         create_palette(b, 1, ramp(4, 2)), select_palette(b, 1), text_palette_index(b, 3);
     },
     {text(0x010003), text(0x020003)}},
    {"changes_go_to_the_palette_of_their_handle",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(4, 1)), create_palette(b, 2, ramp(4, 2));
         // Handle 3 has no palette, so its change must reach neither of the other two. Palette 1
         // still shows 0x010000 at index 0.
         set_palette_entries(b, 2, 0, {0xABCDEF}), set_palette_entries(b, 3, 0, {0x111111});
         select_palette(b, 1), text_palette_index(b, 0), select_palette(b, 2), text_palette_index(b, 0);
     },
     {text(0x010000), text(0xABCDEF)}},
    {"stock_and_unknown_palettes_leave_the_table",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(4, 1)), select_palette(b, 1);
         // A stock handle, handle 0 and a handle that was never created: after all three, index 1
         // must still resolve through palette 1.
         select_palette(b, 0x8000000F), select_palette(b, 0), select_palette(b, 7), text_palette_index(b, 1);
     },
     {text(0x010001)}},
    {"handles_above_the_table_size_are_not_selected",
     // The table has 16 entries: 16 is still a palette handle, 17 is not.
     [](EmfBuilder& b) {
         create_palette(b, 16, ramp(2, 1)), create_palette(b, 17, ramp(2, 2));
         // Had handle 17 been selected, the second use of index 1 would give 0x020001. It repeats
         // the colour of palette 16 instead.
         select_palette(b, 16), text_palette_index(b, 1), select_palette(b, 17), text_palette_index(b, 1);
     },
     {text(0x010001), text(0x010001)}},
    {"palette_records_send_nothing",
     [](EmfBuilder& b) {
         create_palette(b, 1, ramp(2, 1)), set_palette_entries(b, 1, 0, {1}), resize_palette(b, 1, 3);
         select_palette(b, 1);
     },
     {}},
};
// The case names become the test names, so they must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Palettes, Palettes, ::testing::ValuesIn(kCases), [](const auto& i) { return std::string(i.param.name); });

TEST(PaletteRecords, NoOutputFlagSoNoBreakQuestion) {
    EmfBuilder b;
    create_palette(b, 1, ramp(2, 1));
    set_palette_entries(b, 1, 0, {1});
    resize_palette(b, 1, 3);
    select_palette(b, 1);
    auto r = emftest::convert(b.bytes());
    for (const auto& c : emftest::section_calls(r)) EXPECT_FALSE(c.routine == EMF_RTN_BREAK && c.args[0] == EMF_BREAK_RECORD);
}

TEST(PaletteRecords, BrushesAndPensTakeIndexColoursFromTheTable) {
    EmfBuilder b;
    create_palette(b, 1, {0x0000FF, 0x00FF00});
    select_palette(b, 1);
    // The palette and the brush share handle 1, and the brush must still be found. Its colour
    // 0x01000001 means entry 1, which is 65280 in the trace; the pen's 0x01000000 means entry 0,
    // which is 255.
    create_brush(b, 1, 0, 0x01000001, 0);
    create_pen(b, 2, 0, 1, 1, 0x01000000);
    select(b, 1);
    select(b, 2);
    EXPECT_EQ(objects_of(emftest::trace_of(b.bytes())), (std::vector<std::string>{"39 0102 0 65280 0", "39 0101 0 1 1 255"}));
}

TEST(PaletteRecords, ChangesPastTheSixteenBitCountersAreNotRecorded) {
    // Positions grow by 10 up to 65530, the most a 16-bit capacity holds.
    EmfBuilder b;
    create_palette(b, 1, ramp(2, 1));
    // This writes 65528 changes, each replacing entry 0 with its own number, so the last one
    // leaves 65528 there.
    for (int i = 1; i < 65529; ++i) set_palette_entries(b, 1, 0, {uint32_t(i)});
    // Counting the creation, this is record 65530 and still takes effect. The change after it does
    // not, so entry 0 keeps 65528 instead of 0x999999.
    set_palette_entries(b, 1, 1, {0x424242});
    set_palette_entries(b, 1, 0, {0x999999});
    select_palette(b, 1);
    text_palette_index(b, 0);
    text_palette_index(b, 1);
    auto r = emftest::convert(b.bytes());
    EXPECT_EQ(only(emftest::trace_lines(r), {"39 0106", "20"}), (std::vector<std::string>{text(65528), text(0x424242)}));
}

}  // namespace

namespace {

TEST(PaletteRecords, APaletteBeyondTheSixteenBitCountIsNotRecorded) {
    EmfBuilder b;
    // These creations use up the 16-bit count of 65535, and the last of them gives handle 2 the
    // colour 65534.
    for (int i = 0; i < 65535; ++i) create_palette(b, 2, {uint32_t(i)});
    // As creation number 65536 this one is dropped. Selecting handle 3 then fills no table, and
    // index 5 comes out grey rather than 0x070005, while handle 2 still selects its latest
    // palette.
    create_palette(b, 3, ramp(6, 7));
    select_palette(b, 3);
    text_palette_index(b, 5);
    select_palette(b, 2);
    text_palette_index(b, 0);
    auto r = emftest::convert(b.bytes());
    EXPECT_EQ(only(emftest::trace_lines(r), {"39 0106", "20"}), (std::vector<std::string>{grey(5), text(65534)}));
}

}  // namespace
