/*
 * Checks how a TextBuilder turns the calls for a text record into a TextOp: where characters,
 * baseline and background box sit, how the device map changes size, spacing and angle, and which
 * input gives no run. The tests feed the builder through run_of and compare the op it returns,
 * with a TextContext carrying the map, the known position and the colours. A builder remembers the
 * last alignment and where the last run ended, so where a test makes several runs on one builder,
 * their order is part of the test.
 */
#include <gtest/gtest.h>

#include <hb.h>

#include "render/text/fonts.h"
#include "tests/render_text/text_calls.h"

namespace emfrender::text {
namespace {

using testing::Record;
using testing::run_of;
using testing::units_of;

struct AlignCase {
    const char* name;
    uint32_t align;
    // The run is 10 + 20 = 30 wide. Alignment 24 starts it at 100, 26 ends it there and so starts
    // it at 70, and 30 centres it, starting at 100 - 15 = 85. The second character is 10 further
    // on in each case.
    std::vector<double> want_x;
};

// Reference point (100, 50), spacing values 10 and 20.
const AlignCase kAlignWithSpacing[] = {
    {"left", 24, {100, 110}},
    {"right", 26, {70, 80}},
    {"centre", 30, {85, 95}},
};

class AlignWithSpacing : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignWithSpacing, CharactersSitAtTheSpacingValues) {
    TextBuilder b(make_font_cache());
    auto op = run_of(b, {.x = 100, .y = 50, .align = GetParam().align, .units = units_of("AB"), .dx = {10, 20}});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->x, GetParam().want_x);
    // Set when the positions come from the record's spacing values; the next test expects it to be
    // false when the font's own advances place the characters.
    EXPECT_TRUE(op->explicit_x);
    // The last spacing value counts towards the width although no character follows it; right and
    // centre alignment depend on that.
    EXPECT_DOUBLE_EQ(op->width, 30);
    EXPECT_DOUBLE_EQ(op->baseline_y, 50);
}

// The case name becomes the last part of the test's name, so it has to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Text, AlignWithSpacing, ::testing::ValuesIn(kAlignWithSpacing),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Align, WithoutSpacingTheFontsAdvancesPlaceTheRun) {
    TextBuilder b(make_font_cache());
    auto left = run_of(b, {.x = 100, .y = 50, .align = 24, .units = units_of("Wide text")});
    auto right = run_of(b, {.x = 100, .y = 50, .align = 26, .units = units_of("Wide text")});
    auto centre = run_of(b, {.x = 100, .y = 50, .align = 30, .units = units_of("Wide text")});
    ASSERT_TRUE(left && right && centre);
    EXPECT_FALSE(left->explicit_x);
    // Liberation Sans at 20 units: "Wide text" is about 4.2 em wide.
    EXPECT_GT(left->width, 60);
    EXPECT_LT(left->width, 110);
    EXPECT_DOUBLE_EQ(left->x.front(), 100);
    // Right alignment puts the end of the run on the reference point and centring puts its middle
    // there. The width comes from font advances here, so the sums are compared with a small
    // tolerance.
    EXPECT_NEAR(right->x.front() + right->width, 100, 1e-9);
    EXPECT_NEAR(centre->x.front() + centre->width / 2, 100, 1e-9);
    EXPECT_EQ(left->anchor, 0);
    EXPECT_EQ(centre->anchor, 1);
    EXPECT_EQ(right->anchor, 2);
    // Starts at 1 because each position is compared with the one before it; two equal positions
    // would mean that an advance was lost.
    for (size_t i = 1; i < left->x.size(); ++i) EXPECT_GT(left->x[i], left->x[i - 1]);
}

TEST(Align, VerticalFlagsMoveTheBaseline) {
    TextBuilder b(make_font_cache());
    auto top = run_of(b, {.x = 0, .y = 50, .align = 0, .units = units_of("x")});
    auto bottom = run_of(b, {.x = 0, .y = 50, .align = 8, .units = units_of("x")});
    auto base = run_of(b, {.x = 0, .y = 50, .align = 24, .units = units_of("x")});
    ASSERT_TRUE(top && bottom && base);
    EXPECT_DOUBLE_EQ(base->baseline_y, 50);
    // With alignment 0 the reference point is the top of the cell. Device y grows downwards, so
    // the baseline lies one ascent below it; with alignment 8 the point is the bottom and the
    // baseline lies one descent above it.
    EXPECT_DOUBLE_EQ(top->baseline_y, 50 + top->ascent);
    EXPECT_DOUBLE_EQ(bottom->baseline_y, 50 - bottom->descent);
    // Liberation Sans: winAscent + winDescent is 1.117 em; the height is the em.
    EXPECT_DOUBLE_EQ(top->size, 20);
    EXPECT_NEAR((top->ascent + top->descent) / top->size, 2288.0 / 2048, 1e-9);
}

