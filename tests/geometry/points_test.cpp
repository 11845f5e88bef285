// Point-list records: single lists in chunks, multi-list groups, their checks and work areas.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "geometry_fixtures.h"

namespace geomtest {
namespace {

using emftest::both_exits;
using emftest::calls_of;
using emftest::with_exit;

// The trace lines without the error reports.
Lines items_only(const RunResult& r) {
    // Keeps the order of the remaining lines. Tests use it where the number of "20" reports may
    // vary but the items may not.
    Lines out;
    for (const std::string& l : emftest::trace_lines(r))
        if (l.rfind("20 ", 0) != 0) out.push_back(l);
    return out;
}

// Payload sizes of the 0x313 chunks of a conversion.
std::vector<size_t> chunk_sizes(const RunResult& r) {
    // The sizes are in bytes. A point takes 8 bytes in a chunk whatever its width in the file, so
    // 128 points give 1024.
    std::vector<size_t> out;
    for (const auto& c : calls_of(r, 38, EMF_ITEM_POINTS)) out.push_back(c.payload.size());
    return out;
}

// Writes one point-list record with n points, beginning with nth_point(first). The comparison
// works because the 16-bit record types are numbered after all the 32-bit ones used here; it is no
// general test for other records.
void single_list(EmfBuilder& b, uint32_t type, uint32_t n, uint32_t first = 0) {
    bool short_points = type >= EMR_POLYBEZIER16;
    b.record(type).rect(0, 0, 9, 9).u32(n);
    write_points(b, n, short_points, first);
}

// Pairs a record type with the kind number that its "38 0307" line must show.
struct KindCase {
    uint32_t type;
    uint32_t kind;
};

// Each record is tried with four points and with none. The 16-bit form must give the same kind and
// the same points as its 32-bit partner, and an empty list still sends its begin and end lines,
// without a chunk between them.
TEST(SingleList, EachRecordSendsItsKindAndPoints) {
    const KindCase cases[] = {
        {EMR_POLYBEZIER, 3},   {EMR_POLYGON, 2},   {EMR_POLYLINE, 1},   {EMR_POLYBEZIERTO, 9},   {EMR_POLYLINETO, 7},
        {EMR_POLYBEZIER16, 3}, {EMR_POLYGON16, 2}, {EMR_POLYLINE16, 1}, {EMR_POLYBEZIERTO16, 9}, {EMR_POLYLINETO16, 7},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(trace([&](EmfBuilder& b) { single_list(b, c.type, 4); }), point_list(c.kind, 4)) << c.type;
        EXPECT_EQ(trace([&](EmfBuilder& b) { single_list(b, c.type, 0); }),
                  (Lines{"38 0307 " + std::to_string(c.kind) + " 0", "38 0308"}))
            << c.type;
    }
}

// The sizes list the expected payload of each chunk in bytes, in the order sent.
struct ChunkCase {
    uint32_t type;
    uint32_t n;
    std::vector<size_t> sizes;
};

TEST(SingleList, ChunksHoldAtMost128PointsAndNoneIsEmpty) {
    // The counts lie around the limit of 128. 129 leaves one point of 8 bytes for a second chunk,
    // 300 splits into 128 + 128 + 44 with 44 * 8 = 352, and 256 fills two chunks exactly without
    // an empty third.
    const ChunkCase cases[] = {
        {EMR_POLYLINE, 127, {1016}},
        {EMR_POLYLINE, 128, {1024}},
        {EMR_POLYLINE, 129, {1024, 8}},
        {EMR_POLYGON16, 300, {1024, 1024, 352}},
        {EMR_POLYBEZIERTO, 256, {1024, 1024}},
    };
    for (const ChunkCase& c : cases) {
        auto records = [&](EmfBuilder& b) { single_list(b, c.type, c.n); };
        RunResult r = run(records);
        EXPECT_EQ(chunk_sizes(r), c.sizes) << c.type << " " << c.n;
        // Knows only the three types in the table; any other type added there would be taken for
        // kind 9.
        uint32_t kind = c.type == EMR_POLYLINE ? 1 : c.type == EMR_POLYGON16 ? 2 : 9;
        EXPECT_EQ(trace(records), point_list(kind, c.n)) << c.type << " " << c.n;
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(SingleList, SixteenBitCoordinatesAreSignExtended) {
    Lines got = trace([](EmfBuilder& b) {
        // Writes some coordinates as raw words: 0xFFFF must come out as -1, 0x8000 as -32768 and
        // 0xFFFE as -2, while 0x7FFF stays positive.
        b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(3).u16(0xFFFF).u16(0x8000).pt16(32767, -2).u16(0x7FFF).u16(0xFFFE);
    });
    EXPECT_EQ(got, (Lines{"38 0307 1 3", "38 0313 -1 -32768 32767 -2 32767 -2", "38 0308"}));
}

TEST(SingleList, ToFormsLeaveTheCurrentPositionAtTheirLastPoint) {
    auto moved = [](EmfBuilder& b) { b.record(EMR_MOVETOEX).pt32(5, 6); };
    // Each of the nine records gives one position. The moves between them reset it to (5, 6), so a
    // record that leaves the position alone can be told from one that sets it.
    auto pos = positions_after([&](EmfBuilder& b) {
        moved(b);
        // 200 points need two chunks, so the position must come from the end of the second one and
        // not from the last point of the first.
        single_list(b, EMR_POLYLINETO, 200);
        moved(b);
        single_list(b, EMR_POLYBEZIERTO16, 3, 7);
        moved(b);
        single_list(b, EMR_POLYLINETO, 0);
        single_list(b, EMR_POLYLINE, 2);
        single_list(b, EMR_POLYBEZIER16, 3);
        single_list(b, EMR_POLYGON, 3);
    });
    ASSERT_EQ(pos.size(), 9u);
    // Point 199 is (199, -399). The Bezier list starts at point 7 and has three points, so it ends
    // at point 9, which is (9, -19).
    EXPECT_EQ(pos[1], nth_point(199));
    EXPECT_EQ(pos[3], nth_point(9));
    // Entry 4 is the move itself. Entry 5 is a "to" record without points and entries 6 to 8 are
    // forms that do not start from the current position; none of them may change it.
    for (size_t i = 4; i < 9; ++i) EXPECT_EQ(pos[i], std::make_pair(5, 6)) << i;
}

class SingleListErrors : public ::testing::TestWithParam<Exit> {};

TEST_P(SingleListErrors, CountAbove65535OrNegativeIsReportedBeforeAnythingIsSent) {
    // 65536 is the first count that is too large, and the values from 0x80000000 on are negative
    // as 32-bit integers. The trace has no "38 0307" line, so the count is checked before the list
    // is begun.
    for (uint32_t cptl : {65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        RunResult r = run([&](EmfBuilder& b) { b.record(EMR_POLYLINE).rect(0, 0, 9, 9).u32(cptl).pt32(1, 1); },
                          with_exit(GetParam()));
        EXPECT_EQ(emftest::trace_lines(r), (Lines{"20 9"})) << cptl;
    }
}

TEST_P(SingleListErrors, PointsPastTheEndOfTheFileStopThere) {
    EmfBuilder b;
    // The size field agrees with the claimed 60000 points, so nothing is wrong with the record
    // until the data runs out after two of them.
    b.record(EMR_POLYLINE).rect(0, 0, 9, 9).u32(60000).size(28 + 8 * 60000);
    write_points(b, 2, false);
    RunResult r = emftest::convert(b.no_eof().bytes(), with_exit(GetParam()));
    Lines got = items_only(r);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0], "38 0307 1 60000");
    ASSERT_FALSE(r.errors.empty());
    // The number of reports is left open, but none of them may have another code.
    for (uint32_t e : r.errors) EXPECT_EQ(e, 9u);
    // The points that are there, then the first point that ran into the end, as the
    // readers made it; no further point is read.
    if (GetParam() == Exit::Returning) {
        EXPECT_EQ(got, (Lines{"38 0307 1 60000", "38 0313 0 -1 1 -3 -1 -1", "38 0308"}));
    } else {
        // With the other exit only the begin line is out: the points are gathered in a chunk
        // first, and the error comes before this chunk is sent.
        EXPECT_EQ(got.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, SingleListErrors, both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

// A multi-list record: bounds (1, 2, 3, 4), the counts, cptl and the points one after the other.
void multi_list(EmfBuilder& b, uint32_t type, const std::vector<uint32_t>& counts, uint32_t cptl) {
    // Here the 16-bit multi-list types are told apart by their numbers too. The argument cptl is
    // written as given and not worked out from counts, so a test can claim a total that does not
    // fit.
    bool short_points = type >= EMR_POLYPOLYLINE16;
    b.record(type).rect(1, 2, 3, 4).u32(uint32_t(counts.size())).u32(cptl);
    for (uint32_t c : counts) b.u32(c);
    // Runs on from one sub-list to the next: counts {3, 3} write the points 0 to 2 and then 3 to
    // 5. A sub-list read from the wrong place therefore shows in the trace.
    uint32_t first = 0;
    for (uint32_t c : counts) {
        write_points(b, c, short_points, first);
        first += c;
    }
}

// Gives the cptl of a record whose total agrees with its counts.
uint32_t sum(const std::vector<uint32_t>& counts) {
    uint32_t s = 0;
    for (uint32_t c : counts) s += c;
    return s;
}

// The group a multi-list record sends for these counts.
Lines group_lines(uint32_t kind, const std::vector<uint32_t>& counts) {
    Lines out{"38 030A 24 1 2 3 4 0"};
    // Must advance in the same way as in multi_list, or the expected points no longer match those
    // written.
    uint32_t first = 0;
    for (uint32_t c : counts) {
        append(out, point_list(kind, c, first));
        // Only polygons, kind 2, close each sub-list. They are then drawn with mode 3, polylines
        // with mode 1.
        if (kind == 2) out.push_back("38 030C");
        first += c;
    }
    out.push_back("38 030B");
    out.push_back(kind == 2 ? "38 030D 3" : "38 030D 1");
    return out;
}

// A record type with the point count of each sub-list; the name appears only in failure messages.
struct MultiCase {
    const char* name;
    uint32_t type;
    std::vector<uint32_t> counts;
};

TEST(MultiList, PolygonsCloseEachSubListAndPolylinesStayOpen) {
    // An empty list of counts still opens, closes and draws a group, and an empty sub-list keeps
    // its begin and end lines. With {130, 2, 256} the chunks hold 128 + 2, then 2, then 128 + 128
    // points: a new sub-list starts a new chunk even if the last one had room.
    const MultiCase cases[] = {
        {"two triangles", EMR_POLYPOLYGON, {3, 3}},
        {"two triangles, 16-bit", EMR_POLYPOLYGON16, {3, 3}},
        {"open polylines", EMR_POLYPOLYLINE, {2, 4}},
        {"open polylines, 16-bit", EMR_POLYPOLYLINE16, {2, 4}},
        {"no sub-list, polygon", EMR_POLYPOLYGON, {}},
        {"no sub-list, polyline", EMR_POLYPOLYLINE, {}},
        {"empty sub-list", EMR_POLYPOLYGON, {0, 2}},
        {"sub-lists across chunks", EMR_POLYPOLYGON16, {130, 2, 256}},
    };
    for (const MultiCase& c : cases) {
        uint32_t kind = (c.type == EMR_POLYPOLYGON || c.type == EMR_POLYPOLYGON16) ? 2 : 1;
        RunResult r = run([&](EmfBuilder& b) { multi_list(b, c.type, c.counts, sum(c.counts)); });
        EXPECT_EQ(emftest::trace_lines(r), group_lines(kind, c.counts)) << c.name;
        EXPECT_TRUE(r.errors.empty()) << c.name;
    }
    // Fewer points than cptl allows is no error while the record holds cptl points.
    EXPECT_EQ(trace([](EmfBuilder& b) { multi_list(b, EMR_POLYPOLYGON, {3}, 9), b.zeros(48); }), group_lines(2, {3}));
}

TEST(MultiList, TwoTrianglesInDetail) {
    // Record and trace are written out in full here, so this test also catches a mistake that
    // multi_list and group_lines might share.
    Lines got = trace([](EmfBuilder& b) {
        b.record(EMR_POLYPOLYGON).rect(0, 0, 10, 10).u32(2).u32(6).u32(3).u32(3);
        b.pt32(0, 0).pt32(10, 0).pt32(0, 10).pt32(5, 5).pt32(6, 5).pt32(5, 6);
    });
    EXPECT_EQ(got, (Lines{"38 030A 24 0 0 10 10 0", "38 0307 2 3", "38 0313 0 0 10 0 0 10", "38 0308", "38 030C",
                          "38 0307 2 3", "38 0313 5 5 6 5 5 6", "38 0308", "38 030C", "38 030B", "38 030D 3"}));
}

class MultiListErrors : public ::testing::TestWithParam<Exit> {};

TEST_P(MultiListErrors, MorePointsThanCptlAreReportedAfterTheSubListThatPassesIt) {
    int64_t before = emftest::heap_outstanding();
    // After the first sub-list 3 of the 6 points are used, after the second 8. The total is
    // compared only once a sub-list has been sent, so all five points and the closing line come
    // before the report.
    RunResult r = run([](EmfBuilder& b) { multi_list(b, EMR_POLYPOLYGON, {3, 5}, 6); }, with_exit(GetParam()));
    Lines want{"38 030A 24 1 2 3 4 0"};
    append(want, point_list(2, 3));
    want.push_back("38 030C");
    append(want, point_list(2, 5, 3));
    want.push_back("38 030C");
    want.push_back("20 9");
    // When the exit returns, the group is closed and not drawn.
    if (GetParam() == Exit::Returning) want.push_back("38 030B");
    EXPECT_EQ(emftest::trace_lines(r), want);
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

TEST_P(MultiListErrors, BadCountsAndShortRecordsSendNothing) {
    // Each case fails a check made before the group is opened, so the report is the only line. In
    // the last one 4 * 0x40000000 and 8 * 0x20000000 are both 2^32, which becomes 0 in 32 bits and
    // would make the short record seem long enough.
    const Records cases[] = {
        [](EmfBuilder& b) { b.record(EMR_POLYPOLYLINE).rect(0, 0, 1, 1).u32(0x80000000u).u32(0); },
        [](EmfBuilder& b) { b.record(EMR_POLYPOLYLINE).rect(0, 0, 1, 1).u32(1).u32(0xFFFFFFFFu).u32(1).pt32(1, 1); },
        // 32 + 4 nPolys + 2 cptl: 16-bit points need 4 bytes each.
        [](EmfBuilder& b) {
            // The record has 32 + 4 + 8 = 44 bytes, exactly what 2 bytes per point would ask for.
            // Four 16-bit points need 36 + 16 = 52.
            b.record(EMR_POLYPOLYLINE16).rect(0, 0, 1, 1).u32(1).u32(4).u32(4).pt16(1, 1).pt16(2, 2);
        },
        [](EmfBuilder& b) { b.record(EMR_POLYPOLYGON).rect(0, 0, 1, 1).u32(1).u32(3).u32(3).pt32(1, 1).pt32(2, 2); },
        // Counts whose byte size wraps 32 bits.
        [](EmfBuilder& b) { b.record(EMR_POLYPOLYGON).rect(0, 0, 1, 1).u32(0x40000000u).u32(0x20000000u).u32(0); },
    };
    int64_t before = emftest::heap_outstanding();
    for (size_t i = 0; i < std::size(cases); ++i) {
        RunResult r = run(cases[i], with_exit(GetParam()));
        EXPECT_EQ(emftest::trace_lines(r), (Lines{"20 9"})) << i;
        EXPECT_EQ(emftest::heap_outstanding(), before) << i;
    }
}

TEST_P(MultiListErrors, CountsAndPointsPastTheEndOfTheFileEndTheRecordThere) {
    int64_t before = emftest::heap_outstanding();
    // The record claims a million sub-lists; only two counts are in the file.
    EmfBuilder many;
    // The large size lets the million counts appear to fit, so it is the end of the file that
    // stops the reading.
    many.record(EMR_POLYPOLYGON).rect(0, 0, 1, 1).u32(1000000).u32(0).size(0x7FFFFF00u).u32(0).u32(0);
    RunResult r = emftest::convert(many.no_eof().bytes(), with_exit(GetParam()));
    EXPECT_FALSE(r.errors.empty());
    // Allows a few sub-lists to be begun with the counts that were found, but not one for each
    // count claimed.
    EXPECT_TRUE(calls_of(r, 38, EMF_ITEM_POINTS_BEGIN).size() <= 3u);
    EXPECT_EQ(emftest::heap_outstanding(), before);

    // A sub-list of 60000 points of which two are there.
    EmfBuilder cut;
    // The size is right for one count and 60000 points: 32 + 4 bytes before the points, then 4
    // bytes for each.
    cut.record(EMR_POLYPOLYLINE16).rect(0, 0, 1, 1).u32(1).u32(60000).u32(60000).size(36 + 4 * 60000);
    write_points(cut, 2, true);
    r = emftest::convert(cut.no_eof().bytes(), with_exit(GetParam()));
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.front(), 9u);
    if (GetParam() == Exit::Returning) {
        Lines got = items_only(r);
        ASSERT_GE(got.size(), 3u);
        // The group line and the begin line come first. The chunk holds the two points present and
        // then the one that met the end of the file, read as (-1, -1).
        EXPECT_EQ(got[2], "38 0313 0 -1 1 -3 -1 -1");
        EXPECT_LE(calls_of(r, 38, EMF_ITEM_POINTS).size(), 1u);
    }
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

// Walks allocation failures from the first allocation on until the conversion succeeds.
TEST_P(MultiListErrors, NoMemoryForTheWorkAreasEndsTheReadWith13AndLeaksNothing) {
    // 3000 sub-lists of one point each make the count array outgrow its first size, so its growth
    // is among the allocations that are made to fail.
    std::vector<uint32_t> counts(3000, 1);
    auto records = [&](EmfBuilder& b) { multi_list(b, EMR_POLYPOLYLINE16, counts, 3000); };
    int64_t before = emftest::heap_outstanding();
    int no_buffer = 0;
    for (uint64_t n = 1; n < 100; ++n) {
        emftest::heap_fail_nth(n);
        RunResult r = run(records, with_exit(GetParam()));
        // Ends the forced failure before the results are examined.
        emftest::heap_fail_nth(0);
        EXPECT_EQ(emftest::heap_outstanding(), before) << n;
        // Error 30 stands for the work areas of this record. Rounds in which another allocation
        // fails are checked for leaks only.
        bool failed30 = std::find(r.errors.begin(), r.errors.end(), 30u) != r.errors.end();
        if (failed30) {
            ++no_buffer;
            EXPECT_EQ(r.errors, (std::vector<uint32_t>{30})) << n;
            // Even when growing the count array fails, no item has been sent, so the counts are
            // read in full before the group is opened.
            EXPECT_TRUE(calls_of(r, 38).empty()) << n;
            if (GetParam() == Exit::Returning) {
                EXPECT_EQ(r.read_statuses, (std::vector<uint16_t>{13})) << n;
            }
        }
        // A clean run means that n is past the last allocation, and there is nothing left to make
        // fail.
        if (r.reached_eof && r.errors.empty()) break;
    }
    // The chunk buffer, the count array and its growth each fail once.
    EXPECT_GE(no_buffer, 3);
}

INSTANTIATE_TEST_SUITE_P(Geometry, MultiListErrors, both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

}  // namespace
}  // namespace geomtest
