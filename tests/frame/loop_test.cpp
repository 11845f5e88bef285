// VwStreamRead: the record loop, its record-end rules, breaks, EMR_EOF and resumption.
#include <array>
#include <cstring>

#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

// Drives the record loop over small built metafiles and checks which host routines it calls, what
// status each read returns and where the saved position ends up. A session goes through open,
// section and then one or more reads; a read ends when the host asks for a break, at EMR_EOF, or
// on input that cannot be walked on. The position to resume from is the first four bytes of the
// save area, least significant first. Many tests run with both exits, since a host's error routine
// may return or leave by longjmp.
uint32_t saved_position(const std::array<uint8_t, EMF_SAVEDATA_SIZE>& s) {
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

// Covers from up to but not including to, so the end index of one read serves as the start of the
// next.
std::vector<std::string> lines_between(const RunResult& r, size_t from, size_t to) {
    std::vector<std::string> out;
    for (size_t i = from; i < to; ++i) out.push_back(brief(r.calls[i]));
    return out;
}

// Offset of the first record after the header; the expected saved positions are counted from here.
constexpr uint32_t kHeader = EmfBuilder::kHeaderSize;

TEST(RecordLoop, HeaderAndEofOnly) {
    MemoryFile file(EmfBuilder().bytes());
    HostSession s(module(), file, {});
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    size_t before = s.recorder.calls.size();
    EXPECT_EQ(s.read(), 0);
    // The whole read makes a single call, the code-2 question of routine 5 at EMR_EOF. The saved
    // position then lies after the 20 bytes of that record.
    ASSERT_EQ(s.recorder.calls.size(), before + 1);
    EXPECT_EQ(brief(s.recorder.calls.back()), "5 2 0");
    EXPECT_EQ(saved_position(s.get_data()), kHeader + 20);
    EXPECT_TRUE(s.recorder.errors.empty());
}

// Passing over a type silently differs from rejecting it: there must be no output and no error
// report either. Calls to routine 5 are not part of a trace, so the list is empty although the end
// was reached.
TEST(RecordLoop, SkippedTypesMakeNoCall) {
    const uint32_t skipped[] = {1,  16, 21, 23, 26, 28,  29,  40,  52,  58,  65,  66,  69,  70,  75,  98,
                                99, 100, 101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 115, 116,
                                117, 118, 119, 120};
    EmfBuilder b;
    for (uint32_t t : skipped) b.record(t).zeros(t == EMR_GDICOMMENT ? 92 : 8);
    RunResult r = convert(b.bytes());
    EXPECT_TRUE(trace_of(b.bytes()).empty());
    EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{0});
    EXPECT_TRUE(r.reached_eof);
    EXPECT_TRUE(r.errors.empty());
}

// 0 and 121 lie just outside the table. The unknown record costs one report, but its size is still
// used, so the record after it comes out normally.
TEST(RecordLoop, TypesOutsideTheTableAreReportedAndSkipped) {
    for (uint32_t type : {0u, 121u, 122u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> f = EmfBuilder().record(type).zeros(8).record(EMR_SETBKMODE).u32(1).bytes();
        EXPECT_EQ(trace_of(f), (std::vector<std::string>{"20 9", "39 0107 1"})) << "type " << type;
    }
}

TEST(RecordLoop, AHandlerReadingPastTheRecordEndIsReportedAndTheNextHeaderReadLate) {
    // The first record claims 8 bytes but its handler reads the mode after them; the loop
    // goes on where the handler stopped, which is where the second record starts.
    std::vector<uint8_t> f =
        EmfBuilder().record(EMR_SETBKMODE).size(8).u32(2).record(EMR_SETBKMODE).u32(1).bytes();
    // The order matters: the overrun is noticed only after the handler has returned, so its output
    // comes before the report.
    EXPECT_EQ(trace_of(f), (std::vector<std::string>{"39 0107 2", "20 9", "39 0107 1"}));
}

// The handler takes 4 of the 44 bytes after the record header. If the loop went on from there, the
// zeros would be read as record headers and reported.
TEST(RecordLoop, AHandlerStoppingShortIsMovedToTheRecordEnd) {
    std::vector<uint8_t> f =
        EmfBuilder().record(EMR_SETBKMODE).u32(2).zeros(40).record(EMR_SETBKMODE).u32(1).bytes();
    EXPECT_EQ(trace_of(f), (std::vector<std::string>{"39 0107 2", "39 0107 1"}));
}

struct BadSizeCase {
    const char* name;
    uint32_t size;
    std::vector<std::string> trace;  // after the record before it
};

class BadSize : public ::testing::TestWithParam<std::tuple<BadSizeCase, Exit>> {};

// Records that cannot be walked on end the read with status 9 (every read ends, also when
// routine 20 returns), and always with a report; a leaving exit leaves at the first one.
TEST_P(BadSize, EndsTheRead) {
    const auto& [c, exit] = GetParam();
    // The damaged record makes no output of its own and stands between two that do. Mode 1 must
    // appear and mode 2 must not.
    std::vector<uint8_t> f = EmfBuilder()
                                 .record(EMR_SETBKMODE)
                                 .u32(1)
                                 .record(EMR_GDICOMMENT)
                                 .size(c.size)
                                 .zeros(8)
                                 .record(EMR_SETBKMODE)
                                 .u32(2)
                                 .bytes();
    RunResult r = convert(f, with_exit(exit));
    std::vector<std::string> want = {"39 0107 1"};
    if (exit == Exit::Returning) {
        want.insert(want.end(), c.trace.begin(), c.trace.end());
        EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{EMF_STATUS_NOT_EMF});
        EXPECT_FALSE(r.left_by_longjmp);
    } else if (!c.trace.empty()) {
        // A leaving exit jumps away at the first report, so later ones in the list are not reached
        // and no read status is expected.
        want.push_back(c.trace.front());
        EXPECT_TRUE(r.left_by_longjmp);
    }
    EXPECT_EQ(trace_lines(r), want);
    EXPECT_FALSE(r.reached_eof);
}