TEST(Align, TopAndBottomUseTheStandInsLineAscentAndDescent) {
    // Carlito's horizontal header gives 0.75 em above the baseline and 0.25 em below, where its
    // OS/2 window metrics give 0.95 and 0.27: the references place top-aligned text by the former.
    TextBuilder b(make_font_cache());
    auto top = run_of(b, {.x = 0, .y = 50, .align = 0, .face = "Calibri", .height = 40, .units = units_of("x")});
    auto bottom = run_of(b, {.x = 0, .y = 50, .align = 8, .face = "Calibri", .height = 40, .units = units_of("x")});
    ASSERT_TRUE(top && bottom);
    // Stops the test if another face was chosen, since the distances below hold for this face
    // alone.
    ASSERT_EQ(top->family, "Carlito");
    EXPECT_DOUBLE_EQ(top->size, 40);
    // At 40 units per em, 0.75 em is 30 down from the top and 0.25 em is 10 up from the bottom.
    EXPECT_DOUBLE_EQ(top->baseline_y, 50 + 30);
    EXPECT_DOUBLE_EQ(bottom->baseline_y, 50 - 10);
}

TEST(Layout, TransformMapsPositionsHeightAndSpacing) {
    TextBuilder b(make_font_cache());
    TextContext ctx;
    // A y-up logical space at half scale, shifted: MM_LOMETRIC-like.
    ctx.to_device = {0.5, 0, 0, -0.5, 10, 200};
    auto op = run_of(b, {.x = 100, .y = 100, .align = 24, .height = 40, .units = units_of("AB"), .dx = {20, 20}}, ctx);
    ASSERT_TRUE(op);
    // The map gives x = 0.5 * 100 + 10 = 60 and y = -0.5 * 100 + 200 = 150. The height of 40 and
    // the spacing of 20 are halved as well, but not shifted.
    EXPECT_DOUBLE_EQ(op->origin_x, 60);
    EXPECT_DOUBLE_EQ(op->origin_y, 150);
    EXPECT_DOUBLE_EQ(op->size, 20);
    EXPECT_EQ(op->x, (std::vector<double>{60, 70}));
    // Flipping the y axis alone must not turn a run that has no rotation.
    EXPECT_EQ(op->angle, 0);
}

TEST(Layout, RotatedRunTurnsAboutItsReferencePointWithTheLastAlignment) {
    TextBuilder b(make_font_cache());
    // This run is made only for its alignment: run_of sends no alignment for a rotated run, so the
    // next one has to take the 0 left behind here.
    ASSERT_TRUE(run_of(b, {.align = 0, .units = units_of("a")}));
    auto op = run_of(b, {.x = 30, .y = 40, .minus_orientation = -900, .units = units_of("Up"), .dx = {10, 10}});
    ASSERT_TRUE(op);
    // The record holds the negated angle in tenths of a degree, so -900 becomes 90.
    EXPECT_DOUBLE_EQ(op->angle, 90);
    EXPECT_DOUBLE_EQ(op->origin_x, 30);
    EXPECT_DOUBLE_EQ(op->origin_y, 40);
    EXPECT_DOUBLE_EQ(op->baseline_y, 40 + op->ascent);
    auto down = run_of(b, {.x = 30, .y = 40, .minus_orientation = -2700, .units = units_of("D")});
    ASSERT_TRUE(down);
    EXPECT_DOUBLE_EQ(down->angle, 270);
}

struct TurnCase {
    const char* name;
    Affine map;
    int32_t minus_orientation;
    double want_angle;
    // Distance between the two characters along the baseline, from a spacing of 10. The turned
    // page doubles it to 20; in the last case the text runs vertically, where the map scales by 3,
    // so it becomes 30.
    double want_dx;
};

