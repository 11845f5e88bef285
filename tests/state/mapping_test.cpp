/*
 * Checks how map mode, extent, origin and world transform records become the transform lists sent
 * to the host, and the fraction arithmetic used to combine transforms. Most tests convert a small
 * file and look at its lists in the order sent; once a world transform is set it leads each list,
 * and the mapping record follows. The TransformProduct tests call emf::transform_product directly.
 * A ratio holds its numerator in the upper sixteen bits and its denominator in the lower sixteen,
 * so expected values appear as make_ratio calls or as packed hexadecimal.
 */
#include <climits>
#include <string>
#include <vector>

#include "frame/arith.h"
#include "state/mapping.h"
#include "state_fixtures.h"

namespace emftest {
namespace {

using emf::make_ratio;
using emf::Transform;

// The default header gives window and viewport extents (1000, 1000) and a frame of
// (0, 0, 1000, 1000) device pixels.
void map_mode(EmfBuilder& b, uint32_t mode) { b.record(EMR_SETMAPMODE).u32(mode); }
void pair(EmfBuilder& b, uint32_t type, int32_t x, int32_t y) { b.record(type).i32(x).i32(y); }
// Each axis has its own numerator and denominator, in the order x then y.
void scale(EmfBuilder& b, uint32_t type, int32_t xn, int32_t xd, int32_t yn, int32_t yd) {
    b.record(type).i32(xn).i32(xd).i32(yn).i32(yd);
}
struct Xform {
    // In the order the record stores them: m12 comes before m21. Swapping them would go unnoticed
    // with a pure scale.
    float m11, m12, m21, m22, dx, dy;
};
void xform(EmfBuilder& b, const Xform& x) { b.f32(x.m11).f32(x.m12).f32(x.m21).f32(x.m22).f32(x.dx).f32(x.dy); }
void set_world(EmfBuilder& b, const Xform& x) {
    b.record(EMR_SETWORLDTRANSFORM);
    xform(b, x);
}
void modify_world(EmfBuilder& b, const Xform& x, uint32_t mode) {
    b.record(EMR_MODIFYWORLDTRANSFORM);
    xform(b, x);
    b.u32(mode);
}

// The mapping record of the last transform list, and how many records that list had.
struct LastMapping {
    size_t count;
    // Flags 0x30 mark the two scale ratios as set, and 0x0C the origin and offset. The other two
    // ratios are not listed because the test expects 0/1 for both in every case.
    uint32_t flags, m11, m22;
};

struct RatioCase {
    const char* name;
    Records records;
    LastMapping want;
};

// Modes 1 to 6 have fixed ratios that ignore the extents: 0x000100FE is 1/254, 0x000109EC is
// 1/2540 and 0x000105A0 is 1/1440. In modes 7 and 8 the ratio is the viewport extent over the
// window extent, per axis.
const RatioCase kRatios[] = {
    {"text", [](EmfBuilder& b) { map_mode(b, 1); }, {1, 0x30, 0x00010001, 0x00010001}},
    {"lometric", [](EmfBuilder& b) { map_mode(b, 2); }, {1, 0x30, 0x000100FE, 0x000100FE}},
    {"himetric", [](EmfBuilder& b) { map_mode(b, 3); }, {1, 0x30, 0x000109EC, 0x000109EC}},
    {"loenglish", [](EmfBuilder& b) { map_mode(b, 4); }, {1, 0x30, 0x00010064, 0x00010064}},
    {"hienglish", [](EmfBuilder& b) { map_mode(b, 5); }, {1, 0x30, 0x000103E8, 0x000103E8}},
    {"twips", [](EmfBuilder& b) { map_mode(b, 6); }, {1, 0x30, 0x000105A0, 0x000105A0}},
    {"unknown_mode_is_one_to_one", [](EmfBuilder& b) { map_mode(b, 9); }, {1, 0x30, 0x00010001, 0x00010001}},
    {"mode_is_the_low_byte", [](EmfBuilder& b) { map_mode(b, 0x302); }, {1, 0x30, 0x000100FE, 0x000100FE}},
    {"anisotropic_extents_at_open", [](EmfBuilder& b) { map_mode(b, 8); },
     {1, 0x30, make_ratio(1000, 1000), make_ratio(1000, 1000)}},
    {"anisotropic_half_and_flipped",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         pair(b, EMR_SETWINDOWEXTEX, 1000, 1000);
         // The expected y ratio 0xFE0C03E8 is -500 over 1000: 0xFE0C is -500 in sixteen bits.
         pair(b, EMR_SETVIEWPORTEXTEX, 500, -500);
     },
     {1, 0x30, make_ratio(500, 1000), 0xFE0C03E8}},
    {"isotropic_has_no_adjustment",
     [](EmfBuilder& b) {
         // The axes keep their different scales of 500/1000 and 250/1000; nothing evens them out
         // in this mode.
         map_mode(b, 7);
         pair(b, EMR_SETVIEWPORTEXTEX, 500, 250);
     },
     {1, 0x30, make_ratio(500, 1000), make_ratio(250, 1000)}},
    {"negative_window_sign_moves_to_numerator",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // 100 over -200 becomes -100 over 200, so the denominator stays positive.
         pair(b, EMR_SETWINDOWEXTEX, -200, 100);
         pair(b, EMR_SETVIEWPORTEXTEX, 100, 100);
     },
     {1, 0x30, make_ratio(-100, 200), make_ratio(100, 100)}},
    {"large_extents_halve_together_denominator_zero_becomes_one",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // Numerator and denominator are halved together until both fit: 100000/3, 50000/1,
         // 25000/0, and the zero then becomes 1. The y axis needs no halving and stays 7/7.
         pair(b, EMR_SETVIEWPORTEXTEX, 100000, 7);
         pair(b, EMR_SETWINDOWEXTEX, 3, 7);
     },
     {1, 0x30, make_ratio(25000, 1), make_ratio(7, 7)}},
    {"most_negative_extent_halves_without_overflow",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // Halving goes on past -32768 to -16384, so that the magnitude is below 32768. The 1000
         // underneath reaches zero on the way and becomes 1.
         pair(b, EMR_SETVIEWPORTEXTEX, INT_MIN, INT_MIN);
     },
     {1, 0x30, make_ratio(-16384, 1), make_ratio(-16384, 1)}},
    {"window_extent_one_takes_the_viewport_extent",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         pair(b, EMR_SETVIEWPORTEXTEX, 400, 300);
         // A window extent of 1 on one axis is enough for both to be replaced by the viewport
         // extent; the 5 is not used.
         pair(b, EMR_SETWINDOWEXTEX, 1, 5);
     },
     {1, 0x30, make_ratio(400, 400), make_ratio(300, 300)}},
    {"viewport_extent_one_takes_the_frame",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         pair(b, EMR_SETWINDOWEXTEX, 500, 250);
         // Here too the 1 on one axis replaces both: the 7 gives way to the frame's 1000.
         pair(b, EMR_SETVIEWPORTEXTEX, 7, 1);
     },
     {1, 0x30, make_ratio(1000, 500), make_ratio(1000, 250)}},
    {"zero_extent_is_ignored",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // A zero on one axis drops the whole record, so y does not become 50 either.
         pair(b, EMR_SETWINDOWEXTEX, 0, 50);
     },
     {1, 0x30, make_ratio(1000, 1000), make_ratio(1000, 1000)}},
    {"scale_viewport_halves",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         pair(b, EMR_SETVIEWPORTEXTEX, 1000, -1000);
         scale(b, EMR_SCALEVIEWPORTEXTEX, 1, 2, 1, 2);
     },
     {1, 0x30, make_ratio(500, 1000), make_ratio(-500, 1000)}},
    {"scale_window_with_negative_factor",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // 1000 * 3 / 1 is 3000 and 1000 * -1 / 4 is -250, whose sign then moves to the numerator.
         scale(b, EMR_SCALEWINDOWEXTEX, 3, 1, -1, 4);
     },
     {1, 0x30, make_ratio(1000, 3000), make_ratio(-1000, 250)}},
    {"scale_to_zero_is_stored",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // Unlike an extent record with a zero, scaling may leave an extent of zero, which gives
         // the ratio 0/1000.
         scale(b, EMR_SCALEVIEWPORTEXTEX, 0, 1, 1, 1);
     },
     {1, 0x30, make_ratio(0, 1000), make_ratio(1000, 1000)}},
    {"scale_zero_denominator_keeps_that_extent",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // Only the axis with the zero denominator is left alone; y is still halved to 500.
         scale(b, EMR_SCALEVIEWPORTEXTEX, 5, 0, 1, 2);
     },
     {1, 0x30, make_ratio(1000, 1000), make_ratio(500, 1000)}},
    // 1000 times 0x7FFFFFFF wraps to -1000 in 32 bits.
    {"scale_product_wraps",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // The y product, 1000 times INT_MIN, wraps to 0, and dividing by -1 leaves it there.
         scale(b, EMR_SCALEVIEWPORTEXTEX, INT_MAX, 1, INT_MIN, -1);
     },
     {1, 0x30, make_ratio(-1000, 1000), make_ratio(0, 1000)}},
    {"origin_then_scale_sets_both_flag_groups",
     [](EmfBuilder& b) {
         // The origin set before the map mode is still in force, so its 0x0C joins the mode's
         // 0x30.
         pair(b, EMR_SETWINDOWORGEX, 10, 20);
         map_mode(b, 2);
     },
     {1, 0x3C, 0x000100FE, 0x000100FE}},
};

