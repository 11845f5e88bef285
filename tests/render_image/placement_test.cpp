// Bitmaps through the filter: every bitmap record placed with its crop, mirroring and
// stretch, checked by the pixels draw_cairo and the SVG (rasterised by rsvg-convert) give;
// raster operations, alpha blends, pattern brushes and broken bitmaps.

#include <gtest/gtest.h>

#include "image_fixtures.h"

namespace {

using emftest::EmfBuilder;
using emfrender::Blend;
using emfrender::Image;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::Dib;
using rimagetest::convert_images;
using rimagetest::pixel;

// A 4 by 2 picture: every pixel its own colour, 0xRRGGBB.
uint32_t colour_at(int32_t x, int32_t y) {
    static const uint32_t kColours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
                                           {0x00FFFF, 0xFF00FF, 0x800000, 0x008000}};
    return kColours[y][x];
}
uint32_t opaque(uint32_t rgb) { return rgb << 8 | 255; }

std::vector<uint8_t> file_with(uint32_t type, const Blt& v, const Dib& dib) {
    EmfBuilder b;
    add_bitmap(b, type, v, &dib);
    return b.bytes();
}

// A device pixel and the source pixel whose colour it must have.
struct Probe {
    int32_t x, y;
    int32_t sx, sy;
    // Probed in the SVG too: a block centre, where smoothing that ignores image-rendering
    // (rsvg-convert) still gives the exact colour.
    bool centre = false;
};

struct PlaceCase {
    const char* name;
    uint32_t type;
    Blt v;
    std::vector<Probe> probes;
    bool top_down = false;
};

Blt blt(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t ws, int32_t hs) {
    Blt v;
    v.x = x, v.y = y, v.cx = cx, v.cy = cy, v.x_src = xs, v.y_src = ys, v.cx_src = ws, v.cy_src = hs;
    v.scans = 2;
    return v;
}

class Placement : public ::testing::TestWithParam<PlaceCase> {};

