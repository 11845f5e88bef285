// Clip rectangles and region records: tools set up and sent again, rectangles, frames.

#include <gtest/gtest.h>

#include "geometry_fixtures.h"

namespace geomtest {
namespace {

using emftest::both_exits;
using emftest::with_exit;
using Rects = std::vector<emftest::EmfRect>;

// RGNDATA: header of 32 bytes (nCount as given), then the rectangles.
void region_data(EmfBuilder& b, const Rects& rects, uint32_t n_count) {
    // The count in the header is separate from the number of rectangles written, so a test can
    // claim more than there are. The byte size always follows from the rectangles present, 16 for
    // each.
    b.u32(32).u32(1).u32(n_count).u32(uint32_t(16 * rects.size())).rect(0, 0, 0, 0);
    for (const auto& r : rects) b.rect(r.left, r.top, r.right, r.bottom);
}

// The size of the region data with its 32-byte header; two rectangles give 64.
uint32_t rgn_size(const Rects& rects) { return uint32_t(32 + 16 * rects.size()); }

// Unlike the records of plain_rgn, this one names its own brush, placed between the region size
// and the region data.
void fill_rgn(EmfBuilder& b, uint32_t brush, const Rects& rects) {
    b.record(EMR_FILLRGN).rect(0, 0, 9, 9).u32(rgn_size(rects)).u32(brush);
    region_data(b, rects, uint32_t(rects.size()));
}

void plain_rgn(EmfBuilder& b, uint32_t type, const Rects& rects, uint32_t n_count) {
    b.record(type).rect(0, 0, 9, 9).u32(rgn_size(rects));
    region_data(b, rects, n_count);
}
void plain_rgn(EmfBuilder& b, uint32_t type, const Rects& rects) { plain_rgn(b, type, rects, uint32_t(rects.size())); }

// The values cx and cy come back in the trace as width and height of the pen that draws the frame.
void frame_rgn(EmfBuilder& b, uint32_t brush, int32_t cx, int32_t cy, const Rects& rects) {
    b.record(EMR_FRAMERGN).rect(0, 0, 9, 9).u32(rgn_size(rects)).u32(brush).i32(cx).i32(cy);
    region_data(b, rects, uint32_t(rects.size()));
}

void create_brush(EmfBuilder& b, uint32_t handle, uint32_t style, uint32_t colour, uint32_t hatch) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(style).u32(colour).u32(hatch);
}
void select(EmfBuilder& b, uint32_t handle) { b.record(EMR_SELECTOBJECT).u32(handle); }

// The trace of prefix + body, without the lines that prefix alone gives.
Lines tail_of(const Records& prefix, const Records& body, const RunOptions& opts = {}) {
    // Cuts by the number of lines and does not compare them. The prefix must therefore send the
    // same lines alone as it does before body.
    Lines before = trace(prefix);
    Lines all = trace(
        [&](EmfBuilder& b) {
            prefix(b);
            body(b);
        },
        opts);
    // Without this test a shorter trace would put the start iterator past the end. Returning
    // everything lets the caller's comparison show what happened.
    if (all.size() < before.size()) return all;
    return Lines(all.begin() + ptrdiff_t(before.size()), all.end());
}

// Current brush solid red (table object 1), current pen {1, 3, 3, 0} (table object 2).
void red_brush_dash_pen(EmfBuilder& b) {
    // The red part is the lowest byte of a colour, so 0x000000FF appears as 255 in the traces.
    create_brush(b, 1, 0, 0x000000FF, 0);
    select(b, 1);
    b.record(EMR_CREATEPEN).u32(2).u32(1).i32(3).i32(3).u32(0);
    select(b, 2);
}

const Rects kTwo{{1, 2, 3, 4}, {5, 6, 7, 8}};

TEST(ClipRect, IsAGroupOfOneRectangleThenTheClipState) {
    // The second rectangle below has its right edge left of its left edge; the coordinates are
    // passed on as they stand, without sorting.
    EXPECT_EQ(trace([](EmfBuilder& b) { b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 100, 50); }),
              (Lines{"38 030A 24 0 0 100 50 0", "38 0309 0 0 100 50", "38 030B", "39 010A 1"}));
    EXPECT_EQ(trace([](EmfBuilder& b) { b.record(EMR_INTERSECTCLIPRECT).rect(10, -20, 0, 0); }),
              (Lines{"38 030A 24 10 -20 0 0 0", "38 0309 10 -20 0 0", "38 030B", "39 010A 1"}));
}