class MappingRatios : public ::testing::TestWithParam<RatioCase> {};

TEST_P(MappingRatios, LastTransformList) {
    RunResult r = convert(file_of(GetParam().records));
    auto lists = transform_lists(r);
    ASSERT_FALSE(lists.empty());
    // Records that only prepare a case send lists too; the last one shows the final state.
    const auto& last = lists.back();
    ASSERT_EQ(last.size(), GetParam().want.count);
    const Transform& m = last.back();
    EXPECT_EQ(m.flags, GetParam().want.flags);
    EXPECT_EQ(m.m11, GetParam().want.m11) << std::hex << m.m11;
    EXPECT_EQ(m.m22, GetParam().want.m22) << std::hex << m.m22;
    // The value 1 is the packed ratio 0/1, that is, no shear.
    EXPECT_EQ(m.m21, 1u);
    EXPECT_EQ(m.m12, 1u);
    EXPECT_EQ(m.last, 0u);
    EXPECT_TRUE(r.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(State, MappingRatios, ::testing::ValuesIn(kRatios),
                         [](const auto& i) { return std::string(i.param.name); });

// How many records asked the host whether to stop, and how many transform lists went out.
struct FlagCase {
    const char* name;
    Records records;
    size_t questions;
    size_t lists;
};

// An extent record takes effect only in modes 7 and 8. There an accepted one asks the host even
// when nothing changes, but sends a list only on a change. A window origin record always asks,
// while a viewport origin record does not ask at all.
const FlagCase kFlags[] = {
    {"window_extent_in_text_mode", [](EmfBuilder& b) { pair(b, EMR_SETWINDOWEXTEX, 500, 500); }, 0, 0},
    {"viewport_extent_in_text_mode", [](EmfBuilder& b) { pair(b, EMR_SETVIEWPORTEXTEX, 500, 500); }, 0, 0},
    {"window_extent_accepted_unchanged",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // The same extents as before: the question is asked, but the only list is the one from
         // the map mode.
         pair(b, EMR_SETWINDOWEXTEX, 1000, 1000);
     },
     1, 1},
    {"window_extent_accepted_changed",
     [](EmfBuilder& b) {
         map_mode(b, 7);
         pair(b, EMR_SETWINDOWEXTEX, 10, 10);
     },
     1, 2},
    {"viewport_extent_zero_ignored",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         // An ignored record does not ask either.
         pair(b, EMR_SETVIEWPORTEXTEX, 10, 0);
     },
     0, 1},
    {"viewport_origin_unchanged", [](EmfBuilder& b) { pair(b, EMR_SETVIEWPORTORGEX, 0, 0); }, 0, 0},
    {"viewport_origin_changed", [](EmfBuilder& b) { pair(b, EMR_SETVIEWPORTORGEX, 3, 4); }, 0, 1},
    {"window_origin_unchanged", [](EmfBuilder& b) { pair(b, EMR_SETWINDOWORGEX, 0, 0); }, 1, 0},
    {"window_origin_changed", [](EmfBuilder& b) { pair(b, EMR_SETWINDOWORGEX, 3, 4); }, 1, 1},
    {"map_mode", [](EmfBuilder& b) { map_mode(b, 1); }, 0, 1},
    {"scale_in_text_mode", [](EmfBuilder& b) { scale(b, EMR_SCALEVIEWPORTEXTEX, 1, 2, 1, 2); }, 0, 0},
    {"scale_in_anisotropic_mode",
     [](EmfBuilder& b) {
         map_mode(b, 8);
         scale(b, EMR_SCALEWINDOWEXTEX, 1, 2, 1, 2);
     },
     1, 2},
    {"set_world_transform", [](EmfBuilder& b) { set_world(b, {1, 0, 0, 1, 0, 0}); }, 0, 1},
    {"modify_world_transform_unknown_mode", [](EmfBuilder& b) { modify_world(b, {2, 0, 0, 2, 0, 0}, 4); }, 0, 0},
    {"modify_world_transform_set_mode_has_no_effect", [](EmfBuilder& b) { modify_world(b, {2, 0, 0, 2, 0, 0}, 0); },
     0, 0},
    {"no_mapping_records", [](EmfBuilder& b) { b.record(EMR_SETBKCOLOR).u32(0x123456); }, 0, 0},
};

class MappingFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(MappingFlags, QuestionsAndLists) {
    RunResult r = convert(file_of(GetParam().records));
    EXPECT_EQ(record_questions(r), GetParam().questions);
    EXPECT_EQ(transform_lists(r).size(), GetParam().lists);
}

INSTANTIATE_TEST_SUITE_P(State, MappingFlags, ::testing::ValuesIn(kFlags),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MappingOrigins, OriginStepTakesWindowOriginAndViewportOffset) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        pair(b, EMR_SETWINDOWORGEX, 10, 20);
        pair(b, EMR_SETVIEWPORTORGEX, 5, 5);
        // Repeats the same viewport origin, which sends nothing; hence three lists from four
        // records.
        pair(b, EMR_SETVIEWPORTORGEX, 5, 5);
        map_mode(b, 1);
    }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 3u);
    for (const auto& l : lists) ASSERT_EQ(l.size(), 1u);
    const Transform& first = lists[0][0];
    EXPECT_EQ(first.flags, 0x0Cu);
    EXPECT_EQ(first.origin_x, 10);
    EXPECT_EQ(first.origin_y, 20);
    // The offset is the viewport origin minus the window origin: 0 - 10 here, and 5 - 10 = -5 once
    // the viewport origin is set.
    EXPECT_EQ(first.offset_x, -10);
    EXPECT_EQ(first.offset_y, -20);
    EXPECT_EQ(first.m11, 0x00010001u);
    EXPECT_EQ(lists[1][0].offset_x, -5);
    EXPECT_EQ(lists[1][0].offset_y, -15);
    EXPECT_EQ(lists[2][0].flags, 0x3Cu);
    EXPECT_EQ(lists[2][0].offset_x, -5);
}

