// An SVG that every viewer draws alike: headless Chromium and rsvg-convert (which has neither
// web fonts nor vector-effect) show text in fonts no viewer has (Wingdings, Symbol) where the
// PNG writer draws it, and hairlines one pixel wide in a picture drawn larger than its units.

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
using emftest::browser::Screenshot;

bool dark(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

// Creates a font under the handle and selects it at once, so the text records that follow use it.
// The charset is the fourth of the eight byte fields. The face is padded to 32 UTF-16 units: the 9
// of "Wingdings" are followed by 46 zero bytes. A face longer than 32 units would wrap the
// unsigned subtraction.
void select_font(EmfBuilder& b, uint32_t handle, std::u16string_view face, uint8_t charset) {
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(handle);
    b.i32(-200).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(charset).u8(0).u8(0).u8(0).u8(0);
    b.utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(handle);
}

// The string offset 76 is the size of the record's fixed part, counted from the record's start, so
// the characters must follow directly. The spacing offset is 0, as no spacing array is written.
void text(EmfBuilder& b, int32_t x, int32_t y, std::u16string_view s) {
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, -1, -1).u32(1).f32(1).f32(1);
    b.pt32(x, y).u32(uint32_t(s.size())).u32(76).u32(0).rect(0, 0, -1, -1).u32(0);
    b.utf16(s).align4();
}

// One picture and its test: header and records make the metafile, and check judges each drawing of
// it.
struct Case {
    const char* name;
    emftest::HeaderOptions header;
    std::function<void(EmfBuilder&)> records;
    // Checked on each viewer's picture, given the PNG writer's.
    std::function<void(const Screenshot& viewer, const Screenshot& png, const char* who)> check;
};

emftest::HeaderOptions small_frame() {
    // 200 by 200 device units, drawn at 800 pixels: four pixels a unit.
    emftest::HeaderOptions h;
    // The frame is in hundredths of a millimetre: 2000 is 20 mm, and 1000 device units over 100 mm
    // make 10 a millimetre, hence 200 units.
    h.frame = {0, 0, 2000, 2000};
    h.device = {1000, 1000};
    h.millimetres = {100, 100};
    h.bounds = {0, 0, 199, 199};
    return h;
}

const Case kCases[] = {
    {"symbol_fonts_drawn_where_the_png_draws_them",
     {},
     [](EmfBuilder& b) {
         b.record(EMR_SETTEXTALIGN).u32(24);
         select_font(b, 1, u"Wingdings", 2);
         text(b, 100, 300, u"JlnQ");
         select_font(b, 2, u"Symbol", 2);
         text(b, 100, 700, u"abgW");
     },
     [](const Screenshot& s, const Screenshot& png, const char* who) {
         // The baselines at 300 and 700 put each font in its own band of 400 rows, so one font
         // cannot make up for the other.
         for (int top : {0, 400}) {
             int ink = 0, png_ink = 0, apart = 0;
             for (int y = top; y < top + 400; ++y)
                 for (int x = 0; x < 800; ++x) {
                     // Counting the pixels that differ catches glyphs of the right weight in the
                     // wrong place or shape, which the ink totals alone would pass.
                     const bool a = dark(s.at(x, y)), b = dark(png.at(x, y));
                     ink += a, png_ink += b, apart += a != b;
                 }
             ASSERT_GT(png_ink, 1000) << who << ": the PNG draws no glyphs in rows " << top;
             // With 8000 dark pixels in the PNG, a viewer may have 6400 to 9600, and fewer than
             // 2000 may differ.
             EXPECT_NEAR(ink, png_ink, png_ink / 5) << who << ": rows from " << top;
             EXPECT_LT(apart, png_ink / 4) << who << ": rows from " << top;
         }
     }},
    {"hairlines_stay_one_pixel_wide",
     small_frame(),
     [](EmfBuilder& b) {
         b.record(EMR_SELECTOBJECT).u32(0x80000005);
         // At four pixels a unit the box spans 80 to 720 and the line across lies near row 400, so
         // the columns sampled below each cross three lines.
         b.record(EMR_RECTANGLE).rect(20, 20, 180, 180);
         b.record(EMR_MOVETOEX).pt32(20, 100);
         b.record(EMR_LINETO).pt32(180, 100);
     },
     [](const Screenshot& s, const Screenshot&, const char* who) {
         for (int x : {200, 400, 600}) {
             int rows = 0;
             for (int y = 0; y < s.height; ++y) rows += dark(s.at(x, y));
             // The box's top and bottom and the line across.
             EXPECT_GE(rows, 3) << who << " at x " << x;
             // Three lines of one pixel give 3 rows, or 6 when each straddles two; a pen scaled
             // with the picture would give about 12.
             EXPECT_LE(rows, 6) << who << ": " << rows << " dark rows at x " << x;
         }
     }},
};

class Viewers : public ::testing::TestWithParam<Case> {};

TEST_P(Viewers, ChromiumAndRsvgDrawWhatThePngDraws) {
    const std::string chromium = emftest::browser::find_chromium(), rsvg = emftest::browser::find_rsvg();
    if (chromium.empty() && rsvg.empty()) GTEST_SKIP() << "neither Chromium nor rsvg-convert is installed";
    EmfBuilder b(GetParam().header);
    GetParam().records(b);
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    const std::string svg = emfrender::write_svg(scene);
    // Every picture is made 800 by 800 because the checks index fixed rows and columns, and
    // Screenshot::at does not check its range.
    const Screenshot png = emftest::browser::rasterised(scene, 800, 800);
    // The PNG is first checked against itself, so a bad reference is reported as "png" before a
    // viewer is blamed.
    GetParam().check(png, png, "png");
    std::string error;
    if (!chromium.empty()) {
        Screenshot shot;
        ASSERT_TRUE(emftest::browser::screenshot_svg(chromium, svg, 800, 800, shot, error)) << error;
        GetParam().check(shot, png, "chromium");
    }
    if (!rsvg.empty()) {
        Screenshot shot;
        ASSERT_TRUE(emftest::browser::rsvg_svg(rsvg, svg, 800, 800, shot, error)) << error;
        GetParam().check(shot, png, "rsvg-convert");
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Svg, Viewers, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