// The font's escapement is counter-clockwise on a y-down page; a map that flips one axis
// mirrors it (a y-up chart's 270-degree axis title reads upwards), a turning map adds its turn.
const TurnCase kTurns[] = {
    {"plain", {1, 0, 0, 1, 0, 0}, -2700, 270, 10},
    {"y_up", {1, 0, 0, -1, 0, 100}, -2700, 90, 10},
    {"y_up_90", {1, 0, 0, -1, 0, 100}, -900, 270, 10},
    {"x_mirrored", {-1, 0, 0, 1, 100, 0}, -300, 150, 10},
    {"turned_page", {0, -2, 2, 0, 0, 0}, -300, 120, 20},
    {"anisotropic_up", {1, 0, 0, -3, 0, 0}, -900, 270, 30},
};

class Turns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turns, EscapementGoesThroughTheMap) {
    TextBuilder b(make_font_cache());
    TextContext ctx;
    ctx.to_device = GetParam().map;
    auto op = run_of(b, {.minus_orientation = GetParam().minus_orientation, .units = units_of("ab"), .dx = {10, 10}}, ctx);
    ASSERT_TRUE(op);
    EXPECT_NEAR(op->angle, GetParam().want_angle, 1e-6);
    // Has to stop the test on a mismatch, because the next line indexes both positions.
    ASSERT_EQ(op->x.size(), 2u);
    EXPECT_NEAR(op->x[1] - op->x[0], GetParam().want_dx, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Layout, Turns, ::testing::ValuesIn(kTurns), [](const auto& i) { return std::string(i.param.name); });

TEST(Layout, UpdateCurrentPositionContinuesAfterTheLastRun) {
    TextBuilder b(make_font_cache());
    // Alignment 25 is the baseline value 24 plus the update bit 1. The run starts at 10 and
    // advances 5 + 6, so the position after it is 21.
    auto first = run_of(b, {.x = 10, .y = 20, .align = 25, .units = units_of("ab"), .dx = {5, 6}});
    auto second = run_of(b, {.x = 10, .y = 20, .align = 25, .units = units_of("c"), .dx = {7}});
    // A reference point other than the last one starts afresh at 90 and does not continue the
    // earlier runs.
    auto elsewhere = run_of(b, {.x = 90, .y = 20, .align = 25, .units = units_of("d"), .dx = {7}});
    ASSERT_TRUE(first && second && elsewhere);
    EXPECT_EQ(second->x, std::vector<double>{21});
    EXPECT_EQ(elsewhere->x, std::vector<double>{90});
}

TEST(Layout, UpdateCurrentPositionRunsStartAtTheKnownPosition) {
    // The filter sends the record's point plus the position: (60, 80) for a run written at the
    // position (30, 40); the run starts at the position, and the next one after it.
    TextBuilder b(make_font_cache());
    TextContext ctx;
    ctx.has_position = true;
    ctx.position = {30, 40};
    auto first = run_of(b, {.x = 60, .y = 80, .align = 25, .units = units_of("ab"), .dx = {5, 6}}, ctx);
    auto next = run_of(b, {.x = 60, .y = 80, .align = 25, .units = units_of("c"), .dx = {7}}, ctx);
    // Without the update bit the record's point is taken as it stands, even though a position is
    // known.
    auto fixed = run_of(b, {.x = 60, .y = 80, .align = 24, .units = units_of("d"), .dx = {7}}, ctx);
    ASSERT_TRUE(first && next && fixed);
    EXPECT_EQ(first->x, (std::vector<double>{30, 35}));
    EXPECT_DOUBLE_EQ(first->baseline_y, 40);
    EXPECT_EQ(next->x, std::vector<double>{41});
    EXPECT_EQ(fixed->x, std::vector<double>{60});
    EXPECT_DOUBLE_EQ(fixed->baseline_y, 80);
}

TEST(Layout, OpaqueModeBoxesTheCell) {
    TextBuilder b(make_font_cache());
    TextContext ctx;
    ctx.opaque = true;
    ctx.background = {0, 0, 255, 255};
    ctx.text_colour = {255, 0, 0, 255};
    auto op = run_of(b, {.x = 5, .y = 50, .align = 24, .units = units_of("ab"), .dx = {8, 8}}, ctx);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->box_colour, (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(op->colour, (Rgba{255, 0, 0, 255}));
    // The box covers the whole cell: 8 + 8 = 16 wide from the reference point, and from one ascent
    // above the baseline to one descent below it.
    EXPECT_DOUBLE_EQ(op->box_x, 5);
    EXPECT_DOUBLE_EQ(op->box_w, 16);
    EXPECT_DOUBLE_EQ(op->box_y, 50 - op->ascent);
    EXPECT_DOUBLE_EQ(op->box_h, op->ascent + op->descent);
    auto plain = run_of(b, {.units = units_of("ab")});
    ASSERT_TRUE(plain);
    // A width of zero is how an op without a background box looks; the default context is not
    // opaque.
    EXPECT_EQ(plain->box_w, 0);
}

TEST(Layout, FontSwitchesAndFaceReachTheRun) {
    TextBuilder b(make_font_cache());
    auto op = run_of(b, {.face = "Times New Roman", .family = 2, .bold = true, .italic = true, .underline = true,
                         .strike = true, .units = units_of("x")});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->weight, 700);
    EXPECT_TRUE(op->italic && op->underline && op->strike);
    EXPECT_EQ(op->family, "Liberation Serif");
    // The requested face comes first, then the font that stands in for it, then the generic
    // family.
    EXPECT_EQ(op->css_family, "'Times New Roman', 'Liberation Serif', serif");
    // The same builder is used again, so this also shows that bold and the other switches do not
    // carry over into the next run.
    auto plain = run_of(b, {.units = units_of("x")});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->weight, 400);
    EXPECT_FALSE(plain->italic || plain->underline || plain->strike);
}