TEST(MappingOrigins, OffsetWrapsAtThirtyTwoBits) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        pair(b, EMR_SETWINDOWORGEX, INT_MIN, 1);
        pair(b, EMR_SETVIEWPORTORGEX, INT_MAX, INT_MIN);
    }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 2u);
    // INT_MAX minus INT_MIN is 2^32 - 1, which wraps to -1; INT_MIN minus 1 wraps to INT_MAX.
    EXPECT_EQ(lists[1][0].offset_x, -1);
    EXPECT_EQ(lists[1][0].offset_y, INT_MAX);
}

TEST(WorldTransform, SetReadsTheXformIntoRatiosAndOffsets) {
    RunResult r = convert(file_of([](EmfBuilder& b) { set_world(b, {2.0f, 0.5f, -1.0f, 1.5f, 10.7f, -3.9f}); }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].size(), 1u);
    const Transform& w = lists[0][0];
    // A world transform sets every group: 0x0C for origin and offset, 0x30 for the scales and 0xC0
    // for the two shear ratios.
    EXPECT_EQ(w.flags, 0xFCu);
    EXPECT_EQ(w.origin_x, 0);
    EXPECT_EQ(w.origin_y, 0);
    // Offsets lose their fraction towards zero: 10.7 gives 10 and -3.9 gives -3, not -4.
    EXPECT_EQ(w.offset_x, 10);
    EXPECT_EQ(w.offset_y, -3);
    EXPECT_EQ(w.m11, 0x00020001u);
    // 1.5 is stored as the fraction 3/2.
    EXPECT_EQ(w.m22, 0x00030002u);
    EXPECT_EQ(w.m21, 0xFFFF0001u) << "third element";
    EXPECT_EQ(w.m12, 0x00010002u) << "second element";
    EXPECT_EQ(w.last, 0u);
}

TEST(WorldTransform, OriginIsTheWindowOriginWhenSet) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        pair(b, EMR_SETWINDOWORGEX, 10, 20);
        set_world(b, {1, 0, 0, 1, 0, 0});
        pair(b, EMR_SETWINDOWORGEX, 30, 40);
    }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 3u);
    // The window origin set earlier adds a mapping record behind the world transform, so the list
    // has two.
    ASSERT_EQ(lists[1].size(), 2u);
    ASSERT_EQ(lists[2].size(), 2u);
    EXPECT_EQ(lists[1][0].origin_x, 10);
    EXPECT_EQ(lists[1][0].origin_y, 20);
    EXPECT_EQ(lists[2][0].origin_x, 10) << "a later window origin leaves the world transform as it is";
    EXPECT_EQ(lists[2][0].origin_y, 20);
    EXPECT_EQ(lists[2][1].origin_x, 30);
    EXPECT_EQ(lists[2][1].flags, 0x0Cu);
}

