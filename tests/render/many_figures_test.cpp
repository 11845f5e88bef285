// A path of very many figures is stroked in parts on a raster: in bands of rows, pixel for
// pixel as one stroke draws it; under a wide pen whose outlines pile up, in batches of
// segments, close to the one stroke, with a warning where smoothing makes edges differ.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "render/cairo/painter.h"
#include "render/render.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;

// A path (between EMR_BEGINPATH and EMR_ENDPATH) of one EMR_POLYPOLYGON16 of `n` triangles
// on a grid from (100, 100), `step` apart and `size` large, stroked with a pen `pen` wide.
std::vector<uint8_t> triangles(uint32_t n, int16_t step, int16_t size, int32_t pen) {
    EmfBuilder b;
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(pen).i32(pen).u32(0x00802040);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_BEGINPATH);
    b.record(EMR_POLYPOLYGON16).rect(0, 0, 1000, 1000).u32(n).u32(3 * n);
    for (uint32_t i = 0; i < n; ++i) b.u32(3);
    const uint32_t side = uint32_t(std::ceil(std::sqrt(double(n))));
    for (uint32_t i = 0; i < n; ++i) {
        auto x = int16_t(100 + int(i % side) * step), y = int16_t(100 + int(i / side) * step);
        b.pt16(x, y).pt16(int16_t(x + size), y).pt16(x, int16_t(y + size));
    }
    b.record(EMR_ENDPATH);
    b.record(EMR_STROKEPATH).rect(0, 0, 1000, 1000);
    return b.bytes();
}

struct Drawn {
    std::vector<uint8_t> rgb;
    std::vector<emfrender::Warning> warnings;
};

// The scene painted on a white side x side raster; `many` figures or fewer are stroked at once.
Drawn paint(const emfrender::Scene& scene, int side, bool antialias, size_t many) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    Drawn d;
    emfrender::PaintTarget t;
    t.sx = side / scene.frame_w, t.sy = side / scene.frame_h;
    t.antialias = antialias, t.raster = true, t.many_figures = many, t.warnings = &d.warnings;
    std::string error;
    EXPECT_TRUE(emfrender::paint_scene(cr, scene, t, error)) << error;
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t px = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
            d.rgb.push_back(uint8_t(px >> 16)), d.rgb.push_back(uint8_t(px >> 8)), d.rgb.push_back(uint8_t(px));
        }
    cairo_surface_destroy(s);
    return d;
}

// The fidelity kit's agreement: the share of content pixels (more than 0.1 from white in
// either picture, grown by 3 pixels) whose colours, blurred with a Gaussian of sigma 1.5,
// match within 0.15 per channel.
double agree(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int side) {
    const double sigma = 1.5;
    const int r = int(4 * sigma + 0.5);
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k) v /= sum;
    auto blur = [&](const std::vector<uint8_t>& in) {
        std::vector<double> tmp(in.size()), out(in.size());
        auto at = [&](int x, int y, int c) { return (size_t(std::clamp(y, 0, side - 1)) * side + std::clamp(x, 0, side - 1)) * 3 + c; };
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c) {
                    double v = 0;
                    for (int i = -r; i <= r; ++i) v += k[size_t(i + r)] * in[at(x + i, y, c)] / 255.0;
                    tmp[at(x, y, c)] = v;
                }
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c) {
                    double v = 0;
                    for (int i = -r; i <= r; ++i) v += k[size_t(i + r)] * tmp[at(x, y + i, c)];
                    out[at(x, y, c)] = v;
                }
        return out;
    };
    std::vector<double> ba = blur(a), bb = blur(b);
    const size_t n = size_t(side) * side;
    std::vector<uint8_t> content(n);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            if (255 - a[i * 3 + c] > 25.5 || 255 - b[i * 3 + c] > 25.5) content[i] = 1;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<uint8_t> grown = content;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (content[size_t(y) * side + x]) {
                    if (x > 0) grown[size_t(y) * side + x - 1] = 1;
                    if (x + 1 < side) grown[size_t(y) * side + x + 1] = 1;
                    if (y > 0) grown[size_t(y - 1) * side + x] = 1;
                    if (y + 1 < side) grown[size_t(y + 1) * side + x] = 1;
                }
        content = grown;
    }
    size_t counted = 0, close = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!content[i]) continue;
        ++counted;
        double d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(ba[i * 3 + c] - bb[i * 3 + c]));
        close += d <= 0.15;
    }
    return counted ? double(close) / double(counted) : 1;
}

constexpr size_t kAllAtOnce = std::numeric_limits<size_t>::max();

TEST(ManyFigures, ThinOutlinesInBandsArePixelForPixelTheOneStroke) {
    // 1,600 triangles sharing no more than their grid, a thin pen and a hairline.
    for (int32_t pen : {0, 6}) {
        emfrender::Scene scene;
        emfrender::build_scene(emftest::module(), triangles(1600, 20, 15, pen), scene);
        for (bool aa : {true, false}) {
            Drawn parts = paint(scene, 300, aa, 1000), whole = paint(scene, 300, aa, kAllAtOnce);
            EXPECT_TRUE(parts.rgb == whole.rgb) << "pen " << pen << (aa ? " smoothed" : " aliased");
            EXPECT_TRUE(parts.warnings.empty());
        }
    }
}

// One polyline of `n` points zigzagging along rows from (100, 100), under a pen `pen` wide.
std::vector<uint8_t> zigzag(uint32_t n, int32_t pen) {
    EmfBuilder b;
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(pen).i32(pen).u32(0x00802040);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_POLYLINE16).rect(0, 0, 1000, 1000).u32(n);
    for (uint32_t i = 0; i < n; ++i)
        b.pt16(int16_t(100 + i % 400 * 2), int16_t(100 + i / 400 * 40 + i % 2 * 6));
    return b.bytes();
}

TEST(ManyFigures, AWidePenOverManySegmentsInBatchesIsCloseAndSaysSo) {
    struct Case {
        const char* name;
        std::vector<uint8_t> emf;
    };
    const Case cases[] = {
        {"3000 small triangles", triangles(3000, 8, 3, 80)},
        {"one polyline of 5000 points, cut at its vertices", zigzag(5000, 80)},
    };
    for (const Case& c : cases) {
        emfrender::Scene scene;
        emfrender::build_scene(emftest::module(), c.emf, scene);
        Drawn parts = paint(scene, 200, true, 1000), whole = paint(scene, 200, true, kAllAtOnce);
        EXPECT_GE(agree(parts.rgb, whole.rgb, 200), 0.99) << c.name;
        EXPECT_FALSE(parts.rgb == whole.rgb) << c.name << ": drawn in one stroke";
        ASSERT_EQ(parts.warnings.size(), 1u) << c.name;
        EXPECT_NE(parts.warnings[0].text.find("segments under a wide pen"), std::string::npos) << parts.warnings[0].text;
        Drawn aliased = paint(scene, 200, false, 1000), aliased_whole = paint(scene, 200, false, kAllAtOnce);
        EXPECT_GE(agree(aliased.rgb, aliased_whole.rgb, 200), 0.99) << c.name;
        EXPECT_TRUE(aliased.warnings.empty()) << c.name;
    }
}

}  // namespace