void expect_probes(const Image& img, const std::vector<Probe>& probes, const char* writer) {
    for (const Probe& p : probes) {
        const bool svg = writer[0] == 's';
        if (!p.centre && svg) continue;
        uint32_t got = pixel(img, p.x, p.y), want = p.sx < 0 ? 0xFFFFFFFF : opaque(colour_at(p.sx, p.sy));
        // rsvg-convert smooths whatever image-rendering says: a margin for its blur.
        for (int shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR(int(got >> shift & 255), int(want >> shift & 255), svg ? 48 : 0)
                << writer << ": device " << p.x << "," << p.y << " should show source " << p.sx << "," << p.sy;
    }
}

TEST_P(Placement, DevicePixelsShowTheSourcePixelsTheRecordMapsThere) {
    const PlaceCase& c = GetParam();
    Dib dib = rimagetest::make_dib(4, 2, 24, c.top_down, colour_at);
    rimagetest::Converted r = convert_images(file_with(c.type, c.v, dib));
    ASSERT_EQ(r.ops.size(), 1u) << (r.scene.warnings.empty() ? "" : r.scene.warnings[0].text);
    EXPECT_TRUE(r.scene.warnings.empty());
    expect_probes(rimagetest::draw_with_cairo(r.scene, 64, 64), c.probes, "cairo");
    Image svg = rimagetest::draw_with_rsvg(r.scene, 64, 64);
    if (svg.width) expect_probes(svg, c.probes, "svg");
}

INSTANTIATE_TEST_SUITE_P(
    Records, Placement,
    ::testing::Values(
        // Enlarged 8 times with nearest-neighbour sampling: every block is one source pixel.
        PlaceCase{"stretchdibits", EMR_STRETCHDIBITS, blt(8, 8, 32, 16, 0, 0, 4, 2),
                  {{8, 8, 0, 0}, {39, 8, 3, 0}, {8, 23, 0, 1}, {39, 23, 3, 1}, {15, 15, 0, 0}, {16, 16, 1, 1},
                   {12, 12, 0, 0, true}, {36, 20, 3, 1, true}}},
        // A negative height turns the picture upside down.
        PlaceCase{"stretchdibits_mirrored", EMR_STRETCHDIBITS, blt(8, 24, 32, -16, 0, 0, 4, 2),
                  {{8, 8, 0, 1}, {39, 8, 3, 1}, {8, 23, 0, 0}, {39, 23, 3, 0}, {12, 12, 0, 1, true}, {36, 20, 3, 0, true}}},
        PlaceCase{"stretchdibits_mirrored_sideways", EMR_STRETCHDIBITS, blt(40, 8, -32, 16, 0, 0, 4, 2),
                  {{8, 8, 3, 0}, {39, 8, 0, 0}, {8, 23, 3, 1}}},
        // The source y of a bitmap record counts from the bottom row: y 0 is the bottom row.
        PlaceCase{"stretchdibits_crop", EMR_STRETCHDIBITS, blt(8, 8, 32, 16, 1, 0, 2, 1),
                  {{8, 8, 1, 1}, {39, 8, 2, 1}, {8, 23, 1, 1}, {39, 23, 2, 1}, {16, 16, 1, 1, true}, {32, 16, 2, 1, true}}},
        // Top-down rows too.
        PlaceCase{"stretchdibits_crop_top_down", EMR_STRETCHDIBITS, blt(8, 8, 32, 16, 1, 1, 2, 1),
                  {{8, 8, 1, 0}, {39, 23, 2, 0}, {16, 16, 1, 0, true}}, true},
        PlaceCase{"setdibitstodevice_crop", EMR_SETDIBITSTODEVICE, blt(20, 30, 0, 0, 1, 1, 3, 1),
                  {{20, 30, 1, 0}, {22, 30, 3, 0}, {23, 30, -1, -1}, {20, 31, -1, -1}}, true},
        // A device context's source rectangle counts from the top.
        PlaceCase{"stretchblt_crop", EMR_STRETCHBLT, blt(8, 8, 32, 16, 1, 0, 2, 1),
                  {{8, 8, 1, 0}, {39, 8, 2, 0}, {39, 23, 2, 0}, {16, 16, 1, 0, true}, {32, 16, 2, 0, true}}},
        PlaceCase{"bitblt", EMR_BITBLT, blt(8, 8, 4, 2, 0, 0, 0, 0), {{8, 8, 0, 0}, {11, 9, 3, 1}}},
        PlaceCase{"setdibitstodevice", EMR_SETDIBITSTODEVICE, blt(20, 30, 0, 0, 0, 0, 4, 2),
                  {{20, 30, 0, 0}, {23, 31, 3, 1}, {21, 30, 1, 0}}},
        PlaceCase{"alphablend_without_alpha", EMR_ALPHABLEND, [] {
                      Blt v = blt(0, 0, 8, 4, 0, 0, 4, 2);
                      v.rop = 0x00FF0000;  // constant alpha 255, no per-pixel alpha
                      return v;
                  }(), {{0, 0, 0, 0}, {7, 3, 3, 1}}},
        // The three points: source top-left at (40, 8), top-right at (24, 8), bottom-left at (40, 40).
        PlaceCase{"plgblt_mirrored", EMR_PLGBLT, [] {
                      Blt v = blt(0, 0, 0, 0, 0, 0, 4, 2);
                      v.bounds = {40, 8, 24, 40};
                      return v;
                  }(), {{39, 8, 0, 0}, {24, 8, 3, 0}, {39, 39, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RopCase {
    const char* name;
    uint32_t rop;
    bool drawn;
    Blend blend;
    // Device pixel (8, 8) over white, as 0xRRGGBBAA.
    uint32_t at_corner;
    bool warned;
};

class RasterOps : public ::testing::TestWithParam<RopCase> {};

TEST_P(RasterOps, MapToTheirBlendAndPixels) {
    const RopCase& c = GetParam();
    Dib dib = rimagetest::make_dib(4, 2, 24, false, colour_at);
    Blt v = blt(8, 8, 32, 16, 0, 0, 4, 2);
    v.rop = c.rop;
    rimagetest::Converted r = convert_images(file_with(EMR_STRETCHBLT, v, dib));
    ASSERT_EQ(r.ops.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(!r.scene.warnings.empty(), c.warned);
    if (!c.drawn) return;
    EXPECT_EQ(r.blends[0], c.blend);
    Image img = rimagetest::draw_with_cairo(r.scene, 64, 64);
    EXPECT_EQ(pixel(img, 8, 8), c.at_corner);
    EXPECT_EQ(pixel(img, 7, 7), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RasterOps,
    ::testing::Values(RopCase{"srccopy", 0x00CC0020, true, Blend::Normal, 0xFF0000FF, false},
                      RopCase{"srcand", 0x008800C6, true, Blend::Multiply, 0xFF0000FF, false},
                      RopCase{"srcpaint", 0x00EE0086, true, Blend::Screen, 0xFFFFFFFF, false},
                      RopCase{"srcinvert", 0x00660046, true, Blend::Difference, 0x00FFFFFF, false},
                      RopCase{"notsrccopy", 0x00330008, true, Blend::Normal, 0x00FFFFFF, false},
                      RopCase{"blackness", 0x00000042, true, Blend::Normal, 0x000000FF, false},
                      RopCase{"whiteness", 0x00FF0062, true, Blend::Normal, 0xFFFFFFFF, false},
                      RopCase{"dstinvert", 0x00550009, true, Blend::Difference, 0x000000FF, false},
                      RopCase{"dstcopy", 0x00AA0029, false, Blend::Normal, 0, false},
                      RopCase{"patcopy", 0x00F00021, false, Blend::Normal, 0, true},
                      RopCase{"srcerase_as_copy", 0x00440328, true, Blend::Normal, 0xFF0000FF, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlphaBlend, PerPixelAndConstantAlphaBlendOverWhatIsBelow) {
    // Pixel 0: red at half coverage (premultiplied 0x80, 0, 0, 0x80); pixel 1 fully transparent.
    Dib dib = rimagetest::make_dib(2, 1, 32, false, [](int32_t x, int32_t) { return x == 0 ? 0x80800000u : 0u; });
    Blt v = blt(0, 0, 16, 8, 0, 0, 2, 1);
    v.rop = 0x01000000 | 0x00FF0000;  // AC_SRC_ALPHA, constant alpha 255
    rimagetest::Converted r = convert_images(file_with(EMR_ALPHABLEND, v, dib));
    ASSERT_EQ(r.ops.size(), 1u);
    Image img = rimagetest::draw_with_cairo(r.scene, 32, 32);
    uint32_t p = pixel(img, 2, 2);
    EXPECT_NEAR(int(p >> 24), 255, 1);
    EXPECT_NEAR(int(p >> 16 & 255), 127, 2);
    EXPECT_EQ(pixel(img, 12, 2), 0xFFFFFFFFu);
    Image svg = rimagetest::draw_with_rsvg(r.scene, 32, 32);
    if (svg.width) {
        EXPECT_NEAR(int(pixel(svg, 2, 2) >> 16 & 255), 127, 3);
    }

    // Constant alpha 0x40 on top: a quarter of the half.
    v.rop = 0x01000000 | 0x00400000;
    r = convert_images(file_with(EMR_ALPHABLEND, v, dib));
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_NEAR(r.ops[0].opacity, 0x40 / 255.0, 1e-9);
    img = rimagetest::draw_with_cairo(r.scene, 32, 32);
    EXPECT_NEAR(int(pixel(img, 2, 2) >> 16 & 255), 223, 3);
}

TEST(Masks, ThirtyTwoBitFieldsTakeTheMasksTheStreamLeavesOut) {
    // Masks in the unusual order red low, blue high: only the record has them.
    Dib dib = rimagetest::make_dib(4, 2, 32, false, colour_at);
    dib.compression = 3;
    dib.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    std::swap(dib.extra[2], dib.extra[10]);
    std::swap(dib.extra[0], dib.extra[8]);
    rimagetest::Converted r = convert_images(file_with(EMR_STRETCHDIBITS, blt(0, 0, 4, 2, 0, 0, 4, 2), dib));
    ASSERT_EQ(r.ops.size(), 1u);
    const Image& img = r.scene.images.at(size_t(r.ops[0].image));
    EXPECT_EQ(pixel(img, 0, 0), 0x0000FFFFu);  // red in the blue bits
    EXPECT_EQ(pixel(img, 2, 0), 0xFF0000FFu);
}

TEST(Broken, BitmapsPastTheFileOrCorruptDrawNothingAndWarn) {
    Dib dib = rimagetest::make_dib(4, 2, 24, false, colour_at);
    Blt v = blt(0, 0, 4, 2, 0, 0, 4, 2);
    v.forge_bits_size = true;
    v.bits_size = 1u << 30;
    rimagetest::Converted r = convert_images(file_with(EMR_STRETCHDIBITS, v, dib));
    EXPECT_TRUE(r.ops.empty());
    ASSERT_EQ(r.scene.warnings.size(), 1u);
    EXPECT_NE(r.scene.warnings[0].text.find("past the end"), std::string::npos);

    Dib small = dib;
    small.bits.resize(10);
    r = convert_images(file_with(EMR_STRETCHDIBITS, blt(0, 0, 4, 2, 0, 0, 4, 2), small));
    EXPECT_TRUE(r.ops.empty());
    ASSERT_EQ(r.scene.warnings.size(), 1u);
    EXPECT_NE(r.scene.warnings[0].text.find("truncated"), std::string::npos);
    EXPECT_GE(r.scene.warnings[0].offset, 0);

    // A file cut in the middle of the bits.
    std::vector<uint8_t> file = file_with(EMR_STRETCHDIBITS, blt(0, 0, 4, 2, 0, 0, 4, 2), dib);
    file.resize(file.size() - 40);
    r = convert_images(file);
    EXPECT_TRUE(r.ops.empty());
}

TEST(Patterns, ImageAndMonochromeBrushesGiveTheirTiles) {
    EmfBuilder b;
    imagetest::add_pattern_brush(b, 1, rimagetest::make_dib(4, 2, 24, false, colour_at));
    // An 8 by 8 monochrome pattern: the top row 0b10000001, every other row 0.
    Dib mono = rimagetest::make_dib(8, 8, 1, false, [](int32_t x, int32_t y) { return y == 0 && (x == 0 || x == 7) ? 1u : 0u; });
    mono.extra = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0};  // entry 0 red, entry 1 blue
    imagetest::add_pattern_brush(b, 2, mono);
    rimagetest::Converted r = convert_images(b.bytes());
    ASSERT_EQ(r.tiles.size(), 2u);
    ASSERT_GE(r.tiles[0], 0);
    const Image& tile = r.scene.images.at(size_t(r.tiles[0]));
    EXPECT_EQ(pixel(tile, 0, 0), opaque(colour_at(0, 0)));
    EXPECT_EQ(pixel(tile, 3, 1), opaque(colour_at(3, 1)));
    ASSERT_GE(r.tiles[1], 0);
    const Image& m = r.scene.images.at(size_t(r.tiles[1]));
    ASSERT_EQ(m.width, 8);
    ASSERT_EQ(m.height, 8);
    EXPECT_EQ(pixel(m, 0, 0), 0x0000FFFFu);
    EXPECT_EQ(pixel(m, 7, 0), 0x0000FFFFu);
    EXPECT_EQ(pixel(m, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(m, 0, 7), 0xFF0000FFu);
}

}  // namespace