// Sizes are added to the start of the record in 32 bits, so uint32_t(-12) points at the 12-byte
// record before it; following it would repeat the same two records forever. All ones points one
// byte before the start.
const BadSizeCase kBadSizes[] = {
    {"size_0", 0, {"20 9", "20 9"}},
    {"size_4", 4, {"20 9"}},
    {"size_pointing_back_to_the_record_before", uint32_t(-12), {"20 9"}},
    {"end_at_2_to_the_31", 0x80000000u, {"20 9"}},
    {"size_all_ones", 0xFFFFFFFFu, {"20 9"}},
};

INSTANTIATE_TEST_SUITE_P(RecordLoop, BadSize, ::testing::Combine(::testing::ValuesIn(kBadSizes), both_exits()),
                         [](const auto& i) {
                             // Names the case by size and exit, so a failure shows which of the
                             // two behaviours broke.
                             return std::string(std::get<0>(i.param).name) + "_" + exit_name(std::get<1>(i.param));
                         });

class MissingEof : public ::testing::TestWithParam<Exit> {};

TEST_P(MissingEof, TheReadEndsAtTheEndOfTheInput) {
    std::vector<uint8_t> f = EmfBuilder().record(EMR_SETBKMODE).u32(1).no_eof().bytes();
    RunResult r = convert(f, with_exit(GetParam()));
    EXPECT_FALSE(r.reached_eof);
    if (GetParam() == Exit::Returning) {
        EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{EMF_STATUS_NOT_EMF});
        // Four missing bytes of type and four of size are each reported. With a leaving exit the
        // first missing byte already ends it, hence the single report below.
        EXPECT_EQ(r.errors, std::vector<uint32_t>(8, 9)) << "type and size read past the end";
    } else {
        EXPECT_TRUE(r.left_by_longjmp);
        EXPECT_EQ(r.left_in, emfhost::Stage::Read);
        EXPECT_EQ(r.errors, std::vector<uint32_t>{9});
    }
}

