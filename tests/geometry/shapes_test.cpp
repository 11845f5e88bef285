// Shapes, arcs, lines, pixels and flood fills: payloads, arc direction, current position.

#include <gtest/gtest.h>

#include "geometry_fixtures.h"

namespace geomtest {
namespace {

// Each case pairs the records to build with the whole trace they must give. A line of `want` is
// the routine number, the item in hexadecimal, then the arguments in decimal: the pixel colour
// 0x00332211 is therefore expected as 3351057.
struct ShapeCase {
    const char* name;
    Records records;
    Lines want;
};

// Appends a box and two points to a record the caller has just opened. The two points differ, so a
// swapped pair shows in the trace.
void arc_fields(EmfBuilder& b) { b.rect(1, 2, 3, 4).pt32(5, 6).pt32(7, 8); }
void clockwise(EmfBuilder& b, uint32_t direction = 2) { b.record(EMR_SETARCDIRECTION).u32(direction); }

const ShapeCase kShapes[] = {
    {"pixel", [](EmfBuilder& b) { b.record(EMR_SETPIXELV).pt32(1, -2).u32(0x00332211); }, {"38 0311 1 -2 3351057"}},
    {"move", [](EmfBuilder& b) { b.record(EMR_MOVETOEX).pt32(3, -4); }, {"38 0317 3 -4"}},
    {"ellipse", [](EmfBuilder& b) { b.record(EMR_ELLIPSE).rect(1, 2, 3, 4); }, {"38 0303 1 2 3 4"}},
    {"rectangle_not_normalised", [](EmfBuilder& b) { b.record(EMR_RECTANGLE).rect(10, 20, 0, 0); },
     {"38 0309 10 20 0 0"}},
    {"round_rect", [](EmfBuilder& b) { b.record(EMR_ROUNDRECT).rect(1, 2, 3, 4).pt32(5, -6); },
     {"38 0310 1 2 3 4 5 -6"}},
    {"arc", [](EmfBuilder& b) { arc_fields(b.record(EMR_ARC)); }, {"38 0300 1 2 3 4 5 6 7 8"}},
    {"chord", [](EmfBuilder& b) { arc_fields(b.record(EMR_CHORD)); }, {"38 0301 1 2 3 4 5 6 7 8"}},
    {"pie", [](EmfBuilder& b) { arc_fields(b.record(EMR_PIE)); }, {"38 0306 1 2 3 4 5 6 7 8"}},
    {"line_to_sends_only_its_end", [](EmfBuilder& b) { b.record(EMR_LINETO).pt32(7, 8); }, {"38 0318 7 8"}},
    {"arc_to_then_position", [](EmfBuilder& b) { arc_fields(b.record(EMR_ARCTO)); },
     {"38 0300 1 2 3 4 5 6 7 8", "39 0317 7 8"}},
    {"flood_fill", [](EmfBuilder& b) { b.record(EMR_EXTFLOODFILL).pt32(1, 2).u32(0x000000FF).u32(1); },
     {"38 0304 1 2 255"}},
    {"angle_arc", [](EmfBuilder& b) { b.record(EMR_ANGLEARC).pt32(100, 50).u32(10).f32(30.7f).f32(-45.2f); },
     {"38 0314 90 40 110 60 300 -150"}},
    {"angle_arc_start_taken_as_16_bits", [](EmfBuilder& b) { b.record(EMR_ANGLEARC).pt32(0, 0).u32(1).f32(40000.0f).f32(0); },
     {"38 0314 -1 -1 1 1 -255360 -255360"}},
    {"angle_arc_box_wraps", [](EmfBuilder& b) { b.record(EMR_ANGLEARC).pt32(0x7FFFFFFF, 0).u32(0xFFFFFFFFu).f32(0).f32(360); },
     {"38 0314 -2147483648 1 2147483646 -1 0 3600"}},
    {"clockwise_arc", [](EmfBuilder& b) { clockwise(b), arc_fields(b.record(EMR_ARC)); }, {"38 031F 1 2 3 4 5 6 7 8"}},
    {"clockwise_arc_to", [](EmfBuilder& b) { clockwise(b), arc_fields(b.record(EMR_ARCTO)); },
     {"38 031F 1 2 3 4 5 6 7 8", "39 0317 7 8"}},
    {"clockwise_chord_swaps_its_points", [](EmfBuilder& b) { clockwise(b), arc_fields(b.record(EMR_CHORD)); },
     {"38 0301 1 2 3 4 7 8 5 6"}},
    {"clockwise_pie_swaps_its_points", [](EmfBuilder& b) { clockwise(b), arc_fields(b.record(EMR_PIE)); },
     {"38 0306 1 2 3 4 7 8 5 6"}},
    {"clockwise_angle_arc", [](EmfBuilder& b) { clockwise(b), b.record(EMR_ANGLEARC).pt32(100, 50).u32(10).f32(30.7f).f32(-45.2f); },
     {"38 0320 90 40 110 60 300 -150"}},
    {"any_direction_but_1_is_clockwise", [](EmfBuilder& b) { clockwise(b, 0), arc_fields(b.record(EMR_ARC)); },
     {"38 031F 1 2 3 4 5 6 7 8"}},
    {"direction_1_again",
     [](EmfBuilder& b) {
         clockwise(b, 2);
         // Setting 1 after 2 must undo both clockwise effects: the arc goes back to item 0300 and
         // the chord keeps its points in file order.
         clockwise(b, 1);
         arc_fields(b.record(EMR_ARC));
         arc_fields(b.record(EMR_CHORD));
     },
     {"38 0300 1 2 3 4 5 6 7 8", "38 0301 1 2 3 4 5 6 7 8"}},
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};
TEST_P(Shapes, Trace) {
    RunResult r = run(GetParam().records);
    // Compares the complete list in order, so an extra, missing or reordered call fails too, such
    // as the position call that must follow an arc-to.
    EXPECT_EQ(emftest::trace_lines(r), GetParam().want);
    EXPECT_TRUE(r.errors.empty());
}
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Geometry, Shapes, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Shapes, OnlyMovesLinesAndArcsToMoveTheCurrentPosition) {
    auto pos = positions_after([](EmfBuilder& b) {
        b.record(EMR_MOVETOEX).pt32(3, 4);
        b.record(EMR_LINETO).pt32(5, 6);
        b.record(EMR_ANGLEARC).pt32(100, 50).u32(10).f32(0).f32(90);
        arc_fields(b.record(EMR_ARC));
        arc_fields(b.record(EMR_PIE));
        b.record(EMR_RECTANGLE).rect(9, 9, 9, 9);
        arc_fields(b.record(EMR_ARCTO));
    });
    using P = std::pair<int32_t, int32_t>;
    // One position is expected after each of the seven records. The angle arc, arc, pie and
    // rectangle leave (5, 6) as it was; the arc-to moves to its second point as given, (7, 8).
    EXPECT_EQ(pos, (std::vector<P>{{3, 4}, {5, 6}, {5, 6}, {5, 6}, {5, 6}, {5, 6}, {7, 8}}));
}

TEST(Shapes, FloodFillDoesNotAskForABreak) {
    RunOptions opts;
    opts.break_every = 1;
    RunResult r = run(
        [](EmfBuilder& b) {
            b.record(EMR_EXTFLOODFILL).pt32(1, 2).u32(0).u32(0);
            b.record(EMR_EXTFLOODFILL).pt32(3, 4).u32(0).u32(0);
            b.record(EMR_RECTANGLE).rect(0, 0, 1, 1);
        },
        opts);
    size_t questions = 0;
    for (const auto& c : emftest::calls_of(r, EMF_RTN_BREAK))
        if (c.args[0] == EMF_BREAK_RECORD) ++questions;
    // If the two fills asked as well, there would be three questions. One question, answered with
    // a break, also explains the two reads below.
    EXPECT_EQ(questions, 1u);
    EXPECT_EQ(r.read_statuses.size(), 2u);
    // Both fills must still be output, otherwise the missing questions would prove nothing.
    EXPECT_EQ(emftest::calls_of(r, 38, EMF_ITEM_FLOOD_FILL).size(), 2u);
}

}  // namespace
}  // namespace geomtest
