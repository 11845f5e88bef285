/*
 * Checks how saving and restoring the drawing state behaves as the host sees it: attributes and
 * transforms sent, questions asked and the bytes of the save area. The tests build metafiles in
 * memory, run them and compare the recorded calls or the final state. The level starts at 1; a
 * save files an entry under the current level and adds one, and a restore picks an entry by level
 * without removing it. Later tests stop between reads, fail allocations or overwrite the save
 * area.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/arith.h"
#include "state_fixtures.h"

namespace emftest {
namespace {

using emf::make_ratio;

void text_colour(EmfBuilder& b, uint32_t c) { b.record(EMR_SETTEXTCOLOR).u32(c); }
void save(EmfBuilder& b) { b.record(EMR_SAVEDC); }
// A negative value counts back from the current level, a positive one names a level outright, and
// zero changes nothing. From level 3, -2 and 1 both lead to level 1.
void restore(EmfBuilder& b, int32_t relative) { b.record(EMR_RESTOREDC).i32(relative); }
// Sets the background mode, which pushes no entry. Tests with break_every at 1 put it where the
// first read should end.
void probe(EmfBuilder& b) { b.record(EMR_SETBKMODE).u32(1); }

constexpr uint32_t kA = 0x0000AA, kB = 0x00BB00, kC = 0xCC0000, kD = 0x0D0D0D;

struct RestoreCase {
    const char* name;
    Records records;
    std::vector<uint32_t> text_colours;  // attribute 0x106 values, in order
    // Save level after the whole file; with no saves or restores it would be 1.
    uint16_t level;
    // Expected record questions: one for each restore with a nonzero argument, even if no entry
    // matches.
    size_t questions;
};

const RestoreCase kRestores[] = {
    {"save_save_restore_minus_one_takes_the_second_entry",
     [](EmfBuilder& b) {
         text_colour(b, kA);
         save(b);
         text_colour(b, kB);
         save(b);
         text_colour(b, kC);
         restore(b, -1);
     },
     {kA, kB, kC, kB}, 2, 1},
    {"restore_to_an_absolute_level",
     [](EmfBuilder& b) {
         text_colour(b, kA);
         save(b);
         text_colour(b, kB);
         restore(b, 1);
     },
     {kA, kB, kA}, 1, 1},
    {"second_restore_to_a_level_finds_the_same_entry",
     [](EmfBuilder& b) {
         text_colour(b, kA);
         save(b);
         text_colour(b, kB);
         restore(b, 1);
         text_colour(b, kC);
         // The first restore left its entry in place, so the same level gives kA again.
         restore(b, 1);
     },
     {kA, kB, kA, kC, kA}, 1, 2},
    {"restore_skips_entries_of_other_levels",
     [](EmfBuilder& b) {
         text_colour(b, kA);
         save(b);
         text_colour(b, kB);
         save(b);
         text_colour(b, kC);
         restore(b, -2);
     },
     {kA, kB, kC, kA}, 1, 1},
    {"restore_zero_changes_nothing", [](EmfBuilder& b) { restore(b, 0); }, {}, 1, 0},
    {"restore_on_an_empty_stack_sets_the_level", [](EmfBuilder& b) { restore(b, -1); }, {}, 0, 1},
    {"restore_to_a_level_never_saved",
     [](EmfBuilder& b) {
         save(b);
         // One save files an entry for level 1 only. Level 2 has none, so no colour is sent, but
         // the level is still set to 2.
         restore(b, 2);
     },
     {}, 2, 1},
    {"relative_level_wraps_at_sixteen_bits",
     [](EmfBuilder& b) {
         save(b);
         save(b);
         // Level 3 minus 5 is -2, which is 65534 in sixteen bits. No entry has that level.
         restore(b, -5);
     },
     {}, 65534, 1},
};

class SaveRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(SaveRestore, ColoursLevelAndQuestions) {
    auto file = file_of(GetParam().records);
    RunResult r = convert(file);
    EXPECT_EQ(attribute_values(r, EMF_ATTR_TEXT_COLOR), GetParam().text_colours);
    EXPECT_EQ(record_questions(r), GetParam().questions);
    EXPECT_EQ(final_save(file).save_level, GetParam().level);
    // Every EMR_RESTOREDC sends the clipping state 0 first.
    for (const Call& c : calls_of(r, EMF_RTN_ATTR, EMF_ATTR_CLIP)) EXPECT_EQ(c.word(0), 0u);
    EXPECT_TRUE(r.errors.empty());
}

// Googletest accepts only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(State, SaveRestore, ::testing::ValuesIn(kRestores),
                         [](const auto& i) { return std::string(i.param.name); });

// The traces are equal though the effects differ: zero leaves the level alone, while -1 on an
// empty stack moves it to 0. Without a matching entry no colour or transform follows the clipping
// attribute.
TEST(SaveRestoreTrace, RestoreZeroSendsOnlyTheClipState) {
    EXPECT_EQ(trace_of(file_of([](EmfBuilder& b) { restore(b, 0); })), (std::vector<std::string>{"39 010A 0"}));
    EXPECT_EQ(trace_of(file_of([](EmfBuilder& b) { restore(b, -1); })), (std::vector<std::string>{"39 010A 0"}));
}

// Settings are changed again after the save, so the end state shows which of them the entry holds.
// Map mode, window and world transform must return, while background colour, raster operation and
// text alignment keep their later values.
TEST(SaveRestoreTrace, RestoreBringsBackMappingAndWorldAndNothingElse) {
    auto file = file_of([](EmfBuilder& b) {
        b.record(EMR_SETMAPMODE).u32(8);
        b.record(EMR_SETWINDOWEXTEX).i32(2000).i32(2000);
        b.record(EMR_SETWINDOWORGEX).i32(5).i32(5);
        save(b);
        b.record(EMR_SETWINDOWEXTEX).i32(500).i32(500);
        b.record(EMR_SETWORLDTRANSFORM).f32(2).f32(0).f32(0).f32(2).f32(0).f32(0);
        b.record(EMR_SETMAPMODE).u32(1);
        b.record(EMR_SETBKCOLOR).u32(0x123456);
        b.record(EMR_SETROP2).u32(7);
        b.record(EMR_SETTEXTALIGN).u32(2);
        restore(b, -1);
    });
    RunResult r = convert(file);
    auto lists = transform_lists(r);
    ASSERT_FALSE(lists.empty());
    ASSERT_EQ(lists.back().size(), 1u) << "the world transform saved was the identity";
    const emf::Transform& m = lists.back()[0];
    EXPECT_EQ(m.flags, 0x3Cu);
    // The divisor is the saved window extent of 2000. If the restore missed it, the 500 set after
    // the save would show here.
    EXPECT_EQ(m.m11, make_ratio(1000, 2000));
    EXPECT_EQ(m.m22, make_ratio(1000, 2000));
    EXPECT_EQ(m.origin_x, 5);
    EXPECT_EQ(m.offset_x, -5);
    std::vector<std::string> lines = trace_lines(r);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "39 010A 0");
    EXPECT_EQ(lines[lines.size() - 2], "39 0106 0");

    emf::SaveData s = final_save(file);
    EXPECT_EQ(s.map_mode, 8);
    EXPECT_EQ(s.window_extent.x, 2000);
    EXPECT_EQ(s.world.flags, 1u);
    EXPECT_EQ(s.bk_colour, 0x123456u) << "background colour is not saved";
    EXPECT_EQ(s.rop2, 7);
    EXPECT_EQ(s.text_align, 2);
}

// Two stretches, each saved and restored. The host takes the save area after the first
// stop, reads on, then puts that area back (with another text colour in it) and reads
// the stretches again: the second pass must push nothing and restore the same entries.
TEST(SaveRestoreResume, EarlierSaveAreaReadsTheStretchesAgain) {
    // Both saves happen at level 1, so the level alone cannot tell their entries apart. On the
    // second pass the first restore must still find kA, not the kC filed later under the same
    // level.
    auto file = file_of([](EmfBuilder& b) {
        text_colour(b, kA);
        probe(b);
        save(b);
        text_colour(b, kB);
        restore(b, -1);
        text_colour(b, kC);
        save(b);
        text_colour(b, kD);
        restore(b, -1);
    });
    std::array<uint8_t, EMF_SAVEDATA_SIZE> first{};
    bool put_back = false;
    RunOptions opts;
    opts.break_every = 1;
    opts.between_reads = [&](HostSession& s) {
        if (s.reads_done == 1) first = s.get_data();
        if (s.reads_done == 3 && !put_back) {
            put_back = true;
            auto earlier = first;
            // A marker colour: if the second pass pushed a new entry at the first save, the
            // restore would send 0x00ABCDEF where the expected list has kA.
            emf::store_u32le(earlier.data() + offsetof(emf::SaveData, text_colour), 0x00ABCDEF);
            s.set_data(earlier);
        }
    };
    RunResult r = convert(file, opts);
    ASSERT_TRUE(put_back);
    EXPECT_EQ(attribute_values(r, EMF_ATTR_TEXT_COLOR),
              (std::vector<uint32_t>{kA, kB, kA, kC, kD, kC, kB, kA, kC, kD, kC}));
    // Index 0 marks the end of the first read, so 0 to 2 spans reads two and three, and 2 to 4
    // spans reads four and five.
    ASSERT_GE(r.read_ends.size(), 5u);
    auto briefs = [&](size_t from, size_t to) {
        std::vector<std::string> out;
        for (size_t i = r.read_ends[from]; i < r.read_ends[to]; ++i) out.push_back(brief(r.calls[i]));
        return out;
    };
    EXPECT_EQ(briefs(0, 2), briefs(2, 4)) << "the second pass repeats the first one";
    EXPECT_TRUE(r.errors.empty());
}

TEST(SaveRestoreLimits, SaveBeyondTheDepthLimitPushesNothingButCounts) {
    EmfBuilder b;
    // The level starts at 1, so 65534 saves bring it to 65535, the highest value sixteen bits can
    // hold.
    for (int i = 0; i < 65534; ++i) save(b);
    text_colour(b, kB);
    save(b);  // entry 65535, level 65535
    text_colour(b, kC);
    save(b);  // level 65536 wraps to 0: no entry, the level becomes 1
    restore(b, -1);
    // The restore before this one asked for level 0, which has no entry. A positive argument is
    // absolute, so this one goes straight to entry 65535 and brings back kB.
    restore(b, 65535);
    auto file = b.bytes();
    RunResult r = convert(file);
    EXPECT_EQ(attribute_values(r, EMF_ATTR_TEXT_COLOR), (std::vector<uint32_t>{kB, kC, kB}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(final_save(file).save_level, 65535);
}

class SaveStackGrowth : public ::testing::TestWithParam<Exit> {};

// Fails each allocation in turn; a failed growth of the stack reports 30 and ends the read
// with 13 before anything else reaches the host.
TEST_P(SaveStackGrowth, FailedGrowthReportsAndEndsTheRead) {
    auto file = file_of([](EmfBuilder& b) {
        for (int i = 0; i < 5; ++i) {
            text_colour(b, uint32_t(i));
            save(b);
        }
        restore(b, 1);
    });
    bool saw_growth_failure = false;
    // Moves the failure point forward one allocation at a time, until a run needs fewer than n
    // allocations and reaches the end without an error. The bound stops an endless loop if no run
    // ever does.
    for (uint64_t n = 1;; ++n) {
        ASSERT_LT(n, 100u);
        heap_fail_nth(n);
        RunResult r = convert(file, with_exit(GetParam()));
        heap_fail_nth(0);
        if (r.errors.empty() && r.reached_eof) break;
        auto at = std::find_if(r.calls.begin(), r.calls.end(), [](const Call& c) {
            return c.routine == EMF_RTN_ERROR && !c.args.empty() && c.args[0] == EMF_ERROR_NO_BUFFER;
        });
        if (at == r.calls.end()) continue;
        saw_growth_failure = true;
        EXPECT_EQ(at + 1, r.calls.end()) << "no host call after the report (allocation " << n << ")";
        if (GetParam() == Exit::Returning) {
            ASSERT_FALSE(r.read_statuses.empty());
            EXPECT_EQ(r.read_statuses.back(), EMF_STATUS_NO_MEMORY);
        }
    }
    EXPECT_TRUE(saw_growth_failure);
}

INSTANTIATE_TEST_SUITE_P(State, SaveStackGrowth, both_exits(), [](const auto& i) { return exit_name(i.param); });

// The first probe ends read one, so the failure can be armed between reads and strikes in the
// second read, which holds the save. Later reads must return the same status without calling the
// host.
TEST(SaveStackGrowth, ReadsAfterTheFailureEndWithNoMemory) {
    auto file = file_of([](EmfBuilder& b) {
        probe(b);
        save(b);
        probe(b);
    });
    MemoryFile f(file);
    // Taken after the file buffers exist, so it leaves them out of the comparison. The inner block
    // destroys the session before the second count.
    int64_t before = heap_outstanding();
    {
        RunOptions opts;
        opts.break_every = 1;
        HostSession s(module(), f, opts);
        ASSERT_EQ(s.open(), std::optional<uint16_t>(0));
        ASSERT_EQ(s.section(), std::optional<uint16_t>(0));
        ASSERT_EQ(s.read(), std::optional<uint16_t>(0));
        heap_fail_nth(1);
        EXPECT_EQ(s.read(), std::optional<uint16_t>(EMF_STATUS_NO_MEMORY));
        heap_fail_nth(0);
        EXPECT_EQ(s.recorder.errors, (std::vector<uint32_t>{EMF_ERROR_NO_BUFFER}));
        size_t calls = s.recorder.calls.size();
        EXPECT_EQ(s.read(), std::optional<uint16_t>(EMF_STATUS_NO_MEMORY));
        EXPECT_EQ(s.recorder.calls.size(), calls) << "a released document makes no host call";
    }
    EXPECT_EQ(heap_outstanding(), before);
}

// Records that use every field of the state, for reads over an untrusted save area.
std::vector<uint8_t> busy_file() {
    return file_of([](EmfBuilder& b) {
        for (uint32_t mode : {8u, 2u, 7u}) {
            b.record(EMR_SETMAPMODE).u32(mode);
            b.record(EMR_SETWINDOWEXTEX).i32(1).i32(7);
            b.record(EMR_SETVIEWPORTEXTEX).i32(-3).i32(INT_MIN);
            // The vertical scale is INT_MIN over -1, a quotient that does not fit in 32 bits. The
            // next record has a horizontal divisor of 0.
            b.record(EMR_SCALEVIEWPORTEXTEX).i32(-1).i32(-1).i32(INT_MIN).i32(-1);
            b.record(EMR_SCALEWINDOWEXTEX).i32(3).i32(0).i32(7).i32(2);
            b.record(EMR_SETWINDOWORGEX).i32(INT_MAX).i32(-9);
            b.record(EMR_SETVIEWPORTORGEX).i32(INT_MIN).i32(9);
        }
        save(b);
        b.record(EMR_MODIFYWORLDTRANSFORM).f32(3).f32(-0.5f).f32(0.25f).f32(-7).f32(1e9f).f32(-1e9f).u32(2);
        b.record(EMR_MODIFYWORLDTRANSFORM).f32(0.1f).f32(9).f32(-9).f32(0.3f).f32(5).f32(6).u32(3);
        save(b);
        b.record(EMR_CREATEPEN).u32(1).u32(0).i32(5).i32(0).u32(0xFF);
        b.record(EMR_SELECTOBJECT).u32(1);
        restore(b, -1);
        restore(b, 3);
        restore(b, INT_MIN);
        b.record(EMR_SETTEXTCOLOR).u8(200).u8(0).u8(0).u8(1);
        b.record(EMR_SETTEXTALIGN).u32(0x1F);
        b.record(EMR_SETARCDIRECTION).u32(2);
        b.record(EMR_MODIFYWORLDTRANSFORM).f32(1).f32(1).f32(1).f32(1).f32(1).f32(1).u32(1);
        b.record(EMR_MODIFYWORLDTRANSFORM).f32(2).f32(0).f32(0).f32(2).f32(-3).f32(3).u32(2);
        b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(2).pt16(1, 2).pt16(3, 4);
        probe(b);
    });
}

// Patterns 0 to 3 are fixed. Higher numbers draw new bytes from rng on each call, so successive
// areas of one run differ.
std::array<uint8_t, EMF_SAVEDATA_SIZE> pattern_area(int which, std::mt19937& rng) {
    std::array<uint8_t, EMF_SAVEDATA_SIZE> a{};
    for (size_t i = 0; i < a.size(); ++i) {
        switch (which) {
            case 0: a[i] = 0xFF; break;
            case 1: a[i] = 0x00; break;
            case 2: a[i] = (i % 4 == 3) ? 0x80 : 0x00; break;  // INT_MIN in every word
            case 3: a[i] = (i % 4 == 3) ? 0x7F : 0xFF; break;  // INT_MAX in every word
            default: a[i] = uint8_t(rng()); break;
        }
    }
    return a;
}

class UntrustedSaveArea : public ::testing::TestWithParam<int> {};

// Every read starts from a save area of arbitrary bytes; with `keep_position` the saved
// position stays the one the module gave, so the records are walked with that state.
TEST_P(UntrustedSaveArea, ReadsEndWithoutFaults) {
    auto file = busy_file();
    for (bool keep_position : {true, false}) {
        // The seed depends only on the parameter and the flag, so a failing case repeats with the
        // same bytes.
        std::mt19937 rng(uint32_t(GetParam()) * 7919u + (keep_position ? 1 : 0));
        RunOptions opts;
        opts.break_every = 1;
        opts.read_cap = 500;
        auto garble = [&](HostSession& s) {
            auto area = pattern_area(GetParam(), rng);
            // The first four bytes hold the position. Keeping them lets each read carry on from
            // the last one while the rest of the state is overwritten.
            if (keep_position) {
                auto now = s.get_data();
                std::copy(now.begin(), now.begin() + 4, area.begin());
            }
            s.set_data(area);
        };
        opts.after_section = garble;
        opts.between_reads = garble;
        RunResult r = convert(file, opts);
        EXPECT_FALSE(r.read_statuses.empty());
        // A host that keeps handing back one position reads the same records until the cap.
        if (keep_position) {
            EXPECT_FALSE(r.hit_read_cap);
            EXPECT_TRUE(r.reached_eof) << "pattern " << GetParam();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(State, UntrustedSaveArea, ::testing::Range(0, 24));

}  // namespace
}  // namespace emftest
