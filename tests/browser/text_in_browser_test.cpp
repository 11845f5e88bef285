/*
 * Writes three text runs in different colours into one SVG, has Chromium draw it and looks for
 * each colour's ink in the screenshot. run_of lays the runs out, write_svg adds them to a white
 * page, and ink() reduces the pixels of one colour to a Box that is held against the run's own
 * baseline, width and positions. Colour alone tells the runs apart, so their colours must differ
 * by more than ink()'s tolerance.
 */
#include <gtest/gtest.h>

#include "tests/browser/support/browser.h"
#include "tests/render_text/text_calls.h"

namespace emfrender::text {
namespace {

using emftest::browser::Screenshot;
using testing::Record;
using testing::run_of;
using testing::units_of;

// Starts inside out, so the first pixel found sets all four edges; with a count of 0 the edges
// mean nothing.
struct Box {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Pixels whose colour is near (r, g, b), within x0..x1 (all columns when x1 < x0).
Box ink(const Screenshot& s, int r, int g, int b, int x0 = 0, int x1 = -1) {
    Box box;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (x1 >= x0 && (x < x0 || x > x1)) continue;
            const uint8_t* p = s.at(x, y);
            // For red 220, 0, 0 this takes red from 160 up and green and blue up to 60, so an edge
            // pixel half blended with white (about 237, 127, 127) is left out.
            if (std::abs(p[0] - r) > 60 || std::abs(p[1] - g) > 60 || std::abs(p[2] - b) > 60) continue;
            ++box.count;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

TEST(Browser, TextInkLiesWhereTheRunsBelongWithTheirColours) {
    std::string chromium = emftest::browser::find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    TextBuilder b(make_font_cache());
    TextContext red, blue, green;
    red.text_colour = {220, 0, 0, 255};
    blue.text_colour = {0, 0, 220, 255};
    green.text_colour = {0, 160, 0, 255};
    auto hello = run_of(b, {.x = 20, .y = 20, .align = 0, .height = 40, .units = units_of("HELLO")}, red);
    auto spaced = run_of(b, {.x = 20, .y = 180, .align = 24, .height = 30, .units = units_of("III"), .dx = {60, 60, 60}},
                         green);
    auto turned = run_of(b, {.x = 360, .y = 190, .minus_orientation = -900, .height = 30, .units = units_of("HHHHH")},
                         blue);
    ASSERT_TRUE(hello && spaced && turned);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\" viewBox=\"0 0 400 200\">"
                      "<rect width=\"400\" height=\"200\" fill=\"#fff\"/>";
    for (const TextOp* op : {&*hello, &*spaced, &*turned}) write_svg(svg, *op, "");
    svg += "</svg>";
    Screenshot shot;
    std::string error;
    ASSERT_TRUE(emftest::browser::screenshot_svg(chromium, svg, 400, 200, shot, error)) << error;
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 200);

    Box r = ink(shot, 220, 0, 0);
    // Must come before the edge checks: an empty Box, with left at 1 << 30 and right at -1, would
    // pass some of them.
    ASSERT_GT(r.count, 200);
    EXPECT_GE(r.left, 20 - 1);
    EXPECT_LE(r.right, 20 + hello->width + 2);
    // For a width of 100 the last ink must lie beyond column 105, which fails text drawn too
    // narrow.
    EXPECT_GT(r.right, 20 + hello->width * 0.85);
    EXPECT_GE(r.top, hello->baseline_y - hello->ascent - 1);
    EXPECT_LE(r.bottom, hello->baseline_y + 1);

    // Each I at its own spacing position, nothing between them.
    for (double x : spaced->x) {
        Box i = ink(shot, 0, 160, 0, int(x) - 2, int(x) + 12);
        EXPECT_GT(i.count, 20) << "no I at " << x;
        EXPECT_LE(i.bottom, spaced->baseline_y + 1);
    }
    // With positions 20 and 80 this searches columns 35 to 75.
    EXPECT_EQ(ink(shot, 0, 160, 0, int(spaced->x[0]) + 15, int(spaced->x[1]) - 5).count, 0);

    // A run turned a quarter counter-clockwise climbs from its reference point, its glyphs to
    // the left of the baseline.
    Box t = ink(shot, 0, 0, 220);
    ASSERT_GT(t.count, 200);
    EXPECT_LE(t.bottom, 191);
    // After the quarter turn the run's width is measured down the rows.
    EXPECT_NEAR(t.bottom - t.top, turned->width, turned->size * 0.3);
    EXPECT_LE(t.right, 361);
    EXPECT_GE(t.left, 360 - turned->ascent - 1);
}

::testing::Environment* const kFonts = ::testing::AddGlobalTestEnvironment(new testing::FontEnvironment);

}  // namespace
}  // namespace emfrender::text
