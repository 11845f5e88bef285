// Gradient shadings of the scene in the SVG, shown by headless Chromium and rsvg-convert
// beside the PNG writer's picture: a linear gradient and a shaded triangle.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/render.h"
#include "tests/browser/support/browser.h"
#include "tests/browser/support/rasterised.h"

namespace {

using emfrender::Gradient;
using emfrender::PointD;
using emfrender::Rgba;
using emftest::browser::Screenshot;

// The gradient and the shape are linked by index, not pointer: the index is taken from the current
// gradient count just before the push, while the op takes the shape's index just after its push.
// Changing either order would link the wrong entry.
void add(emfrender::Scene& s, Gradient g, std::initializer_list<PointD> corners) {
    emfrender::ShapeOp sh;
    bool first = true;
    for (PointD p : corners) first ? sh.path.move_to(p) : sh.path.line_to(p), first = false;
    sh.path.close();
    sh.rule = emfrender::FillRule::NonZero;
    sh.fill.kind = emfrender::PaintKind::Gradient;
    sh.fill.gradient = int32_t(s.gradients.size());
    s.gradients.push_back(std::move(g));
    s.shapes.push_back(std::move(sh));
    s.ops.push_back({emfrender::OpKind::Shape, uint32_t(s.shapes.size() - 1)});
}

emfrender::Scene picture() {
    emfrender::Scene s;
    // A 100 by 100 frame lets check() give its sample points as hundredths of the picture,
    // whatever its pixel size.
    s.frame_w = s.frame_h = 100;
    Gradient linear;
    linear.from = {{10, 0}, {255, 0, 0, 255}};
    linear.to = {{90, 0}, {0, 0, 255, 255}};
    add(s, linear, {{10, 5}, {90, 5}, {90, 45}, {10, 45}});
    Gradient tri;
    tri.kind = Gradient::Kind::Triangles;
    tri.corners = {{{0, 50}, {255, 0, 0, 255}}, {{100, 50}, {0, 255, 0, 255}}, {{0, 100}, {0, 0, 255, 255}}};
    add(s, tri, {{0, 50}, {100, 50}, {0, 100}});
    return s;
}

// Scales each sample point to pixels, so (11, 25) reads pixel (44, 100) of a 400 by 400 picture.
// The tolerance of 16 per channel absorbs rounding and differences between renderers.
void check(const Screenshot& s, const char* who) {
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = s.at(x * s.width / 100, y * s.height / 100);
        EXPECT_TRUE(std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16)
            << who << " at " << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    };
    // The ramp runs from x 10 to 90, so x 11 is 1/80 along: red 252, blue 3.
    near(11, 25, 252, 0, 3);
    near(50, 25, 128, 0, 128);
    near(89, 25, 3, 0, 252);
    // Left of the shape's edge at x 10, the gradient must not spill out.
    near(5, 25, 255, 255, 255);
    // Corner weights here are about 0.35, 0.33 and 0.32, hence nearly equal channels.
    near(33, 66, 85, 85, 85);
    near(2, 52, 250, 3, 3);
    // Beyond the slanted side, so still white.
    near(80, 90, 255, 255, 255);
}

TEST(BrowserGradients, LinearAndTriangleShadingsAsThePngDrawsThem) {
    const emfrender::Scene s = picture();
    check(emftest::browser::rasterised(s, 400, 400), "png");
    const std::string svg = emfrender::write_svg(s), chromium = emftest::browser::find_chromium(),
                      rsvg = emftest::browser::find_rsvg();
    std::string error;
    Screenshot shot;
    if (!chromium.empty()) {
        ASSERT_TRUE(emftest::browser::screenshot_svg(chromium, svg, 400, 400, shot, error)) << error;
        check(shot, "chromium");
    }
    if (!rsvg.empty()) {
        ASSERT_TRUE(emftest::browser::rsvg_svg(rsvg, svg, 400, 400, shot, error)) << error;
        check(shot, "rsvg-convert");
    }
}

}  // namespace