TEST(WorldTransform, IdentityModeKeepsTheWorldTransformInEveryList) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        set_world(b, {3, 0, 0, 3, 7, 7});
        // Mode 1 resets to the identity, so the matrix given here with scale 5 is not used.
        modify_world(b, {5, 0, 0, 5, 0, 0}, 1);
        map_mode(b, 1);
    }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 3u);
    ASSERT_EQ(lists[1].size(), 1u);
    const Transform& w = lists[1][0];
    EXPECT_EQ(w.flags, 0xFCu);
    EXPECT_EQ(w.m11, 0x00010001u);
    EXPECT_EQ(w.m22, 0x00010001u);
    // The reset writes its zeros as 0 over -1, where other transforms have 0 over 1. The value is
    // the same, but the packed bits differ.
    EXPECT_EQ(w.m21, 0x0000FFFFu);
    EXPECT_EQ(w.m12, 0x0000FFFFu);
    EXPECT_EQ(w.offset_x, 0);
    EXPECT_EQ(w.origin_x, 0);
    // The world transform is still sent although it is the identity again, because it has been set
    // once.
    ASSERT_EQ(lists[2].size(), 2u);
    EXPECT_EQ(lists[2][0].flags, 0xFCu);
    EXPECT_EQ(lists[2][1].flags, 0x30u);
}

TEST(WorldTransform, UnknownModeLeavesWorldAndHostUntouched) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        modify_world(b, {2, 0, 0, 2, 9, 9}, 4);
        map_mode(b, 1);
    }));
    auto lists = transform_lists(r);
    // Just one list, from the map mode: the record with the unknown mode sent nothing.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), 1u) << "the world transform is still the identity";
}

// World scale 2 with offset (10, 0), then a move by (5, 0): multiplied on the left the move
// is scaled too (20), on the right it is not (15).
TEST(WorldTransform, LeftAndRightMultiplyOrderTheOperands) {
    struct Case {
        uint32_t mode;
        int32_t offset_x;
    };
    for (Case c : {Case{2, 20}, Case{3, 15}}) {
        RunResult r = convert(file_of([&](EmfBuilder& b) {
            set_world(b, {2, 0, 0, 2, 10, 0});
            modify_world(b, {1, 0, 0, 1, 5, 0}, c.mode);
        }));
        auto lists = transform_lists(r);
        ASSERT_EQ(lists.size(), 2u);
        const Transform& w = lists[1][0];
        EXPECT_EQ(w.flags, 0xFCu);
        EXPECT_EQ(w.offset_x, c.offset_x) << "mode " << c.mode;
        EXPECT_EQ(w.offset_y, 0);
        EXPECT_EQ(w.m11, 0x00020001u);
        EXPECT_EQ(w.m22, 0x00020001u);
        EXPECT_EQ(w.m21, 0x00000001u);
    }
}

TEST(WorldTransform, MultiplyOnTheIdentityTakesTheRecord) {
    RunResult r = convert(file_of([](EmfBuilder& b) {
        pair(b, EMR_SETWINDOWORGEX, 4, 6);
        // With no world transform set before, multiplying gives the record itself: 0.5 becomes 1/2
        // and 4 becomes 4/1, and the origin is the window origin (4, 6).
        modify_world(b, {0.5f, 0, 0, 4, -8, 8}, 3);
    }));
    auto lists = transform_lists(r);
    ASSERT_EQ(lists.size(), 2u);
    const Transform& w = lists[1][0];
    EXPECT_EQ(w.m11, 0x00010002u);
    EXPECT_EQ(w.m22, 0x00040001u);
    EXPECT_EQ(w.offset_x, -8);
    EXPECT_EQ(w.origin_x, 4);
    EXPECT_EQ(w.origin_y, 6);
}

// A transform that changes nothing, with scales 1/1, shears 0/1 and zero offsets. The flags tell
// the product which parts to use: 0x10 is m11, 0x20 m22, 0x40 m21, 0x80 m12 and 0x0C the offsets.
Transform with(uint32_t flags) {
    Transform t{};
    t.flags = flags;
    t.m11 = t.m22 = 0x00010001;
    t.m21 = t.m12 = 0x00000001;
    return t;
}