TEST_P(MissingEof, AHostThatGoesOnAfterEofReadsWhatFollowsUntilTheEnd) {
    // The 12 zeros bring EMR_EOF to its 20 bytes, so the record after it starts where the loop
    // looks for it.
    std::vector<uint8_t> f = EmfBuilder().record(EMR_EOF).zeros(12).record(EMR_SETBKMODE).u32(5).no_eof().bytes();
    RunOptions opts = with_exit(GetParam());
    // The host now answers 0 to the code-2 question, which tells the loop to go on.
    opts.stop_at_eof = false;
    RunResult r = convert(f, opts);
    std::vector<std::string> t = trace_lines(r);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "39 0107 5");
    EXPECT_EQ(t[1], "20 9");
    std::vector<Call> breaks = calls_of(r, EMF_RTN_BREAK);
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(brief(breaks[0]), "5 2 0");
    EXPECT_EQ(breaks[0].answer, 0u);
    EXPECT_EQ(brief(breaks[1]), "5 10 0");
    // A read left by longjmp returns no status, so the list stays empty in that case.
    EXPECT_EQ(r.read_statuses.size(), GetParam() == Exit::Returning ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(RecordLoop, MissingEof, both_exits(), [](const auto& i) { return exit_name(i.param); });

// Mode records with output (SETBKMODE) and one without (SETBKCOLOR), 12 bytes each.
std::vector<uint8_t> four_records() {
    // The records start at kHeader, +12, +24 and +36, with EMR_EOF at +48. The break tests count
    // on these offsets.
    return EmfBuilder()
        .record(EMR_SETBKMODE)
        .u32(1)
        .record(EMR_SETBKCOLOR)
        .u32(0x00332211)
        .record(EMR_SETBKMODE)
        .u32(2)
        .record(EMR_SETBKMODE)
        .u32(3)
        .bytes();
}

// Four reads: one for each record with output and one that finds only EMR_EOF. SETBKCOLOR does not
// offer a break, so the second read runs through it and stops at +36 rather than +24.
TEST(Breaks, StopAfterEveryRecordWithOutputAndResumeAtTheNext) {
    std::vector<uint32_t> positions;
    RunOptions opts = break_every(1);
    // Runs only between two reads, which is why four reads give three positions.
    opts.between_reads = [&](HostSession& s) { positions.push_back(saved_position(s.get_data())); };
    RunResult r = convert(four_records(), opts);
    EXPECT_EQ(r.read_statuses, std::vector<uint16_t>(4, 0));
    EXPECT_TRUE(r.reached_eof);
    EXPECT_EQ(positions, (std::vector<uint32_t>{kHeader + 12, kHeader + 36, kHeader + 48}));
    ASSERT_EQ(r.read_ends.size(), 4u);
    EXPECT_EQ(lines_between(r, r.section_end, r.read_ends[0]), (std::vector<std::string>{"39 0107 1", "5 10 0"}));
    EXPECT_EQ(lines_between(r, r.read_ends[0], r.read_ends[1]),
              (std::vector<std::string>{"39 0108 3351057", "39 0107 2", "5 10 0"}));
    EXPECT_EQ(lines_between(r, r.read_ends[1], r.read_ends[2]), (std::vector<std::string>{"39 0107 3", "5 10 0"}));
    EXPECT_EQ(lines_between(r, r.read_ends[2], r.read_ends[3]), (std::vector<std::string>{"5 2 0"}));
}

// The loop asks after each record with output whether to stop, even when the host keeps answering
// no; only the number of reads changes.
TEST(Breaks, AHostThatNeverStopsGetsTheWholeFileInOneRead) {
    RunResult r = convert(four_records());
    EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{0});
    EXPECT_EQ(trace_lines(r), (std::vector<std::string>{"39 0107 1", "39 0108 3351057", "39 0107 2", "39 0107 3"}));
    EXPECT_EQ(calls_of(r, EMF_RTN_BREAK).size(), 4u) << "three code-10 questions and the code-2 one";
}

// Where the host cuts the reads must not affect the output. Values 1 to 3 place the stops after
// every, every second and every third record with output.
TEST(Breaks, TheSameTraceWhateverTheBreaks) {
    std::vector<std::string> whole = trace_of(four_records());
    for (uint32_t n : {1u, 2u, 3u}) EXPECT_EQ(trace_of(four_records(), break_every(n)), whole) << "every " << n;
}

// The second read passes a colour and a map mode before it stops, so repeating it tests the
// drawing state as well as the position.
TEST(Resumption, CopyingTheSaveAreaBackRepeatsTheRecordsAfterIt) {
    MemoryFile file(EmfBuilder()
                        .record(EMR_SETBKMODE)
                        .u32(1)
                        .record(EMR_SETBKCOLOR)
                        .u32(0x00332211)
                        .record(EMR_SETMAPMODE)
                        .u32(8)
                        .record(EMR_SETBKMODE)
                        .u32(2)
                        .record(EMR_SETBKMODE)
                        .u32(3)
                        .bytes());
    HostSession s(module(), file, break_every(1));
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    ASSERT_EQ(s.read(), 0);
    auto first_stop = s.get_data();
    size_t from = s.recorder.calls.size();
    ASSERT_EQ(s.read(), 0);
    auto second_stop = s.get_data();
    std::vector<std::string> second(s.recorder.calls.size() - from);
    for (size_t i = from; i < s.recorder.calls.size(); ++i) second[i - from] = brief(s.recorder.calls[i]);
    // Goes one stop further before the save area is put back, so that position and state really
    // have to be rewound.
    ASSERT_EQ(s.read(), 0);
    EXPECT_NE(s.get_data(), second_stop);

    // Only the save area is restored. The input block still stands at the later position, so the
    // next read has to find its own way back.
    s.set_data(first_stop);
    from = s.recorder.calls.size();
    ASSERT_EQ(s.read(), 0);
    std::vector<std::string> again;
    for (size_t i = from; i < s.recorder.calls.size(); ++i) again.push_back(brief(s.recorder.calls[i]));
    EXPECT_EQ(again, second);
    EXPECT_EQ(s.get_data(), second_stop) << "the same drawing state as the first time";
}