TEST(FilledRegions, PaintUsesABrushColouredPenThenSendsTheToolsAgain) {
    // The pen 0 1 1 255 takes its colour from the red brush and serves for the rectangles only.
    // Afterwards brush and pen are sent again, which gives the host back the pen 1 3 3 0.
    Lines got = tail_of(red_brush_dash_pen, [](EmfBuilder& b) { plain_rgn(b, EMR_PAINTRGN, kTwo); });
    EXPECT_EQ(got, (Lines{"39 0101 0 1 1 255", "38 0309 1 2 3 4", "38 0309 5 6 7 8", "39 0102 0 255 0",
                          "39 0101 1 3 3 0"}));
}

TEST(FilledRegions, InvertSendsTheBrushWithItsColourInvertedAndKeepsThePen) {
    // Both colours invert to 0x00EFDFCF: the top byte takes no part in the inversion. The brush
    // sent afterwards has its full value again, including the 0x02.
    for (uint32_t colour : {0x00102030u, 0x02102030u}) {
        auto prefix = [&](EmfBuilder& b) { create_brush(b, 1, 2, colour, 4), select(b, 1); };
        Lines got = tail_of(prefix, [](EmfBuilder& b) { plain_rgn(b, EMR_INVERTRGN, {{1, 2, 3, 4}}); });
        EXPECT_EQ(got, (Lines{"39 0102 2 " + std::to_string(0x00EFDFCF) + " 4", "38 0309 1 2 3 4",
                              "39 0102 2 " + std::to_string(int32_t(colour)) + " 4", "39 0101 0 1 1 0"}))
            << colour;
    }
}

TEST(FilledRegions, FillSelectsATableBrushThatStaysCurrent) {
    auto prefix = [](EmfBuilder& b) { create_brush(b, 3, 0, 0x0000FF00, 0); };
    // The paint record names no brush, so its pen colour 65280 shows that the green brush chosen
    // by the fill is still current.
    Lines got = tail_of(prefix, [](EmfBuilder& b) {
        fill_rgn(b, 3, {{1, 2, 3, 4}});
        plain_rgn(b, EMR_PAINTRGN, {{5, 6, 7, 8}});
    });
    EXPECT_EQ(got, (Lines{"39 0102 0 65280 0", "39 0101 0 1 1 65280", "38 0309 1 2 3 4", "39 0102 0 65280 0",
                          "39 0101 0 1 1 0", "39 0101 0 1 1 65280", "38 0309 5 6 7 8", "39 0102 0 65280 0",
                          "39 0101 0 1 1 0"}));
}

TEST(FilledRegions, FillSelectsStockBrushesAndIgnoresLaterCreations) {
    Lines got = trace([](EmfBuilder& b) {
        // The high bit marks a stock object, and number 4 is the black brush. The line "39 0102 0
        // 0 0" at the start is its selection.
        fill_rgn(b, 0x80000004u, {{1, 2, 3, 4}});
        // Handle 5 is created only after this record: nothing is selected, the black brush stays.
        fill_rgn(b, 5, {{0, 0, 1, 1}});
        create_brush(b, 5, 0, 0x00FF0000, 0);
    });
    EXPECT_EQ(got, (Lines{"39 0102 0 0 0", "39 0101 0 1 1 0", "38 0309 1 2 3 4", "39 0102 0 0 0", "39 0101 0 1 1 0",
                          "39 0101 0 1 1 0", "38 0309 0 0 1 1", "39 0102 0 0 0", "39 0101 0 1 1 0"}));
}

TEST(FilledRegions, OnlyTheLow16BitsOfTheCountAreUsed) {
    // 65537 is 0x10001, whose low half is 1, so only the first of the two rectangles is drawn.
    // Without a selection the brush is white, 16777215.
    Lines got = trace([](EmfBuilder& b) { plain_rgn(b, EMR_PAINTRGN, {{1, 2, 3, 4}, {5, 6, 7, 8}}, 65537); });
    EXPECT_EQ(got, (Lines{"39 0101 0 1 1 16777215", "38 0309 1 2 3 4", "39 0102 0 16777215 0", "39 0101 0 1 1 0"}));
}

class RegionErrors : public ::testing::TestWithParam<Exit> {};

TEST_P(RegionErrors, ARectangleOfFourMinusOnesIsReportedAndEndsTheRectangles) {
    for (uint32_t type : {EMR_PAINTRGN, EMR_INVERTRGN}) {
        RunResult r = run([&](EmfBuilder& b) { plain_rgn(b, type, {{1, 2, 3, 4}, {-1, -1, -1, -1}, {5, 6, 7, 8}}); },
                          with_exit(GetParam()));
        Lines got = emftest::trace_lines(r);
        // Five lines with the returning exit, three with the other. The first is not compared, as
        // painting changes the pen and inverting the brush. The rectangle after the bad one
        // appears in neither.
        ASSERT_EQ(got.size(), GetParam() == Exit::Returning ? 5u : 3u) << type;
        EXPECT_EQ(got[1], "38 0309 1 2 3 4");
        EXPECT_EQ(got[2], "20 9");
        if (GetParam() == Exit::Returning) {
            // The host's tools are put back all the same.
            EXPECT_EQ(got[3], "39 0102 0 16777215 0");
            EXPECT_EQ(got[4], "39 0101 0 1 1 0");
        }
    }
    // Frames have no such test.
    Lines got = trace([](EmfBuilder& b) { frame_rgn(b, 0x80000004u, 1, 1, {{-1, -1, -1, -1}}); }, with_exit(GetParam()));
    EXPECT_EQ(got, (Lines{"39 0102 0 0 0", "39 0101 0 1 1 0", "38 0305 -1 -1 -1 -1", "38 0305 -1 -1 -1 -1",
                          "39 0101 0 1 1 0"}));
}

