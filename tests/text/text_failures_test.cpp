// Text records on hostile input and failing memory, under both error exits.

#include <gtest/gtest.h>

#include <algorithm>

#include "text_fixtures.h"

namespace texttest {
namespace {

using emftest::Exit;
using Lines = std::vector<std::string>;

size_t count_of(const Lines& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}
size_t chars_sent(const emftest::RunResult& r) { return emftest::calls_of(r, EMF_RTN_CHAR).size(); }

// Options whose hook makes the nth allocation of the first read fail.
emftest::RunOptions failing_in_read(Exit e, uint64_t nth) {
    emftest::RunOptions o = emftest::with_exit(e);
    o.after_section = [nth](emftest::HostSession&) { emftest::heap_fail_nth(nth); };
    return o;
}

class TextFailure : public ::testing::TestWithParam<Exit> {
protected:
    void TearDown() override {
        emftest::heap_fail_nth(0);
        EXPECT_EQ(emftest::heap_outstanding(), 0);
    }
    // The read ended with status 13 (returning exit) or left by longjmp with 461.
    void expect_no_memory(const emftest::RunResult& r) {
        EXPECT_EQ(r.errors.back(), EMF_ERROR_NO_MEMORY);
        if (GetParam() == Exit::Leaving)
            EXPECT_TRUE(r.left_by_longjmp);
        else
            EXPECT_EQ(r.read_statuses.back(), EMF_STATUS_NO_MEMORY);
        EXPECT_FALSE(r.reached_eof);
    }
};

// No memory for the string: what was sent before stays sent and the run is not opened.
TEST_P(TextFailure, NoStringBufferEndsTheRead) {
    EmfBuilder b;
    b.record(EMR_BEGINPATH);
    write_text(b, {.type = EMR_EXTTEXTOUTA, .options = 4, .units = units(u"A")});
    b.record(EMR_ENDPATH);
    b.record(EMR_FILLPATH).rect(1, 2, 3, 4);
    auto r = emftest::convert(b.bytes(), failing_in_read(GetParam(), 1));
    expect_no_memory(r);
    EXPECT_EQ(emftest::trace_lines(r),
              (Lines{"38 030A 24 1 2 3 4 0", "38 030B", "39 0108 16777215", "38 030A 24 1 2 3 4 0", "38 0309 1 2 3 4",
                     "38 030B", "39 010A 1", "20 461"}));
}

TEST_P(TextFailure, NoSmallTextBufferEndsTheRead) {
    EmfBuilder b;
    write_small_text(b, {.options = 0x04, .units = units(u"A")});
    auto r = emftest::convert(b.bytes(), failing_in_read(GetParam(), 1));
    expect_no_memory(r);
    EXPECT_EQ(emftest::trace_lines(r),
              (Lines{"38 030A 24 1 2 3 4 0", "38 0309 1 2 3 4", "38 030B", "39 010A 1", "38 0312 10 20 0 0", "20 461"}));
}

// The buffer grows with the characters read; a growth that fails ends the read as well.
TEST_P(TextFailure, GrowingBufferFails) {
    EmfBuilder b;
    write_text(b, {.units = std::vector<uint16_t>(1000, u'x')});
    auto r = emftest::convert(b.bytes(), failing_in_read(GetParam(), 2));
    expect_no_memory(r);
    EXPECT_EQ(chars_sent(r), 0u);
}

// Failing each allocation in turn: every conversion ends, nothing is left allocated,
// and once no allocation fails the text is sent whole.
TEST_P(TextFailure, EveryAllocationFailing) {
    EmfBuilder b;
    write_text(b, {.units = std::vector<uint16_t>(300, u'w'), .dx = std::vector<uint32_t>(300, 5)});
    write_text(b, {.type = EMR_POLYTEXTOUTA, .units = std::vector<uint16_t>(20, u'p')});
    write_small_text(b, {.options = 0x200, .units = std::vector<uint16_t>(600, u's')});
    const auto file = b.bytes();
    for (uint64_t n = 1;; ++n) {
        ASSERT_LT(n, 100u) << "no conversion succeeded";
        emftest::heap_fail_nth(n);
        auto r = emftest::convert(file, emftest::with_exit(GetParam()));
        emftest::heap_fail_nth(0);
        ASSERT_EQ(emftest::heap_outstanding(), 0) << "allocation " << n;
        if (r.reached_eof && r.errors.empty()) {
            EXPECT_EQ(chars_sent(r), 920u);
            break;
        }
    }
}

// EMR_SMALLTEXTOUT keeps its 32-bit count without a string check: a huge count reads on
// to the end of the file and stops there, holding only what was read.
TEST_P(TextFailure, HugeSmallTextCountInSmallFile) {
    EmfBuilder b;
    write_small_text(b, {.options = 0x200, .units = units(u"abc"), .n_chars = 0xFFFFFFFFu});
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    // abc, one pad byte and the 20 bytes of EMR_EOF; 8-bit reads report nothing.
    EXPECT_EQ(chars_sent(r), 24u);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.reached_eof);
}

TEST_P(TextFailure, HugeWideSmallTextCountInSmallFile) {
    EmfBuilder b;
    write_small_text(b, {.options = 0x100, .units = units(u"ab"), .n_chars = 0x80000001u});
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    if (GetParam() == Exit::Leaving) {
        EXPECT_TRUE(r.left_by_longjmp);
        EXPECT_EQ(r.errors, (std::vector<uint32_t>{EMF_ERROR_BAD_DATA}));
        return;
    }
    // ab and the ten units of EMR_EOF; the unit cut short by the end is reported, not sent.
    EXPECT_EQ(chars_sent(r), 12u);
    EXPECT_EQ(r.errors, (std::vector<uint32_t>{EMF_ERROR_BAD_DATA, EMF_ERROR_BAD_DATA}));
    EXPECT_TRUE(r.reached_eof);
    Lines t = emftest::trace_lines(r);
    EXPECT_EQ(Lines(t.end() - 3, t.end()), (Lines{"1 0", "38 0401", "2 14"}));
}

// The largest count of EMR_EXTTEXTOUTW with a short string at the end of the file.
TEST_P(TextFailure, LargestExtTextCountStopsAtEndOfFile) {
    EmfBuilder b;
    write_text(b, {.units = units(u"AB"), .n_chars = 0x7FFF});
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    Lines t = emftest::trace_lines(r);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[1], "20 9");  // the string check
    if (GetParam() == Exit::Leaving) {
        EXPECT_TRUE(r.left_by_longjmp);
        return;
    }
    // The string is read before the placement: the unit cut short by the end is reported there.
    EXPECT_EQ(Lines(t.begin() + 2, t.begin() + 5), (Lines{"20 9", "20 9", "38 0312 10 20 0 32767"}));
    EXPECT_EQ(chars_sent(r), 12u);
    EXPECT_EQ(count_of(t, "20 9"), 3u);
    EXPECT_EQ(Lines(t.end() - 2, t.end()), (Lines{"38 0401", "2 14"}));
    EXPECT_TRUE(r.reached_eof);
}

