// Paths: the group and its bounds look-ahead, fills and strokes, aborted paths, clip paths,
// breaks inside a path, and EMR_POLYDRAW.

#include <gtest/gtest.h>

#include <algorithm>

#include "geometry_fixtures.h"

namespace geomtest {
namespace {

using emftest::both_exits;
using emftest::calls_of;
using emftest::with_exit;

// Writes eight bytes-on-disk records in the order a path needs: begin, move, two lines, close,
// end, then the draw record. Only the last one carries bounds (1, 2, 3, 4), so the converter has
// to look ahead to it before it can open the group. Keep simple_path_lines in step with any change
// here.
void simple_path(EmfBuilder& b, uint32_t draw_record) {
    b.record(EMR_BEGINPATH);
    b.record(EMR_MOVETOEX).pt32(10, 20);
    b.record(EMR_LINETO).pt32(30, 40);
    b.record(EMR_LINETO).pt32(50, 60);
    b.record(EMR_CLOSEFIGURE);
    b.record(EMR_ENDPATH);
    b.record(draw_record).rect(1, 2, 3, 4);
}

// The bounds of the draw record stand in the first line, although that record is the last one
// written. The number given as mode ends the last line and is the only part that depends on the
// kind of draw record.
Lines simple_path_lines(const std::string& mode) {
    return {"38 030A 24 1 2 3 4 0", "38 0317 10 20", "38 0318 30 40", "38 0318 50 60", "38 030C",
            "38 030B", "38 030D " + mode};
}

TEST(Paths, GroupWithBoundsOfTheDrawRecordAndItsMode) {
    const std::pair<uint32_t, const char*> cases[] = {
        {EMR_STROKEPATH, "1"}, {EMR_FILLPATH, "2"}, {EMR_STROKEANDFILLPATH, "3"}};
    for (const auto& c : cases) {
        uint32_t record = c.first;
        // The lambda captures a plain copy of the record type, and run calls it before the next
        // round, so the reference stays valid.
        RunResult r = run([&](EmfBuilder& b) { simple_path(b, record); });
        EXPECT_EQ(emftest::trace_lines(r), simple_path_lines(c.second)) << record;
        EXPECT_TRUE(r.errors.empty());
    }
}

// Mixes a 16-bit point list, a comment record and a shape in one path. The rectangle after
// EMR_FILLPATH belongs to no path, so its line must come after the group is closed and drawn.
TEST(Paths, PathOfPointListsAndShapes) {
    Lines got = trace([](EmfBuilder& b) {
        b.record(EMR_BEGINPATH);
        b.record(EMR_POLYLINE16).rect(0, 0, 1, 1).u32(2).pt16(1, 2).pt16(3, 4);
        // The look-ahead has to step over this record by its size to reach the bounds further on,
        // and playing it adds no line to the trace.
        b.record(EMR_GDICOMMENT).u32(8).zeros(8);
        b.record(EMR_ELLIPSE).rect(5, 6, 7, 8);
        b.record(EMR_ENDPATH);
        b.record(EMR_FILLPATH).rect(-1, -2, 30, 40);
        b.record(EMR_RECTANGLE).rect(0, 0, 5, 5);
    });
    EXPECT_EQ(got, (Lines{"38 030A 24 -1 -2 30 40 0", "38 0307 1 2", "38 0313 1 2 3 4", "38 0308",
                          "38 0303 5 6 7 8", "38 030B", "38 030D 2", "38 0309 0 0 5 5"}));
}

// Covers the modes 1 to 5 and two values outside them. Each gives the same clip line, which takes
// the place of the "38 030D" line a fill or stroke would send.
TEST(Paths, SelectClipPathMakesTheGroupTheClipWhateverItsMode) {
    for (uint32_t mode : {1u, 2u, 3u, 4u, 5u, 0u, 0xFFFFFFFFu}) {
        Lines got = trace([&](EmfBuilder& b) {
            b.record(EMR_BEGINPATH);
            b.record(EMR_RECTANGLE).rect(0, 0, 5, 5);
            b.record(EMR_ENDPATH);
            b.record(EMR_SELECTCLIPPATH).u32(mode);
        });
        // Stops the test before got[3] is read from a shorter trace. The four lines are group
        // start, rectangle, group end and clip.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[3], "39 010A 1") << mode;
    }
}

TEST(Paths, AbortedPathIsClosedAndNotDrawnAndTheNextPathIsDrawnAgain) {
    Lines got = trace([](EmfBuilder& b) {
        // The group opened here gets the bounds 5 6 7 8 of the fill after EMR_ABORTPATH, because
        // the look-ahead ends at the abort and reads the record that follows.
        b.record(EMR_BEGINPATH);
        b.record(EMR_MOVETOEX).pt32(1, 1);
        b.record(EMR_ABORTPATH);
        b.record(EMR_FILLPATH).rect(5, 6, 7, 8);
        // No path is open any more, so this second abort must not send another "38 030B". The
        // stroke after it sends nothing either, just as the fill before it.
        b.record(EMR_ABORTPATH);
        b.record(EMR_STROKEPATH).rect(0, 0, 0, 0);
        // A complete new path shows that the aborted state does not outlive the next
        // EMR_BEGINPATH: its "38 030D 3" is sent again.
        simple_path(b, EMR_STROKEANDFILLPATH);
    });
    Lines want{"38 030A 24 5 6 7 8 0", "38 0317 1 1", "38 030B"};
    append(want, simple_path_lines("3"));
    EXPECT_EQ(got, want);
}

TEST(Paths, OnlyAnOpenPathIsClosed) {
    Lines got = trace([](EmfBuilder& b) {
        // An end without a begin sends nothing. The same holds for the EMR_ENDPATH after the abort
        // below, which leaves exactly one "38 030B" in the trace.
        b.record(EMR_ENDPATH);
        b.record(EMR_BEGINPATH);
        b.record(EMR_RECTANGLE).rect(0, 0, 5, 5);
        b.record(EMR_ABORTPATH);
        b.record(EMR_ENDPATH);
        b.record(EMR_FILLPATH).rect(1, 2, 3, 4);
    });
    // The look-ahead stops at EMR_ABORTPATH and takes the bounds of the record after it.
    ASSERT_EQ(got.size(), 3u);
    // Here rfind with position 0 is a test for the prefix. The record after the abort is
    // EMR_ENDPATH, which has no bounds of its own, so the numbers after the 24 are left open.
    EXPECT_EQ(got[0].rfind("38 030A 24 ", 0), 0u);
    EXPECT_EQ(got[1], "38 0309 0 0 5 5");
    EXPECT_EQ(got[2], "38 030B");
}

// EMR_BEGINPATH inside an open path starts a new path: the open group is closed, undrawn,
// and the fill draws the new group.
TEST(Paths, PathBegunInsideAnOpenPathClosesItsGroupFirst) {
    // Both groups carry the bounds 1 2 3 4: the first look-ahead passes the inner EMR_BEGINPATH
    // and goes on to the fill behind EMR_ENDPATH.
    Lines got = trace([](EmfBuilder& b) {
        b.record(EMR_BEGINPATH);
        b.record(EMR_LINETO).pt32(1, 1);
        b.record(EMR_BEGINPATH);
        b.record(EMR_LINETO).pt32(2, 2);
        b.record(EMR_ENDPATH);
        b.record(EMR_FILLPATH).rect(1, 2, 3, 4);
    });
    EXPECT_EQ(got, (Lines{"38 030A 24 1 2 3 4 0", "38 0318 1 1", "38 030B", "38 030A 24 1 2 3 4 0", "38 0318 2 2",
                          "38 030B", "38 030D 2"}));
}

TEST(Paths, TextInPathFlagSuppressesOneDrawModeAndIsCleared) {
    RunOptions opts;
    opts.after_section = [](emftest::HostSession& h) {
        // The variable is a copy of the save area, so the changed flag takes effect only through
        // set_data.
        auto d = h.get_data();
        put32(d, kTextInPathAt, 1);
        h.set_data(d);
    };
    // A break after each record makes between_reads run after each fill, which gives one entry in
    // flags per record.
    opts.break_every = 1;
    std::vector<uint32_t> flags;
    opts.between_reads = [&flags](emftest::HostSession& h) { flags.push_back(get32(h.get_data(), kTextInPathAt)); };
    RunResult r = run(
        [](EmfBuilder& b) {
            b.record(EMR_FILLPATH).rect(0, 0, 0, 0);
            b.record(EMR_FILLPATH).rect(0, 0, 0, 0);
        },
        opts);
    // Two fills give one draw line. The flag is 0 at the first stop already, so the first fill
    // used it up and the second was drawn.
    EXPECT_EQ(emftest::trace_lines(r), (Lines{"38 030D 2"}));
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0}));
}

