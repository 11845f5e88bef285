// Whole pictures with text, converted by the renderer and shown by headless Chromium: a
// picture made with the record builder and a few corpus files, checked where the meaning of
// their text is plain (each run's ink in its box and colour, a turned run along its line), and
// the browser's picture of the SVG checked against the PNG writer's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// Which pixels count as a colour's ink (anti-aliased edges included).
using InkTest = std::function<bool(const uint8_t* rgb)>;

bool near(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 70 && std::abs(p[1] - g) <= 70 && std::abs(p[2] - b) <= 70;
}
bool dark(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
bool bluish(const uint8_t* p) { return p[2] > 140 && p[0] < 120 && p[2] - p[0] > 60; }

// Where ink of one kind lies inside a rectangle of pixels.
struct Ink {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double sum_x = 0;
    double centre_x() const { return count ? sum_x / count : -1; }
};

Ink ink_in(const Screenshot& s, const InkTest& is_ink, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = std::max(0, y0); y < std::min(s.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(s.width, x1); ++x) {
            if (!is_ink(s.at(x, y))) continue;
            ++ink.count;
            ink.sum_x += x;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// A picture converted, its SVG shown by the browser at the PNG writer's default size.
struct Shown {
    emfrender::Scene scene;
    int w = 0, h = 0;
    Screenshot browser;
};

bool show(const std::vector<uint8_t>& emf, Shown& out) {
    emfrender::build_scene(emftest::module(), emf, out.scene);
    emfrender::png_size(out.scene, 0, 0, 0, out.w, out.h);
    std::string error;
    bool ok = emftest::browser::screenshot_svg(emftest::browser::find_chromium(), emfrender::write_svg(out.scene),
                                               out.w, out.h, out.browser, error);
    EXPECT_TRUE(ok) << error;
    return ok && out.browser.width == out.w && out.browser.height == out.h;
}

#define SKIP_WITHOUT_CHROMIUM()                 \
    if (emftest::browser::find_chromium().empty()) \
    GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM"

constexpr uint32_t kRed = 0x000000DC, kGreen = 0x0000A000, kBlue = 0x00DC0000, kMagenta = 0x00C800C8,
                   kBlack = 0, kYellow = 0x0000FFFF;

void select_font(EmfBuilder& b, uint32_t handle, int32_t height, int32_t escapement) {
    std::u16string_view face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(handle);
    b.i32(height).i32(0).i32(escapement).i32(escapement).i32(400);
    b.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x22);
    b.utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(handle);
}

void text(EmfBuilder& b, int32_t x, int32_t y, std::u16string_view s, const std::vector<uint32_t>& dx = {}) {
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, -1, -1).u32(1).f32(1).f32(1);
    b.pt32(x, y).u32(uint32_t(s.size())).u32(76).u32(0).rect(0, 0, -1, -1);
    b.u32(dx.empty() ? 0 : uint32_t(76 + ((s.size() * 2 + 3) & ~size_t(3))));
    b.utf16(s).align4();
    for (uint32_t v : dx) b.u32(v);
}

void colour(EmfBuilder& b, uint32_t rgb) { b.record(EMR_SETTEXTCOLOR).u32(rgb); }
void align(EmfBuilder& b, uint32_t flags) { b.record(EMR_SETTEXTALIGN).u32(flags); }

// The default frame is 1000 x 1000 device units, shown at 800 x 800: 0.8 pixels a unit.
constexpr double kPx = 0.8;

// Left-aligned runs come first: the filter keeps the horizontal alignment when a later one
// names none of its bits.
std::vector<uint8_t> runs_picture() {
    EmfBuilder b;
    select_font(b, 1, -80, 0);
    align(b, 24);
    colour(b, kRed);
    text(b, 100, 150, u"LEFT");
    colour(b, kBlack);
    text(b, 100, 600, u"III", {200, 200, 200});
    b.record(EMR_SETBKMODE).u32(2);
    b.record(EMR_SETBKCOLOR).u32(kYellow);
    colour(b, kBlue);
    text(b, 600, 600, u"BOX");
    b.record(EMR_SETBKMODE).u32(1);
    select_font(b, 2, -80, 900);
    colour(b, kMagenta);
    text(b, 900, 950, u"HHHHH");
    select_font(b, 3, -80, 0);
    align(b, 26);
    colour(b, kGreen);
    text(b, 900, 300, u"RIGHT");
    align(b, 30);
    colour(b, kBlue);
    text(b, 500, 450, u"MID");
    return b.bytes();
}

TEST(BrowserPictures, RunsOfABuiltPictureLieInTheirBoxesWithTheirColours) {
    SKIP_WITHOUT_CHROMIUM();
    Shown s;
    ASSERT_TRUE(show(runs_picture(), s));
    const Screenshot& shot = s.browser;
    ASSERT_EQ(s.w, 800);
    const double em = 80 * kPx;

    auto red = [](const uint8_t* p) { return near(p, 220, 0, 0); };
    Ink left = ink_in(shot, red, 0, 0, 800, 800);
    ASSERT_GT(left.count, 300);
    // Glyphs stand inside their advances by their side bearings.
    EXPECT_GE(left.left, 100 * kPx - 1);
    EXPECT_LE(left.left, 100 * kPx + 0.15 * em);
    EXPECT_LE(left.bottom, 150 * kPx + 1);
    EXPECT_GE(left.top, 150 * kPx - em);

    auto green = [](const uint8_t* p) { return near(p, 0, 160, 0); };
    Ink right = ink_in(shot, green, 0, 0, 800, 800);
    ASSERT_GT(right.count, 300);
    EXPECT_LE(right.right, 900 * kPx + 1);
    EXPECT_GE(right.right, 900 * kPx - 0.15 * em);
    EXPECT_LT(right.left, 900 * kPx - 2 * em);

    auto blue = [](const uint8_t* p) { return near(p, 0, 0, 220); };
    Ink mid = ink_in(shot, blue, 0, 0, 800, 420);
    ASSERT_GT(mid.count, 300);
    EXPECT_NEAR((mid.left + mid.right) / 2.0, 500 * kPx, 3);
    EXPECT_LE(mid.bottom, 450 * kPx + 1);

    // Each I at its spacing value, none between.
    for (int i = 0; i < 3; ++i) {
        int x = int((100 + 200 * i) * kPx);
        Ink one = ink_in(shot, dark, x - 2, 400, x + 14, 500);
        EXPECT_GT(one.count, 50) << "no I at " << x;
        EXPECT_EQ(ink_in(shot, dark, x + 16, 400, x + int(200 * kPx) - 4, 500).count, 0) << "ink after the I at " << x;
    }

    // The opaque run: blue letters on a yellow box that holds them.
    auto yellow = [](const uint8_t* p) { return near(p, 255, 255, 0); };
    Ink box = ink_in(shot, yellow, 400, 400, 800, 560);
    Ink letters = ink_in(shot, blue, 400, 400, 800, 560);
    ASSERT_GT(box.count, 500);
    ASSERT_GT(letters.count, 200);
    EXPECT_NEAR(box.left, 600 * kPx, 2);
    EXPECT_LE(box.left, letters.left);
    EXPECT_GE(box.right, letters.right);
    EXPECT_LE(box.top, letters.top);
    EXPECT_GE(box.bottom, letters.bottom);

    // The font turned a quarter: the run climbs from its reference point, glyphs to its left.
    auto magenta = [](const uint8_t* p) { return near(p, 200, 0, 200); };
    Ink up = ink_in(shot, magenta, 0, 0, 800, 800);
    ASSERT_GT(up.count, 300);
    EXPECT_LE(up.bottom, 950 * kPx + 1);
    EXPECT_GT(up.bottom - up.top, 3 * em);
    EXPECT_LT(up.right - up.left, em);
    EXPECT_LE(up.right, 900 * kPx + 1);
}

TEST(BrowserPictures, TheBrowserAndThePngWriterPutTheSameInkInTheSamePlaces) {
    SKIP_WITHOUT_CHROMIUM();
    Shown s;
    ASSERT_TRUE(show(runs_picture(), s));
    Screenshot png = rasterised(s.scene, s.w, s.h);
    const std::pair<const char*, InkTest> kinds[] = {
        {"red", [](const uint8_t* p) { return near(p, 220, 0, 0); }},
        {"green", [](const uint8_t* p) { return near(p, 0, 160, 0); }},
        {"black", dark},
        {"yellow", [](const uint8_t* p) { return near(p, 255, 255, 0); }},
        {"magenta", [](const uint8_t* p) { return near(p, 200, 0, 200); }},
    };
    for (const auto& [name, test] : kinds) {
        Ink a = ink_in(s.browser, test, 0, 0, s.w, s.h);
        Ink b = ink_in(png, test, 0, 0, s.w, s.h);
        ASSERT_GT(a.count, 50) << name;
        EXPECT_NEAR(a.left, b.left, 2) << name;
        EXPECT_NEAR(a.right, b.right, 2) << name;
        EXPECT_NEAR(a.top, b.top, 2) << name;
        EXPECT_NEAR(a.bottom, b.bottom, 2) << name;
        EXPECT_NEAR(a.count, b.count, 0.25 * b.count) << name;
    }
}

// A plain fact about the text of a corpus picture: ink of one kind in a part of the picture
// (fractions of its width and height).
struct Band {
    const char* what;
    double x0, y0, x1, y1;
    InkTest kind;
    int min_count;
    std::function<void(const Ink&, int w, int h)> check;
};

struct CorpusCase {
    const char* file;
    std::vector<Band> bands;
};

const CorpusCase kCorpus[] = {
    {"test-018",
     {{"the three title lines, centred in the top band, black", 0.2, 0, 0.8, 0.12, dark, 600,
       [](const Ink& i, int w, int h) {
           EXPECT_NEAR(i.centre_x(), w / 2.0, 0.05 * w);
           EXPECT_GT(i.bottom - i.top, 0.04 * h);
       }},
      {"the row labels in the column left of the plot, black", 0, 0.14, 0.175, 0.9, dark, 2500,
       [](const Ink& i, int, int h) { EXPECT_GT(i.bottom - i.top, 0.6 * h); }},
      {"no blue ink among the labels", 0, 0.14, 0.17, 0.9, bluish, 0, [](const Ink& i, int, int) {
           EXPECT_EQ(i.count, 0);
       }}}},
    {"test-076",
     {{"the turned axis title along the left edge", 0, 0.1, 0.045, 0.92, dark, 800, [](const Ink& i, int w, int h) {
          EXPECT_GT(i.bottom - i.top, 0.6 * h);
          EXPECT_LT(i.right - i.left, 0.03 * w);
      }}}},
    {"test-068",
     {{"the two headlines between the tables, across the page", 0, 0.39, 1, 0.59, dark, 2000,
       [](const Ink& i, int w, int) {
           EXPECT_LT(i.left, 0.1 * w);
           EXPECT_GT(i.right, 0.9 * w);
       }}}},
};

TEST(BrowserPictures, CorpusTextLiesWhereItBelongs) {
    SKIP_WITHOUT_CHROMIUM();
    std::filesystem::path dir = std::filesystem::path(EMF_CORPUS_DIR) / "real";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        std::ifstream f(dir / (std::string(c.file) + ".emf"), std::ios::binary);
        ASSERT_TRUE(f) << "missing from the corpus";
        std::vector<uint8_t> emf{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        Shown s;
        ASSERT_TRUE(show(emf, s));
        for (const Band& band : c.bands) {
            SCOPED_TRACE(band.what);
            Ink i = ink_in(s.browser, band.kind, int(band.x0 * s.w), int(band.y0 * s.h), int(band.x1 * s.w),
                           int(band.y1 * s.h));
            EXPECT_GE(i.count, band.min_count);
            if (i.count > 0 || band.min_count == 0) band.check(i, s.w, s.h);
        }
    }
}

}  // namespace