// The spacing array is read only while the input has bytes: a value cut short by the end
// of the file is reported and not sent, and the characters after it go without values.
TEST_P(TextFailure, SpacingArrayRunsOutAtEndOfFile) {
    EmfBuilder b;
    write_text(b, {.units = units(u"ABCDEFG"), .off_dx = 76 + 16});  // the values are EMR_EOF's words
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    Lines t = emftest::trace_lines(r);
    auto first = std::find(t.begin(), t.end(), "1 65");
    ASSERT_NE(first, t.end());
    Lines chars(first, t.end());
    if (GetParam() == Exit::Leaving) {
        EXPECT_TRUE(r.left_by_longjmp);
        EXPECT_EQ(chars.back(), "20 9");
        return;
    }
    EXPECT_EQ(chars, (Lines{"1 65", "99 62 4 14 0", "1 66", "99 62 4 20 0", "1 67", "99 62 4 0 0", "1 68",
                            "99 62 4 16 0", "1 69", "99 62 4 20 0", "1 70", "20 9", "20 9", "20 9", "20 9", "1 71",
                            "38 0401", "2 14"}));
    EXPECT_TRUE(r.reached_eof);
}

TEST_P(TextFailure, SpacingArrayPastEndOfFile) {
    EmfBuilder b;
    write_text(b, {.units = units(u"AB"), .off_dx = 0x7FFF0000});
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    if (GetParam() == Exit::Leaving) {
        EXPECT_TRUE(r.left_by_longjmp);
        EXPECT_EQ(chars_sent(r), 1u);
        return;
    }
    Lines t = emftest::trace_lines(r);
    EXPECT_EQ(count_of(t, "20 9"), 4u);
    EXPECT_EQ(chars_sent(r), 2u);
    EXPECT_TRUE(emftest::calls_of(r, EMF_RTN_TAGGED).empty());
    EXPECT_TRUE(r.reached_eof);
}

// A string placed past the end of the file sends an empty run.
TEST_P(TextFailure, StringPastEndOfFile) {
    EmfBuilder b;
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"AB"), .off_string = 0x10000000});
    auto r = emftest::convert(b.bytes(), emftest::with_exit(GetParam()));
    Lines t = emftest::trace_lines(r);
    EXPECT_EQ(t[1], "20 9");  // the string check
    if (GetParam() == Exit::Leaving) return;
    EXPECT_EQ(chars_sent(r), 0u);
    EXPECT_EQ(Lines(t.end() - 2, t.end()), (Lines{"38 0401", "2 14"}));
    EXPECT_TRUE(r.reached_eof);
}

INSTANTIATE_TEST_SUITE_P(Text, TextFailure, emftest::both_exits(),
                         [](const auto& i) { return emftest::exit_name(i.param); });

}  // namespace
}  // namespace texttest