// Converts the same records once in one go and once with a stop after each record that allows it.
// The two traces must be equal, so whatever an open path needs has to survive in the save area.
TEST(Paths, PathAcrossBreaksResumesFromTheSaveArea) {
    auto records = [](EmfBuilder& b) {
        b.record(EMR_RECTANGLE).rect(0, 0, 1, 1);
        simple_path(b, EMR_FILLPATH);
        b.record(EMR_LINETO).pt32(9, 9);
    };
    // This run without breaks is the reference, so the test does not repeat the expected lines.
    Lines whole = trace(records);
    RunOptions opts;
    opts.break_every = 1;
    std::vector<std::array<uint8_t, EMF_SAVEDATA_SIZE>> saves;
    opts.between_reads = [&saves](emftest::HostSession& h) {
        auto d = h.get_data();
        saves.push_back(d);
        // What the host copies out it may copy back in before the next read.
        h.set_data(d);
    };
    RunResult r = run(records, opts);
    EXPECT_EQ(emftest::trace_lines(r), whole);
    EXPECT_EQ(r.read_statuses.size(), 7u);
    // The checks below read saves[1]. Entry 0 is the stop after the rectangle and entry 1 the stop
    // after the move, so EMR_BEGINPATH caused no stop of its own.
    ASSERT_GE(saves.size(), 2u);
    // Stopped after the move inside the path: in the path, with its bounds.
    EXPECT_EQ(get32(saves[1], kInPathAt), 1u);
    // The bounds are stored in the form in which the group line shows them: the size 24, four
    // coordinates and a last word. Left is therefore at +4 and bottom at +16, and 172 + 24 = 196
    // is where the in-path field starts.
    EXPECT_EQ(get32(saves[1], kPathBoundsAt), 24u);
    EXPECT_EQ(int32_t(get32(saves[1], kPathBoundsAt + 4)), 1);
    EXPECT_EQ(int32_t(get32(saves[1], kPathBoundsAt + 16)), 4);
    // After the last stop the path has long ended, so the field must be back at 0 and not keep the
    // value resumed earlier.
    EXPECT_EQ(get32(saves.back(), kInPathAt), 0u);
}