TEST(Layout, EmptyRunsAndStrayItemsMakeNothing) {
    TextBuilder b(make_font_cache());
    EXPECT_FALSE(run_of(b, {.units = {}}));
    TextOp op;
    std::vector<Warning> w;
    // An end of run with no run open gives nothing.
    EXPECT_FALSE(b.on_item(0x401, nullptr, 0, {}, op, w));
    // A size of 16 is announced with no payload behind it, so the pointer has to be checked as
    // well as the size.
    EXPECT_FALSE(b.on_item(0x312, nullptr, 16, {}, op, w));
    uint8_t short_payload[4] = {};
    EXPECT_FALSE(b.on_item(0x324, short_payload, 4, {}, op, w));
    EXPECT_FALSE(b.on_item(0x305, short_payload, 4, {}, op, w));
    // A character outside a run must be dropped; otherwise the end that follows would turn it into
    // a run.
    b.on_char('x');
    EXPECT_FALSE(b.on_item(0x401, nullptr, 0, {}, op, w));
    TextContext flat;
    // A map of zeros shrinks the text to a point, so there is nothing to draw.
    flat.to_device = {0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(run_of(b, {.units = units_of("x")}, flat));
}

TEST(Layout, GlyphIndicesAreDrawnAsTheGlyphsOfTheFace) {
    auto cache = make_font_cache();
    FontRequest q;
    // The same face as a Record has by default, so the glyph indices looked up here belong to the
    // font the builder will use.
    q.face8 = "Arial";
    const ResolvedFont& font = cache->resolve(q);
    hb_font_t* shaper = cache->shaper(font.file, font.index);
    ASSERT_NE(shaper, nullptr);
    std::vector<uint16_t> ids;
    for (char32_t c : {U'H', U'i', U'\u00E9'}) {
        hb_codepoint_t g = 0;
        ASSERT_TRUE(hb_font_get_nominal_glyph(shaper, c, &g));
        ids.push_back(uint16_t(g));
    }
    // A glyph index no character maps to (beyond the face's glyphs).
    ids.push_back(0xFFFF);
    TextBuilder b(cache);
    TextContext ctx;
    ctx.glyph_indices = true;
    auto op = run_of(b, {.units = ids, .dx = {10, 10, 10, 10}}, ctx);
    ASSERT_TRUE(op);
    // The builder turns the indices back into characters; the one that no character maps to
    // becomes U+FFFD, so the count still matches the spacing values.
    EXPECT_EQ(op->chars, U"Hi\u00E9\uFFFD");
    // The same values as characters are other characters.
    auto plain = run_of(b, {.units = ids, .dx = {10, 10, 10, 10}});
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->chars, op->chars);
}

}  // namespace
}  // namespace emfrender::text