// Positions inside the header, far past the end and close to 2^32. The outcome depends on the
// bytes found there, so the test asks only that reading ends before the cap on the number of
// reads.
TEST(Resumption, AnUntrustedSavedPositionStillEndsTheRead) {
    for (uint32_t pos : {1u, 7u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        RunOptions opts;
        opts.after_section = [&](HostSession& s) {
            auto save = s.get_data();
            // Stores the position least significant byte first, the layout saved_position reads.
            for (int i = 0; i < 4; ++i) save[size_t(i)] = uint8_t(pos >> (8 * i));
            s.set_data(save);
        };
        RunResult r = convert(four_records(), opts);
        EXPECT_FALSE(r.hit_read_cap) << "saved position " << pos;
        EXPECT_FALSE(r.read_statuses.empty());
    }
}

class NoMemoryInAHandler : public ::testing::TestWithParam<Exit> {};

// EMR_POLYDRAW16 takes two working buffers: when they cannot be had the read ends at once
// with 13 after routine 20 got 461, and the saved position stays at the last stop.
TEST_P(NoMemoryInAHandler, EndsTheReadWith13AndKeepsTheSavedPosition) {
    MemoryFile file(EmfBuilder()
                        .record(EMR_SETBKMODE)
                        .u32(1)
                        .record(EMR_POLYDRAW16)
                        .rect(0, 0, 10, 10)
                        .u32(2)
                        .pt16(1, 1)
                        .pt16(2, 2)
                        .u8(6)
                        .u8(2)
                        .align4()
                        .record(EMR_SETBKMODE)
                        .u32(2)
                        .bytes());
    int64_t base = heap_outstanding();
    {
        HostSession s(module(), file, break_every(1, with_exit(GetParam())));
        ASSERT_EQ(s.open(), 0);
        ASSERT_EQ(s.section(), 0);
        ASSERT_EQ(s.read(), 0);
        uint32_t stop = saved_position(s.get_data());
        size_t from = s.recorder.calls.size();
        // Makes the next allocation fail. It is set only now, so open, section and the first read
        // get their memory, and switched off right after the read.
        heap_fail_nth(1);
        std::optional<uint16_t> st = s.read();
        heap_fail_nth(0);
        if (GetParam() == Exit::Returning) EXPECT_EQ(st, std::optional<uint16_t>(EMF_STATUS_NO_MEMORY));
        else EXPECT_EQ(st, std::nullopt);
        ASSERT_EQ(s.recorder.calls.size(), from + 1) << "nothing after the report";
        EXPECT_EQ(brief(s.recorder.calls.back()), "20 461");
        EXPECT_EQ(saved_position(s.get_data()), stop);
    }
    // Checked after the session has ended: nothing may stay allocated, whichever way the read was
    // left.
    EXPECT_EQ(heap_outstanding(), base);
}

INSTANTIATE_TEST_SUITE_P(RecordLoop, NoMemoryInAHandler, both_exits(), [](const auto& i) { return exit_name(i.param); });

TEST(HostCalls, SmallRecordsCostOneReadAndOneTellPerBufferLoadAndNoSeek) {
    // EMR_EOF's handler reads none of its fields, so the loop moves to its end; with four
    // bytes after it that end lies inside the last buffer, else just after it (one seek).
    for (bool trailing : {true, false}) {
        // 500 records of 12 bytes make 6000, so header, records and EMR_EOF together fit in three
        // loads of the default 2048 bytes.
        EmfBuilder b;
        for (int i = 0; i < 500; ++i) b.record(EMR_SETBKMODE).u32(uint32_t(i & 1));
        // Writes EMR_EOF by hand, followed by an eight-byte record header that is not walked
        // because the host stops at the end record. It only extends the file.
        if (trailing) b.record(EMR_EOF).u32(0).u32(16).u32(20).record(0).no_eof();
        std::vector<uint8_t> f = b.bytes();
        ASSERT_EQ(f.size(), kHeader + 500 * 12 + 20 + (trailing ? 8 : 0));
        RunResult r = convert(f);
        EXPECT_TRUE(r.reached_eof);
        EXPECT_EQ(r.host_reads, 3u);
        EXPECT_EQ(r.host_tells, 3u);
        EXPECT_EQ(r.host_seeks, trailing ? 0u : 1u);
    }
}

// The comment record is longer than the buffer, so skipping it needs a host seek, unlike the small
// records above.
TEST(HostCalls, AFailedSeekWhileSkippingIsReported) {
    std::vector<uint8_t> f = EmfBuilder().record(EMR_GDICOMMENT).zeros(5000).bytes();
    RunOptions opts;
    opts.file.fail_seeks = true;
    RunResult r = convert(f, opts);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.front(), 9u);
    // The host cannot get there: the next header cannot be read, and the read ends.
    EXPECT_EQ(r.read_statuses, std::vector<uint16_t>{EMF_STATUS_NOT_EMF});
    // One report for the failed seek and eight for the missing type and size bytes of the next
    // header.
    EXPECT_EQ(r.errors.size(), 9u);
}

}  // namespace
}  // namespace emftest
