// Memory failures of the object table, the pattern block and the palette list, under both
// error exits: what the read hands back, and that nothing is left or touched afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "object_records.h"

namespace {

using emftest::EmfBuilder;
using emftest::Exit;
using namespace objtest;

// A file that reaches every allocation of the objects: a growing table with its index, a
// pattern brush, more palettes than the first list holds and a palette with more change
// records than its first position array.
std::vector<uint8_t> busy_file() {
    emftest::HeaderOptions h;
    h.handles = 1;
    EmfBuilder b(h);
    for (uint32_t i = 1; i <= 40; ++i) create_pen(b, i, 0, int32_t(i), 0, 0);
    create_pattern(b, 41, Pattern{});
    select(b, 41);
    select(b, 20);
    for (uint32_t i = 1; i <= 12; ++i) create_palette(b, i, {i});
    for (uint32_t i = 0; i < 12; ++i) set_palette_entries(b, 1, 0, {0x10 + i});
    select_palette(b, 1);
    text_palette_index(b, 0);
    return b.bytes();
}

class Failures : public ::testing::TestWithParam<Exit> {};

// Every allocation in turn fails; each conversion ends, leaves no block behind (checked by
// convert) and, once the objects' memory failed, sends nothing more of the file.
TEST_P(Failures, EachAllocationInTurn) {
    std::vector<uint8_t> file = busy_file();
    bool completed = false;
    for (uint64_t n = 1; n < 400 && !completed; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        emftest::heap_fail_nth(n);
        auto r = emftest::convert(file, emftest::with_exit(GetParam()));
        emftest::heap_fail_nth(0);
        bool failed_here = std::find(r.errors.begin(), r.errors.end(), EMF_ERROR_NO_MEMORY) != r.errors.end();
        if (failed_here) {
            if (GetParam() == Exit::Returning) {
                EXPECT_EQ(r.read_statuses.back(), EMF_STATUS_NO_MEMORY);
            }
            EXPECT_FALSE(r.reached_eof);
        }
        completed = !failed_here && r.open_status == EMF_STATUS_OK && r.reached_eof;
    }
    EXPECT_TRUE(completed);
    auto r = emftest::convert(file, emftest::with_exit(GetParam()));
    EXPECT_EQ(only(emftest::trace_lines(r), {"39 0101", "39 0106"}).back(), "39 0106 27");
}

// Runs the file with break_every 1, making the nth allocation after the section start fail.
struct Outcome {
    std::vector<std::optional<uint16_t>> reads;
    std::vector<std::string> trace;
    std::vector<uint32_t> errors;
};
Outcome run_failing(const std::vector<uint8_t>& bytes, uint64_t nth, Exit exit, int reads) {
    emftest::MemoryFile file(bytes);
    emftest::RunOptions opts = emftest::with_exit(exit);
    opts.break_every = 1;
    int64_t outstanding = emftest::heap_outstanding();
    Outcome o;
    {
        emftest::HostSession s(emftest::module(), file, opts);
        EXPECT_EQ(s.open(), EMF_STATUS_OK);
        EXPECT_EQ(s.section(), EMF_STATUS_OK);
        size_t from = s.recorder.calls.size();
        emftest::heap_fail_nth(nth);
        for (int i = 0; i < reads; ++i) o.reads.push_back(s.read());
        emftest::heap_fail_nth(0);
        for (size_t i = from; i < s.recorder.calls.size(); ++i)
            if (s.recorder.calls[i].routine != EMF_RTN_BREAK) o.trace.push_back(emftest::brief(s.recorder.calls[i]));
        o.errors = s.recorder.errors;
    }
    EXPECT_EQ(emftest::heap_outstanding(), outstanding) << "blocks left after VwFreeProc";
    return o;
}

const std::optional<uint16_t> kNoMemory = EMF_STATUS_NO_MEMORY;
const std::optional<uint16_t> kOk = EMF_STATUS_OK;
const std::optional<uint16_t> kLeft = std::nullopt;

// The first registration allocates the index (1), the second grows the one-entry table (2).
TEST_P(Failures, TableGrowthReleasesTheDocument) {
    emftest::HeaderOptions h;
    h.handles = 1;
    EmfBuilder b(h);
    create_pen(b, 1, 0, 1, 1, 0);
    create_pen(b, 2, 0, 2, 2, 0);
    select(b, 1);
    for (uint64_t nth : {1u, 2u}) {
        Outcome o = run_failing(b.bytes(), nth, GetParam(), 4);
        EXPECT_EQ(o.trace, (std::vector<std::string>{"20 461"}));
        if (GetParam() == Exit::Returning) {
            // Every later read ends at once: the released table is not touched again.
            auto want = nth == 1 ? std::vector{kNoMemory, kNoMemory, kNoMemory, kNoMemory}
                                 : std::vector{kOk, kNoMemory, kNoMemory, kNoMemory};
            EXPECT_EQ(o.reads, want);
        } else {
            EXPECT_EQ(o.reads[nth - 1], kLeft);
        }
    }
}

// The index (1), then the pattern block (2) at the selection.
TEST_P(Failures, PatternBlockReleasesTheDocument) {
    EmfBuilder b;
    create_pattern(b, 1, Pattern{});
    select(b, 1);
    create_pen(b, 2, 0, 1, 1, 0);
    select(b, 2);
    Outcome o = run_failing(b.bytes(), 2, GetParam(), 3);
    EXPECT_EQ(o.trace, (std::vector<std::string>{"20 461"}));
    if (GetParam() == Exit::Returning) {
        EXPECT_EQ(o.reads, (std::vector{kOk, kNoMemory, kNoMemory}));
    }
}

// The first palette allocates the list (1), its positions (2) and the index (3); a failed
// list or position array ends the read but keeps the document, so the next read, which
// starts again at the saved position, records the palette after all.
TEST_P(Failures, FirstPaletteEndsTheReadOnly) {
    EmfBuilder b;
    create_palette(b, 1, {0x123456});
    select_palette(b, 1);
    text_palette_index(b, 0);
    for (uint64_t nth : {1u, 2u}) {
        Outcome o = run_failing(b.bytes(), nth, GetParam(), 2);
        if (GetParam() == Exit::Returning) {
            EXPECT_EQ(o.reads, (std::vector{kNoMemory, kOk}));
            EXPECT_EQ(o.trace, (std::vector<std::string>{"20 461", "39 0106 1193046"}));
        } else {
            EXPECT_EQ(o.reads[0], kLeft);
        }
    }
}

// Ten positions fit the first array: the tenth change record grows it (allocation 4).
TEST_P(Failures, PositionArrayGrowthEndsTheReadOnly) {
    EmfBuilder b;
    create_palette(b, 1, {0});
    for (uint32_t i = 1; i <= 10; ++i) set_palette_entries(b, 1, 0, {i});
    select_palette(b, 1);
    text_palette_index(b, 0);
    Outcome o = run_failing(b.bytes(), 4, GetParam(), 2);
    if (GetParam() == Exit::Returning) {
        EXPECT_EQ(o.reads, (std::vector{kNoMemory, kOk}));
        EXPECT_EQ(o.trace, (std::vector<std::string>{"20 461", "39 0106 10"}));
    } else {
        EXPECT_EQ(o.reads[0], kLeft);
    }
}

// Eight palettes fit the first list; the ninth grows it (allocation 11, after the list,
// the first positions and the index, and seven more position arrays).
TEST_P(Failures, PaletteListGrowthReleasesTheDocument) {
    EmfBuilder b;
    for (uint32_t i = 1; i <= 9; ++i) create_palette(b, i, {i});
    select_palette(b, 9);
    text_palette_index(b, 0);
    Outcome o = run_failing(b.bytes(), 11, GetParam(), 2);
    EXPECT_EQ(o.trace, (std::vector<std::string>{"20 461"}));
    if (GetParam() == Exit::Returning) {
        EXPECT_EQ(o.reads, (std::vector{kNoMemory, kNoMemory}));
    }
}

// Rows past the end of the file are reported while the pattern block is held: a leaving
// exit leaves it to VwStreamClose (convert checks that nothing is left).
TEST_P(Failures, PatternBlockHeldAcrossTheErrorExit) {
    EmfBuilder b;
    Pattern pt;
    pt.forged_off_bits = 0x100000;
    create_pattern(b, 1, pt);
    select(b, 1);
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    if (GetParam() == Exit::Leaving) {
        EXPECT_TRUE(r.left_by_longjmp);
        EXPECT_TRUE(emftest::calls_of(r, EMF_RTN_PATTERN).empty());
    } else {
        EXPECT_EQ(r.errors, std::vector<uint32_t>(32, EMF_ERROR_BAD_DATA));
        auto blocks = emftest::calls_of(r, EMF_RTN_PATTERN);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(std::vector<uint8_t>(blocks[0].payload.begin() + 24, blocks[0].payload.end()), std::vector<uint8_t>(16, 0xFF));
    }
}

// A host that reads again after the error exit left during a pattern brush: the block of
// the first attempt is not lost when the second one takes a block of its own.
TEST(PatternBlock, ReadsRetriedAfterTheErrorExitLeaveNoBlock) {
    EmfBuilder b;
    Pattern pt;
    pt.forged_off_bits = 0x100000;
    create_pattern(b, 1, pt);
    select(b, 1);
    std::vector<uint8_t> bytes = b.bytes();
    emftest::MemoryFile file(bytes);
    int64_t before = emftest::heap_outstanding();
    {
        emftest::HostSession s(emftest::module(), file, emftest::with_exit(Exit::Leaving));
        ASSERT_EQ(s.open(), std::optional<uint16_t>(0));
        ASSERT_EQ(s.section(), std::optional<uint16_t>(0));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.read(), std::nullopt);
    }
    EXPECT_EQ(emftest::heap_outstanding(), before);
}

INSTANTIATE_TEST_SUITE_P(Objects, Failures, emftest::both_exits(), [](const auto& i) { return emftest::exit_name(i.param); });

}  // namespace
