// Drawings without text whose SVG form leans on browser features, shown by headless Chromium
// beside the PNG writer's picture: a hairline under a shrinking mapping keeps one pixel, a box's
// hairline outline lies inside the box (thin boxes keep their size when scaled down), a hatch keeps its pixel lines, and the raster
// operations drawn as blend modes mix with what lies below as the PNG mixes them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/render.h"
#include "support.h"
#include "tests/browser/support/browser.h"
#include "tests/browser/support/rasterised.h"

namespace {

using emftest::EmfBuilder;
using emftest::browser::rasterised;
using emftest::browser::Screenshot;

constexpr uint32_t kBlue = 0x00DC0000, kRed = 0x000000DC, kYellow = 0x0000FFFF;

void brush(EmfBuilder& b, uint32_t handle, uint32_t colour) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colour).u32(0);
    b.record(EMR_SELECTOBJECT).u32(handle);
}
void null_pen(EmfBuilder& b) { b.record(EMR_SELECTOBJECT).u32(0x80000008); }

bool near(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 40 && std::abs(p[1] - g) <= 40 && std::abs(p[2] - b) <= 40;
}
bool dark(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

// The dark rows of one column.
int dark_rows(const Screenshot& s, int x) {
    int n = 0;
    for (int y = 0; y < s.height; ++y) n += dark(s.at(x, y));
    return n;
}

struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    // Checked on the browser's picture and on the PNG writer's alike.
    std::function<void(const Screenshot&, const char* who)> check;
};