TEST(Paths, PathWithoutAnEndTakesItsBoundsAfterTheEndOfFileRecordAndIsStillDrawn) {
    RunResult r = run([](EmfBuilder& b) {
        b.record(EMR_BEGINPATH);
        b.record(EMR_MOVETOEX).pt32(1, 2);
        b.record(EMR_LINETO).pt32(3, 4);
    });
    Lines got;
    // The error reports are taken out because their number and place are not fixed here; that
    // there is at least one is checked through r.errors below.
    for (const std::string& l : emftest::trace_lines(r))
        if (l != "20 9") got.push_back(l);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rfind("38 030A 24 ", 0), 0u);
    // No "38 030B" is expected after the line: without EMR_ENDPATH nothing closes the group, not
    // even the end of the file.
    EXPECT_EQ(Lines(got.begin() + 1, got.end()), (Lines{"38 0317 1 2", "38 0318 3 4"}));
    EXPECT_FALSE(r.errors.empty());
    EXPECT_TRUE(r.reached_eof);
}

// The parameter is the way the host's error exit behaves. When it returns, the conversion goes on
// after a report; otherwise the trace ends with the report.
class LookAheadErrors : public ::testing::TestWithParam<Exit> {};

// Records inside a path that the look-ahead cannot walk over: it reports 9 and stops.
TEST_P(LookAheadErrors, UnwalkableRecordsStopTheLookAhead) {
    // The calls to size replace the size field of the record. Sizes 0 and 4 are smaller than the 8
    // bytes of type and size, 0xFFFFFFF8 is -8 when added in 32 bits, and 0x7FFFFFF8 passes 2^31
    // once the record's offset is added. The last two cases have a usable size but a type out of
    // range.
    const std::pair<const char*, Records> cases[] = {
        {"size 0", [](EmfBuilder& b) { b.record(EMR_GDICOMMENT).u32(0).size(0); }},
        {"size 4", [](EmfBuilder& b) { b.record(EMR_GDICOMMENT).u32(0).size(4); }},
        {"size wraps back", [](EmfBuilder& b) { b.record(EMR_GDICOMMENT).u32(0).size(0xFFFFFFF8u); }},
        {"size past 2^31", [](EmfBuilder& b) { b.record(EMR_GDICOMMENT).u32(0).size(0x7FFFFFF8u); }},
        {"type 0", [](EmfBuilder& b) { b.record(0).u32(0); }},
        {"type 0xFFFFFFFF", [](EmfBuilder& b) { b.record(0xFFFFFFFFu).u32(0); }},
    };
    for (const auto& c : cases) {
        const char* name = c.first;
        const Records& bad = c.second;
        RunResult r = run(
            [&](EmfBuilder& b) {
                b.record(EMR_BEGINPATH);
                b.record(EMR_MOVETOEX).pt32(1, 2);
                bad(b);
                b.record(EMR_ENDPATH);
                b.record(EMR_FILLPATH).rect(1, 2, 3, 4);
            },
            with_exit(GetParam()));
        Lines got = emftest::trace_lines(r);
        ASSERT_GE(got.size(), 1u) << name;
        // The report comes before any item, because the look-ahead runs before the group line is
        // sent.
        EXPECT_EQ(got[0], "20 9") << name;
        // Only the first three lines are compared. What follows depends on how playing itself
        // deals with the bad record.
        if (GetParam() == Exit::Returning) {
            // The group is still opened, with empty bounds, so that the path's end balances it.
            ASSERT_GE(got.size(), 3u) << name;
            EXPECT_EQ(got[1], "38 030A 24 0 0 0 0 0") << name;
            EXPECT_EQ(got[2], "38 0317 1 2") << name;
        } else {
            EXPECT_EQ(got.size(), 1u) << name;
        }
        // A size of 0 does not move the position, so this shows that the conversion comes to an
        // end by itself and was not cut off by the limit on reads.
        EXPECT_FALSE(r.hit_read_cap) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Geometry, LookAheadErrors, both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

// An EMR_POLYDRAW record: the points, then their type bytes, padded to 4 bytes.
void poly_draw(EmfBuilder& b, bool short_points, const std::vector<std::pair<int32_t, int32_t>>& pts,
               const std::vector<uint8_t>& types) {
    // The count is taken from the points alone, so a caller has to pass one type for each point
    // unless it wants a record that does not agree with itself.
    b.record(short_points ? EMR_POLYDRAW16 : EMR_POLYDRAW).rect(0, 0, 1, 1).u32(uint32_t(pts.size()));
    for (auto [x, y] : pts) short_points ? b.pt16(int16_t(x), int16_t(y)) : b.pt32(x, y);
    for (uint8_t t : types) b.u8(t);
    // Three types, for example, are followed by one padding byte, so that the next record starts
    // on a multiple of 4.
    b.align4();
}

// One set of points with a type byte for each, and the trace wanted for both coordinate widths.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
struct PolyDrawCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> pts;
    std::vector<uint8_t> types;
    Lines want;
};

// Types are 2 for a line, 4 for a Bezier point and 6 for a move; adding 1 closes the figure after
// that point, so 3, 5 and 7 are the closing forms. In a Bezier group of three only the last
// point's closing bit counts: 4 4 5 gives "38 030C", while 5 4 4 does not.
const PolyDrawCase kPolyDraw[] = {
    {"move_line_line_close", {{1, 2}, {3, 4}, {-5, 6}}, {6, 2, 3}, {"38 0317 1 2", "38 0318 3 4", "38 0318 -5 6", "38 030C"}},
    {"close_after_move", {{1, 2}, {3, 4}}, {7, 2}, {"38 0317 1 2", "38 030C", "38 0318 3 4"}},
    {"bezier_as_three_point_list",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
     {6, 4, 4, 5, 2},
     {"38 0317 0 0", "38 0307 9 3", "38 0313 1 1 2 2 3 3", "38 0308", "38 030C", "38 0318 4 4"}},
    {"bezier_closed_only_by_its_last_point", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {6, 5, 4, 4},
     {"38 0317 0 0", "38 0307 9 3", "38 0313 1 1 2 2 3 3", "38 0308"}},
    {"no_points", {}, {}, {}},
};

class PolyDraw : public ::testing::TestWithParam<PolyDrawCase> {};
// The coordinates of the cases fit in 16 bits, so one expected trace serves both record forms.
TEST_P(PolyDraw, TraceIn32And16BitForms) {
    for (bool short_points : {false, true}) {
        RunResult r = run([&](EmfBuilder& b) { poly_draw(b, short_points, GetParam().pts, GetParam().types); });
        EXPECT_EQ(emftest::trace_lines(r), GetParam().want) << short_points;
        EXPECT_TRUE(r.errors.empty());
    }
}
INSTANTIATE_TEST_SUITE_P(Geometry, PolyDraw, ::testing::ValuesIn(kPolyDraw),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PolyDrawState, SixteenBitPointsAreSignExtended) {
    // The values sit at the ends of the 16-bit range, where a missing sign extension would turn -1
    // into 65535 and -32768 into 32768.
    Lines got = trace([](EmfBuilder& b) { poly_draw(b, true, {{-1, -32768}, {32767, -2}}, {6, 2}); });
    EXPECT_EQ(got, (Lines{"38 0317 -1 -32768", "38 0318 32767 -2"}));
}

TEST(PolyDrawState, CurrentPositionFollowsMovesAndLinesButNotBeziers) {
    auto pos = positions_after([](EmfBuilder& b) {
        // The last line closes the figure, yet the position stays at its end point (5, 6) and does
        // not return to the start (1, 2).
        poly_draw(b, false, {{1, 2}, {3, 4}, {5, 6}}, {6, 2, 3});
        // The Bezier ends at (3, 3), but the position remains (7, 8), where the move put it.
        poly_draw(b, false, {{7, 8}, {1, 1}, {2, 2}, {3, 3}}, {6, 4, 4, 4});
    });
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(pos, (std::vector<P>{{5, 6}, {7, 8}}));
}

TEST(PolyDrawState, CountsOf32768AndMoreReadNoPoint) {
    RunResult r = run([](EmfBuilder& b) {
        // The record really holds 40000 points of 4 bytes and 40000 types, 5 bytes each, so its
        // length is no reason for the empty trace. As a signed 16-bit number 40000 is -25536.
        b.record(EMR_POLYDRAW16).rect(0, 0, 1, 1).u32(40000).zeros(5 * 40000);
        b.record(EMR_POLYDRAW).rect(0, 0, 1, 1).u32(0x10000 + 1).pt32(4, 5).u8(6).align4();
    });
    // 0x10001 keeps its low 16 bits: one point.
    EXPECT_EQ(emftest::trace_lines(r), (Lines{"38 0317 4 5"}));
    EXPECT_TRUE(r.errors.empty());
}

class PolyDrawErrors : public ::testing::TestWithParam<Exit> {};

// Each case has four points (1, 1) to (4, 4), and the trace shows how many were used before the
// report. The types 0, 1, 8 and 0xFF are no valid kinds. In the last two cases a Bezier starts
// with only two points or one point left, where it needs three.
TEST_P(PolyDrawErrors, BadTypesAndShortBeziersEndThePoints) {
    const std::pair<std::vector<uint8_t>, Lines> cases[] = {
        {{6, 0, 2, 2}, {"38 0317 1 1", "20 9"}},
        {{6, 8, 2, 2}, {"38 0317 1 1", "20 9"}},
        {{1, 2, 2, 2}, {"20 9"}},
        {{6, 2, 0xFF, 2}, {"38 0317 1 1", "38 0318 2 2", "20 9"}},
        {{6, 2, 4, 4}, {"38 0317 1 1", "38 0318 2 2", "20 9"}},
        {{6, 2, 2, 5}, {"38 0317 1 1", "38 0318 2 2", "38 0318 3 3", "20 9"}},
    };
    int64_t before = emftest::heap_outstanding();
    for (const auto& c : cases) {
        const std::vector<uint8_t>& types = c.first;
        const Lines& want = c.second;
        RunResult r = run([&](EmfBuilder& b) { poly_draw(b, false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, types); },
                          with_exit(GetParam()));
        // The casts make the failure message show numbers, since a uint8_t would be printed as a
        // character.
        EXPECT_EQ(emftest::trace_lines(r), want) << int(types[1]) << int(types[2]);
        EXPECT_EQ(emftest::heap_outstanding(), before);
        // A bad type ends only this record. The conversion still reaches the end of the file.
        if (GetParam() == Exit::Returning) {
            EXPECT_TRUE(r.reached_eof);
        }
    }
}

TEST_P(PolyDrawErrors, RecordShorterThanItsPointsAndTypesSendsNothing) {
    for (bool short_points : {false, true}) {
        RunResult r = run(
            [&](EmfBuilder& b) {
                // Three points and three types do not fit: two points are there.
                b.record(short_points ? EMR_POLYDRAW16 : EMR_POLYDRAW).rect(0, 0, 1, 1).u32(3);
                // With 32-bit points the record needs 28 + 3 * 8 + 3 = 55 bytes and has 48; with
                // 16-bit points it needs 43 and has 40. The length is checked before the first
                // point is sent, so even the two complete points give no line.
                write_points(b, 2, short_points);
                b.u8(6).u8(2).u8(2).align4();
            },
            with_exit(GetParam()));
        EXPECT_EQ(emftest::trace_lines(r), (Lines{"20 9"})) << short_points;
    }
}

TEST_P(PolyDrawErrors, TypesPastTheEndOfTheFileAreReported) {
    EmfBuilder b;
    // The claimed size 28 + 27 is right for three points and three types, so the length check
    // passes. The file ends after the first type, which is why one move is sent before the report.
    b.record(EMR_POLYDRAW).rect(0, 0, 1, 1).u32(3).pt32(1, 1).pt32(2, 2).pt32(3, 3).u8(6).size(28 + 27);
    RunResult r = emftest::convert(b.no_eof().bytes(), with_exit(GetParam()));
    Lines got = emftest::trace_lines(r);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "38 0317 1 1");
    EXPECT_EQ(got[1], "20 9");
}