TEST(TransformProduct, TermReducesBeforeItIsAdded) {
    // 1/3 + 2/2 * 2/2: the term becomes 1/1 first, so the sum is 4/3 (not 16/12).
    Transform f = with(0x50);
    f.m11 = make_ratio(1, 3);
    f.m21 = make_ratio(2, 2);
    Transform s = with(0x90);
    s.m12 = make_ratio(2, 2);
    // The first row is f.m11 * s.m11 + f.m21 * s.m12, and s.m11 is still 1/1. The pair given last
    // becomes the origin of the result.
    Transform c = emf::transform_product(f, s, {0, 0});
    EXPECT_EQ(c.m11, make_ratio(4, 3));
}

TEST(TransformProduct, SumReducesWhenTheDenominatorDivides) {
    // 1/2 + 1/2 gives 4/4, reduced to 1/1.
    Transform f = with(0x50);
    f.m11 = make_ratio(1, 2);
    f.m21 = make_ratio(1, 1);
    Transform s = with(0x90);
    s.m12 = make_ratio(1, 2);
    EXPECT_EQ(emf::transform_product(f, s, {0, 0}).m11, make_ratio(1, 1));
}

TEST(TransformProduct, LargeFractionsHalveTogether) {
    // 32767/16384 times 3/2 is 98301/32768: halved to 49150/16384, then to 24575/8192.
    Transform f = with(0x10);
    f.m11 = make_ratio(32767, 16384);
    Transform s = with(0x10);
    s.m11 = make_ratio(3, 2);
    EXPECT_EQ(emf::transform_product(f, s, {0, 0}).m11, make_ratio(24575, 8192));
}

TEST(TransformProduct, OffsetsAreBroughtWithinSixteenBits) {
    // 40000 over 1 becomes 20000 over 0, then 20000 over 1.
    Transform f = with(0x0C);
    f.offset_x = 40000;
    f.offset_y = 7;
    Transform c = emf::transform_product(f, with(0x10), {3, 4});
    EXPECT_EQ(c.offset_x, 20000);
    EXPECT_EQ(c.offset_y, 7);
    EXPECT_EQ(c.origin_x, 3);
    EXPECT_EQ(c.origin_y, 4);
    // The product comes back with no flags set, although both operands had some.
    EXPECT_EQ(c.flags, 0u);
    EXPECT_EQ(c.last, 0u);
}

TEST(TransformProduct, ScaledOffsetTruncatesTowardZero) {
    // -7 * 3/2 = -21/2, -10 as an offset; -9 * -1 = 9.
    Transform f = with(0x0C);
    f.offset_x = -7;
    f.offset_y = -9;
    Transform s = with(0x30);
    s.m11 = make_ratio(3, 2);
    s.m22 = make_ratio(-1, 1);
    Transform c = emf::transform_product(f, s, {0, 0});
    EXPECT_EQ(c.offset_x, -10);
    EXPECT_EQ(c.offset_y, 9);
    // The flags of f leave out its scales, so the result takes those of s unchanged.
    EXPECT_EQ(c.m11, make_ratio(3, 2));
    EXPECT_EQ(c.m22, make_ratio(-1, 1));
    EXPECT_EQ(c.m21, make_ratio(0, 1));
}

TEST(TransformProduct, HostileValuesWrapWithoutFaults) {
    // Denominators -1 and 0 and offsets of INT_MIN, as a restored save area may hold.
    Transform f = with(0x0C);
    f.offset_x = INT_MIN;
    f.offset_y = INT_MIN;
    Transform s = with(0x30);
    // 0x0001FFFF is 1 over -1 and 0x00050000 is 5 over 0. The sign moves to the numerator and the
    // zero becomes 1, giving -1/1 and 5/1.
    s.m11 = 0x0001FFFF;
    s.m22 = 0x00050000;
    Transform c = emf::transform_product(f, s, {0, 0});
    // Negating INT_MIN wraps back to INT_MIN, and five times INT_MIN wraps to it as well. Both
    // offsets are then halved down to -16384.
    EXPECT_EQ(c.offset_x, -16384);
    EXPECT_EQ(c.offset_y, -16384);
    EXPECT_EQ(c.m11, make_ratio(-1, 1));
    EXPECT_EQ(c.m22, make_ratio(5, 1));
}

}  // namespace
}  // namespace emftest