const Case kCases[] = {
    {"hairline_under_a_shrinking_mapping",
     [](EmfBuilder& b) {
         b.record(EMR_SETMAPMODE).u32(8);
         b.record(EMR_SETWINDOWEXTEX).i32(10000).i32(10000);
         b.record(EMR_SETVIEWPORTEXTEX).i32(1000).i32(1000);
         b.record(EMR_CREATEPEN).u32(1).u32(0).i32(0).i32(0).u32(0);
         b.record(EMR_SELECTOBJECT).u32(1);
         b.record(EMR_MOVETOEX).pt32(1000, 5000);
         b.record(EMR_LINETO).pt32(9000, 5000);
     },
     [](const Screenshot& s, const char* who) {
         for (int x : {200, 400, 600}) {
             int rows = dark_rows(s, x);
             EXPECT_GE(rows, 1) << who << ": the hairline is lost at x " << x;
             EXPECT_LE(rows, 2) << who << ": the hairline is " << rows << " pixels thick at x " << x;
         }
         EXPECT_EQ(dark_rows(s, 50), 0) << who;
     }},
    {"hairline_outline_of_a_box_lies_inside_it",
     [](EmfBuilder& b) {
         brush(b, 1, kYellow);
         b.record(EMR_RECTANGLE).rect(100, 100, 500, 500);
     },
     [](const Screenshot& s, const char* who) {
         // The box covers pixels 80 to 399 (0.8 pixels a unit); its outline is their rim.
         for (int at : {80, 399}) {
             EXPECT_TRUE(dark(s.at(at, 240))) << who << ": no outline at column " << at;
             EXPECT_TRUE(dark(s.at(240, at))) << who << ": no outline at row " << at;
         }
         for (int out : {79, 400}) {
             EXPECT_FALSE(dark(s.at(out, 240))) << who << ": outline outside the box at column " << out;
             EXPECT_FALSE(dark(s.at(240, out))) << who << ": outline outside the box at row " << out;
         }
         EXPECT_TRUE(near(s.at(240, 240), 255, 255, 0)) << who;
     }},
    {"thin_boxes_keep_their_size_when_scaled_down",
     [](EmfBuilder& b) {
         // Ten logical units to a device unit, 0.8 pixels to a device unit: a box 25 units
         // tall is 2 pixels tall, and its hairline outline lies inside it.
         b.record(EMR_SETMAPMODE).u32(8);
         b.record(EMR_SETWINDOWEXTEX).i32(10000).i32(10000);
         b.record(EMR_SETVIEWPORTEXTEX).i32(1000).i32(1000);
         brush(b, 1, 0);
         b.record(EMR_RECTANGLE).rect(1000, 5000, 9000, 5025);
         brush(b, 2, kYellow);
         b.record(EMR_RECTANGLE).rect(1000, 6000, 9000, 6025);
         b.record(EMR_RECTANGLE).rect(1000, 7000, 9000, 8000);
     },
     [](const Screenshot& s, const char* who) {
         auto light = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200; };
         for (int x : {200, 600}) {
             // The black rule, a yellow rule with a black outline, and a yellow box's rim.
             for (int top : {400, 480}) {
                 EXPECT_TRUE(light(s.at(x, top - 1)) && light(s.at(x, top + 2))) << who << ": rule at " << top << " widened";
                 EXPECT_TRUE(dark(s.at(x, top)) && dark(s.at(x, top + 1))) << who << ": rule at " << top;
             }
             EXPECT_TRUE(light(s.at(x, 559)) && light(s.at(x, 640))) << who << ": outline outside the box";
             EXPECT_TRUE(dark(s.at(x, 560)) && dark(s.at(x, 639))) << who << ": no outline";
             EXPECT_TRUE(near(s.at(x, 600), 255, 255, 0)) << who;
         }
     }},
    {"cross_hatch_has_its_eight_pixel_lines",
     [](EmfBuilder& b) {
         null_pen(b);
         b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(2).u32(kRed).u32(4);
         b.record(EMR_SELECTOBJECT).u32(1);
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Screenshot& s, const char* who) {
         // One line of each direction every 8 pixels: 15 of 64 pixels red.
         int red = 0, all = 0;
         for (int y = 200; y < 600; ++y) {
             for (int x = 200; x < 600; ++x, ++all) red += s.at(x, y)[0] > 150 && s.at(x, y)[1] < 150;
         }
         EXPECT_NEAR(double(red) / all, 15.0 / 64, 0.06) << who;
         int reds_in_row = 0;
         for (int x = 200; x < 600; ++x) reds_in_row += s.at(x, 300)[0] > 150 && s.at(x, 300)[1] < 150;
         EXPECT_TRUE(reds_in_row == 400 || (reds_in_row > 35 && reds_in_row < 65)) << who << ": " << reds_in_row;
     }},
    {"mask_and_xor_pens_mix_with_the_backdrop",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kBlue);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 500);
         b.record(EMR_SETROP2).u32(9);
         brush(b, 2, kYellow);
         b.record(EMR_RECTANGLE).rect(0, 0, 500, 1000);
         b.record(EMR_SETROP2).u32(7);
         brush(b, 3, kRed);
         b.record(EMR_RECTANGLE).rect(500, 0, 1000, 1000);
     },
     [](const Screenshot& s, const char* who) {
         // Mask: blue and yellow leave black, yellow on white stays yellow.
         EXPECT_TRUE(near(s.at(200, 200), 0, 0, 0)) << who;
         EXPECT_TRUE(near(s.at(200, 600), 255, 255, 0)) << who;
         // Exclusive or: red over blue makes magenta, over white cyan.
         EXPECT_TRUE(near(s.at(600, 200), 220, 0, 220)) << who;
         EXPECT_TRUE(near(s.at(600, 600), 35, 255, 255)) << who;
     }},
};

class BrowserShapes : public ::testing::TestWithParam<Case> {};

TEST_P(BrowserShapes, BrowserAndPngShowTheSamePicture) {
    if (emftest::browser::find_chromium().empty())
        GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    EmfBuilder b;
    GetParam().records(b);
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    int w = 0, h = 0;
    emfrender::png_size(scene, 0, 0, 0, w, h);
    ASSERT_EQ(w, 800);
    Screenshot shot;
    std::string error;
    ASSERT_TRUE(emftest::browser::screenshot_svg(emftest::browser::find_chromium(), emfrender::write_svg(scene), w, h,
                                                 shot, error))
        << error;
    ASSERT_EQ(shot.width, w);
    GetParam().check(shot, "browser");
    GetParam().check(rasterised(scene, w, h), "png");
}

INSTANTIATE_TEST_SUITE_P(Shapes, BrowserShapes, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