TEST_P(PolyDrawErrors, NoMemoryForTheBuffersEndsTheReadWith13AndLeaksNothing) {
    auto records = [](EmfBuilder& b) { poly_draw(b, false, {{1, 1}, {2, 2}}, {6, 2}); };
    int64_t before = emftest::heap_outstanding();
    int no_memory = 0;
    // Makes the first allocation fail, then the second and so on, until a conversion runs through
    // without an error. The limit of 100 only keeps the loop finite.
    for (uint64_t n = 1; n < 100; ++n) {
        emftest::heap_fail_nth(n);
        RunResult r = run(records, with_exit(GetParam()));
        // Switched off at once, so that a pending failure cannot hit an allocation of the checks
        // below.
        emftest::heap_fail_nth(0);
        EXPECT_EQ(emftest::heap_outstanding(), before) << n;
        // Error 461 marks the failures this test is about. Failures of other allocations pass
        // through the loop with only the heap balance checked.
        if (std::find(r.errors.begin(), r.errors.end(), 461u) != r.errors.end()) {
            ++no_memory;
            EXPECT_EQ(r.errors, (std::vector<uint32_t>{461})) << n;
            // No item was sent, so the buffers are obtained before the first point goes out.
            EXPECT_TRUE(calls_of(r, 38).empty()) << n;
            if (GetParam() == Exit::Returning) {
                EXPECT_EQ(r.read_statuses, (std::vector<uint16_t>{13})) << n;
            }
        }
        if (r.reached_eof && r.errors.empty()) break;
    }
    // Exactly two allocations lead to 461, each failing in its own round. Adding or merging a
    // buffer changes this number.
    EXPECT_EQ(no_memory, 2);
}

INSTANTIATE_TEST_SUITE_P(Geometry, PolyDrawErrors, both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

}  // namespace
}  // namespace geomtest