TEST_P(RegionErrors, RectanglesPastTheEndOfTheFileStopThere) {
    for (uint32_t type : {EMR_PAINTRGN, EMR_FRAMERGN}) {
        EmfBuilder b;
        if (type == EMR_FRAMERGN) {
            b.record(type).rect(0, 0, 9, 9).u32(0).u32(0x80000004u).i32(1).i32(1);
        } else {
            b.record(type).rect(0, 0, 9, 9).u32(0);
        }
        region_data(b, {{1, 2, 3, 4}}, 60000);
        // Raises the size field by room for 60000 more rectangles, so that the record covers the
        // claimed count and the reading meets the end of the file after the only one present.
        b.size(uint32_t(b.offset() - b.record_start() + 16 * 60000));
        RunResult r = emftest::convert(b.no_eof().bytes(), with_exit(GetParam()));
        EXPECT_FALSE(r.errors.empty()) << type;
        // A small upper limit is enough to show that the loop ends with the data and not with the
        // count.
        EXPECT_LE(emftest::calls_of(r, 38).size(), 4u) << type;
        EXPECT_FALSE(r.hit_read_cap);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, RegionErrors, both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

TEST(FrameRegions, OneRectangleGetsItsTopAndBottomEdges) {
    // A single rectangle has no neighbour to join, so it gets no side lines. Its frame pen is 0 2
    // 3 0, and only the pen is sent again at the end.
    Lines got = trace([](EmfBuilder& b) { frame_rgn(b, 0x80000004u, 2, 3, {{0, 0, 10, 10}}); });
    EXPECT_EQ(got, (Lines{"39 0102 0 0 0", "39 0101 0 2 3 0", "38 0305 0 0 10 0", "38 0305 0 10 10 10",
                          "39 0101 0 1 1 0"}));
}

TEST(FrameRegions, NeighboursAreJoinedAtTheirCorners) {
    // Each pair of neighbours gives two lines: one from the upper rectangle's top left to the
    // lower one's top left, such as 0 0 to 2 5, and one between their bottom right corners, such
    // as 10 5 to 8 9. With the top and bottom edges, three rectangles make six lines.
    Lines got = trace([](EmfBuilder& b) { frame_rgn(b, 0x80000004u, 1, 1, {{0, 0, 10, 5}, {2, 5, 8, 9}, {1, 9, 12, 20}}); });
    EXPECT_EQ(got, (Lines{"39 0102 0 0 0", "39 0101 0 1 1 0", "38 0305 0 0 10 0", "38 0305 0 0 2 5",
                          "38 0305 10 5 8 9", "38 0305 2 5 1 9", "38 0305 8 9 12 20", "38 0305 1 20 12 20",
                          "39 0101 0 1 1 0"}));
}

TEST(FrameRegions, EmptyRegionSendsOnlyThePens) {
    // The frame pen 0 4 5 255 is set up although nothing is drawn with it, and the dashed pen
    // follows to undo that.
    Lines got = tail_of(red_brush_dash_pen, [](EmfBuilder& b) { frame_rgn(b, 1, 4, 5, {}); });
    EXPECT_EQ(got, (Lines{"39 0102 0 255 0", "39 0101 0 4 5 255", "39 0101 1 3 3 0"}));
}

TEST(FrameRegions, NonSolidBrushTakesTheTextColour) {
    auto prefix = [](EmfBuilder& b) {
        b.record(EMR_SETTEXTCOLOR).u32(0x00123456);
        create_brush(b, 1, 2, 0x000000FF, 3);
    };
    // The brush is still sent with its own colour 255, but the pen gets 0x00123456. With a solid
    // brush the pen has the brush's colour.
    Lines got = tail_of(prefix, [](EmfBuilder& b) { frame_rgn(b, 1, 1, 1, {{0, 0, 1, 1}}); });
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "39 0102 2 255 3");
    EXPECT_EQ(got[1], "39 0101 0 1 1 " + std::to_string(0x00123456));
}

}  // namespace
}  // namespace geomtest
