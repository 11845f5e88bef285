// The 16 binary raster operations in the SVG, shown by headless Chromium: with a brush whose
// channels are all 0 or 255 the blend steps give GDI's bitwise result, on white and on a
// colour, inside a clip too, as the PNG writer does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/render.h"
#include "render/scene/rop.h"
#include "support.h"
#include "tests/browser/support/browser.h"
#include "tests/browser/support/rasterised.h"

namespace {

using emftest::EmfBuilder;
using emftest::browser::Screenshot;

constexpr emfrender::Rgba kBackdrop{200, 150, 60, 255}, kBrush{255, 0, 255, 255};

uint32_t colorref(emfrender::Rgba c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }

void brush(EmfBuilder& b, uint32_t handle, emfrender::Rgba c) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colorref(c)).u32(0);
    b.record(EMR_SELECTOBJECT).u32(handle);
}

void check(const Screenshot& s, const char* who) {
    for (int rop = 1; rop <= 16; ++rop) {
        const int x = ((rop - 1) * 62 + 25) * s.width / 1000;
        for (auto [y, below] : {std::pair{s.height / 4, emfrender::Rgba{255, 255, 255, 255}},
                                std::pair{3 * s.height / 4, kBackdrop}}) {
            const uint8_t* p = s.at(x, y);
            const int want[3] = {emfrender::rop2_apply(uint8_t(rop), kBrush.r, below.r),
                                 emfrender::rop2_apply(uint8_t(rop), kBrush.g, below.g),
                                 emfrender::rop2_apply(uint8_t(rop), kBrush.b, below.b)};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], want[c], 3) << who << ": operation " << rop << " channel " << c << " over "
                                              << int(below.r) << "," << int(below.g) << "," << int(below.b);
        }
    }
}

TEST(BrowserRasterOperations, EachOperationOnWhiteAndOnAColour) {
    if (emftest::browser::find_chromium().empty())
        GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    for (bool clipped : {false, true}) {
        EmfBuilder b;
        b.record(EMR_SELECTOBJECT).u32(0x80000008);
        brush(b, 1, kBackdrop);
        b.record(EMR_RECTANGLE).rect(0, 500, 1000, 1000);
        // A clip the columns are drawn in: blended drawing inside it still mixes with the page.
        if (clipped) b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 990, 1000);
        brush(b, 2, kBrush);
        for (int rop = 1; rop <= 16; ++rop) {
            b.record(EMR_SETROP2).u32(uint32_t(rop));
            b.record(EMR_RECTANGLE).rect((rop - 1) * 62, 0, (rop - 1) * 62 + 50, 1000);
        }
        emfrender::Scene scene;
        emfrender::build_scene(emftest::module(), b.bytes(), scene);
        for (const auto& w : scene.warnings) ADD_FAILURE() << "warning: " << w.text;
        Screenshot shot;
        std::string error;
        ASSERT_TRUE(emftest::browser::screenshot_svg(emftest::browser::find_chromium(), emfrender::write_svg(scene),
                                                     400, 400, shot, error))
            << error;
        SCOPED_TRACE(clipped ? "clipped" : "unclipped");
        check(shot, "browser");
        check(emftest::browser::rasterised(scene, 400, 400), "png");
    }
}

}  // namespace
