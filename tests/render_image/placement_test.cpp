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
using rimagetest::colour_at;
using rimagetest::convert_images;
using rimagetest::pixel;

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
    // Rows of bits the record holds (0: all), the first stored first.
    uint32_t rows_kept = 0;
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
    if (c.rows_kept) dib.bits.resize(c.rows_kept * imagetest::row_bytes(4, 24));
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
        // One band of one scan line, the bottom one, lands on the bottom row of the rectangle.
        PlaceCase{"setdibitstodevice_band", EMR_SETDIBITSTODEVICE, [] {
                      Blt v = blt(20, 30, 0, 0, 0, 0, 4, 2);
                      v.scans = 1;
                      return v;
                  }(), {{20, 31, 0, 1}, {23, 31, 3, 1}, {20, 30, -1, -1}}, false, 1},
        // A device context's source rectangle counts from the top.
        PlaceCase{"stretchblt_crop", EMR_STRETCHBLT, blt(8, 8, 32, 16, 1, 0, 2, 1),
                  {{8, 8, 1, 0}, {39, 8, 2, 0}, {39, 23, 2, 0}, {16, 16, 1, 0, true}, {32, 16, 2, 0, true}}},
        PlaceCase{"bitblt", EMR_BITBLT, blt(8, 8, 4, 2, 0, 0, 0, 0), {{8, 8, 0, 0}, {11, 9, 3, 1}}},
        // A block transfer is not stretched: of its 32 by 16 source only the bitmap's pixels exist.
        PlaceCase{"bitblt_copies_only_the_bitmap", EMR_BITBLT, blt(8, 8, 32, 16, 0, 0, 0, 0),
                  {{8, 8, 0, 0}, {11, 9, 3, 1}, {12, 8, -1, -1}, {8, 10, -1, -1}}},
        // Negative sizes move both rectangles without mirroring.
        PlaceCase{"bitblt_negative_size", EMR_BITBLT, blt(12, 12, -4, -2, 2, 1, 0, 0),
                  {{10, 11, 0, 0}, {11, 11, 1, 0}, {9, 11, -1, -1}, {10, 10, -1, -1}}},
        // Source pixels outside the bitmap copy nothing: the left half stays as it was.
        PlaceCase{"stretchdibits_partly_outside", EMR_STRETCHDIBITS, blt(8, 8, 32, 16, -2, 0, 4, 2),
                  {{24, 8, 0, 0}, {39, 23, 1, 1}, {23, 8, -1, -1}, {28, 12, 0, 0, true}}},
        PlaceCase{"stretchblt_mirrored_source", EMR_STRETCHBLT, blt(8, 8, 32, 16, 4, 0, -4, 2),
                  {{8, 8, 3, 0}, {39, 8, 0, 0}, {39, 23, 0, 1}}},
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

// A box at fractions of a pixel is drawn on whole output pixels, as GDI puts bitmaps on whole
// device pixels: no edge pixel is part-covered and every block is as wide as the others.
TEST(Placement, TheCairoWriterPutsAnUnturnedBoxOnWholePixels) {
    emfrender::Scene scene;
    Image img;
    img.width = 2, img.height = 1, img.rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
    scene.images.push_back(img);
    emfrender::ImageOp op;
    op.image = 0, op.src_w = 2, op.src_h = 1;
    // Device box (4.3, 2.3)-(11.7, 5.7): whole pixels (4, 2)-(12, 6), four columns a block.
    op.origin_x = 4.3, op.origin_y = 2.3, op.u_x = 7.4, op.v_y = 3.4;
    scene.placed.push_back(op);
    scene.ops.push_back({emfrender::OpKind::Image, 0, -1, Blend::Normal});
    const Image out = rimagetest::draw_with_cairo(scene, 16, 8);
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 4; x < 12; ++x) EXPECT_EQ(pixel(out, x, y), x < 8 ? 0xFF0000FFu : 0x0000FFFFu) << x << "," << y;
    for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {6, 1}, {6, 6}}) EXPECT_EQ(pixel(out, x, y), 0xFFFFFFFFu) << x << "," << y;
}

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
    // The placement carries its blend, so that its SVG alone says it.
    std::string svg;
    emfrender::image::write_svg(svg, r.ops[0], r.scene, "");
    EXPECT_EQ(svg.find("mix-blend-mode:") != std::string::npos, c.blend != Blend::Normal) << svg.substr(0, 80);
    for (bool operator_by_caller : {false, true}) {
        Image img = rimagetest::draw_with_cairo(r.scene, 64, 64, operator_by_caller);
        EXPECT_EQ(pixel(img, 8, 8), c.at_corner) << operator_by_caller;
        EXPECT_EQ(pixel(img, 7, 7), 0xFFFFFFFFu);
    }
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

// A bitmap inverted onto the page, masked, and inverted again: the page stays where the
// mask is white, the bitmap shows where it is black; a grey that a difference blend would
// turn into a box shows nowhere.
TEST(RasterOps, InvertMaskInvertBecomesTheBitmapWithTheMaskAsAlpha) {
    Dib sprite = rimagetest::make_dib(4, 2, 24, false, [](int32_t x, int32_t) { return x < 2 ? 0x808080u : 0xFF0000u; });
    Dib other = rimagetest::make_dib(4, 2, 24, false, [](int32_t, int32_t) { return 0x808080u; });
    Dib mask = rimagetest::make_dib(4, 2, 1, false, [](int32_t x, int32_t) { return x < 2 ? 0u : 1u; });
    mask.extra = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};  // entry 0 white, entry 1 black
    for (bool same : {true, false}) {
        EmfBuilder b;
        Blt xor_ = blt(8, 8, 32, 16, 0, 0, 4, 2), and_ = blt(8, 8, 32, 16, 0, 0, 4, 2);
        xor_.rop = 0x00660046, and_.rop = 0x008800C6;
        add_bitmap(b, EMR_STRETCHBLT, xor_, &sprite);
        add_bitmap(b, EMR_STRETCHDIBITS, and_, &mask);
        add_bitmap(b, EMR_STRETCHBLT, xor_, same ? &sprite : &other);
        rimagetest::Converted r = convert_images(b.bytes());
        ASSERT_EQ(r.ops.size(), same ? 2u : 3u);
        Image img = rimagetest::draw_with_cairo(r.scene, 64, 64);
        if (same) {
            EXPECT_EQ(pixel(img, 10, 10), 0xFFFFFFFFu);
            EXPECT_EQ(pixel(img, 30, 20), 0xFF0000FFu);
            Image svg = rimagetest::draw_with_rsvg(r.scene, 64, 64);
            if (svg.width) {
                EXPECT_EQ(pixel(svg, 12, 12), 0xFFFFFFFFu);
                EXPECT_EQ(pixel(svg, 34, 20), 0xFF0000FFu);
            }
        } else {
            EXPECT_NE(pixel(img, 10, 10), 0xFFFFFFFFu);
        }
    }
}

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

// EMR_MASKBLT of the 4 by 2 picture at (8, 8), with a mask of 1 bits in a checkerboard and
// the given ROP4.
std::vector<uint8_t> mask_blt(uint32_t rop4) {
    Dib src = rimagetest::make_dib(4, 2, 24, false, colour_at);
    Dib mask = rimagetest::make_dib(4, 2, 1, false, [](int32_t x, int32_t y) { return uint32_t(x + y) % 2 == 0 ? 1u : 0u; });
    mask.extra = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    std::vector<uint8_t> si = src.info(), mi = mask.info();
    const uint32_t bits_at = 128 + uint32_t(si.size()), mask_at = bits_at + uint32_t(src.bits.size());
    EmfBuilder b;
    b.record(EMR_MASKBLT).rect(0, 0, 0, 0).i32(8).i32(8).i32(4).i32(2).u32(rop4).i32(0).i32(0);
    b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0xFFFFFF).u32(0);
    b.u32(128).u32(uint32_t(si.size())).u32(bits_at).u32(uint32_t(src.bits.size()));
    b.i32(0).i32(0).u32(0).u32(mask_at).u32(uint32_t(mi.size())).u32(mask_at + uint32_t(mi.size()));
    b.u32(uint32_t(mask.bits.size()));
    b.bytes(si).bytes(src.bits).bytes(mi).bytes(mask.bits);
    return b.bytes();
}

TEST(Masks, AMaskBltMaskCopiesWhereItIsOneAndLeavesThePageElsewhere) {
    for (uint32_t rop4 : {0xAACC0020u, 0xCCAA0029u}) {
        rimagetest::Converted r = convert_images(mask_blt(rop4));
        ASSERT_EQ(r.ops.size(), 1u);
        EXPECT_TRUE(r.scene.warnings.empty());
        Image img = rimagetest::draw_with_cairo(r.scene, 64, 64);
        const bool copy_ones = rop4 == 0xAACC0020u;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                bool one = (x + y) % 2 == 0;
                EXPECT_EQ(pixel(img, 8 + x, 8 + y), one == copy_ones ? opaque(colour_at(x, y)) : 0xFFFFFFFFu)
                    << std::hex << rop4 << " pixel " << x << "," << y;
            }
    }
    // Operations the mask cannot be made alpha for: the foreground is drawn, with a warning.
    rimagetest::Converted r = convert_images(mask_blt(0x55CC0020u));
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.scene.warnings.size(), 1u);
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

TEST(Colours, PaletteIndexTablesAreShownInTheDefaultPalette) {
    Dib dib = rimagetest::make_dib(4, 1, 4, false, [](int32_t x, int32_t) { return uint32_t(x); });
    dib.colours_used = 4;
    dib.extra = {0, 0, 13, 0, 14, 0, 255, 0};  // black, red, green, and white at index 255
    EmfBuilder b;
    size_t at = add_bitmap(b, EMR_STRETCHDIBITS, blt(0, 0, 4, 1, 0, 0, 4, 1), &dib);
    b.patch_u32(at + 64, 1);  // DIB_PAL_COLORS
    rimagetest::Converted r = convert_images(b.bytes());
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_EQ(r.scene.warnings.size(), 1u);
    const Image& img = r.scene.images.at(size_t(r.ops[0].image));
    EXPECT_EQ(pixel(img, 0, 0), 0x000000FFu);
    EXPECT_EQ(pixel(img, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(img, 2, 0), 0x00FF00FFu);
    EXPECT_EQ(pixel(img, 3, 0), 0xFFFFFFFFu);
}

TEST(Embedded, AJpegBitmapKeepsItsFileAndItsCropCountsInHeaderPixels) {
    // The header says 8 by 4 pixels; the JPEG has 16 by 8. The crop takes the right half.
    const std::string jpeg = rimagetest::jpeg_of(16, 8, 0, 0, 250);
    Dib dib;
    dib.width = 8, dib.height = 4, dib.depth = 0, dib.compression = 4;
    dib.bits.assign(jpeg.begin(), jpeg.end());
    rimagetest::Converted r = convert_images(file_with(EMR_STRETCHDIBITS, blt(0, 0, 16, 8, 4, 0, 4, 4), dib));
    ASSERT_EQ(r.ops.size(), 1u);
    EXPECT_DOUBLE_EQ(r.ops[0].src_x, 8);
    EXPECT_DOUBLE_EQ(r.ops[0].src_w, 8);
    EXPECT_DOUBLE_EQ(r.ops[0].src_h, 8);
    std::string svg;
    emfrender::image::write_svg(svg, r.ops[0], r.scene, "");
    EXPECT_NE(svg.find("data:image/jpeg;base64,/9j/"), std::string::npos);
    Image img = rimagetest::draw_with_cairo(r.scene, 32, 32);
    EXPECT_NEAR(int(pixel(img, 8, 4) >> 8 & 255), 250, 4);
    EXPECT_EQ(pixel(img, 16, 4), 0xFFFFFFFFu);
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

TEST(Patterns, MonochromeTilesTakeTheRowsTheirBlockHolds) {
    // Rows as the filter puts them: row 7 is the bitmap's first stored row.
    uint8_t block[40] = {1, 0, 0, 0};
    auto put32 = [&block](size_t at, int32_t v) {
        for (int k = 0; k < 4; ++k) block[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
    };
    for (int row = 0; row < 8; ++row) block[24 + 2 * row] = uint8_t(0x80 >> row);  // row r: pixel r set
    const emfrender::Rgba one{0, 0, 0, 255}, zero{255, 255, 255, 255};
    struct Case {
        int32_t width, height;
        // Which block row each tile row shows (its one set pixel).
        std::vector<int32_t> shows;
        bool warned;
    };
    for (const Case& c : {Case{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, false}, Case{4, 4, {4, 5, 6, 7}, false},
                          Case{4, -4, {7, 6, 5, 4}, false}, Case{24, 24, {0, 1, 2, 3, 4, 5, 6, 7}, true}}) {
        struct NoSource : emfrender::image::Source {
            bool file_bytes(uint64_t, uint64_t, std::vector<uint8_t>&) override { return false; }
        } none;
        emfrender::image::ImageBuilder builder(none);
        emfrender::Scene scene;
        put32(4, c.width), put32(8, c.height);
        int32_t tile = builder.mono_pattern(builder.on_pattern_block(block), one, zero, scene);
        ASSERT_GE(tile, 0);
        const Image& img = scene.images[size_t(tile)];
        ASSERT_EQ(img.height, int32_t(c.shows.size()));
        EXPECT_EQ(img.width, std::min(c.width, 16));
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t x = 0; x < std::min(img.width, 8); ++x)
                EXPECT_EQ(pixel(img, x, y), x == c.shows[size_t(y)] ? 0x000000FFu : 0xFFFFFFFFu)
                    << c.width << "x" << c.height << " pixel " << x << "," << y;
        EXPECT_EQ(!scene.warnings.empty(), c.warned);
        EXPECT_EQ(builder.mono_pattern(7, one, zero, scene), -1);
    }
}

// Through the whole renderer, the world transform moves and stretches a bitmap without turning
// it: the bitmap fills the device box between the two mapped corners of its destination, in
// reverse where the transform reverses an axis.
TEST(WorldTransform, ABitmapFillsTheBoxOfItsMappedCorners) {
    struct Case {
        const char* name;
        float m11, m12, m21, m22, dx, dy;
        std::vector<Probe> probes;
    };
    const float c = 0.8660254f, s = 0.5f;
    // Destination (40, 20) 80 x 40. Turned by 30 degrees its corners map to (24.6, 37.3) and
    // (73.9, 112.0); (26, 110) lies in that box but outside the turned rectangle.
    const Case cases[] = {
        {"turned", c, s, -s, c, 0, 0, {{26, 39, 0, 0}, {72, 39, 3, 0}, {26, 110, 0, 1}, {72, 110, 3, 1}, {23, 39, -1, -1}}},
        {"mirrored", -1, 0, 0, 1, 200, 0, {{159, 20, 0, 0}, {81, 20, 3, 0}, {159, 59, 0, 1}, {81, 59, 3, 1}}},
    };
    const Dib dib = rimagetest::make_dib(4, 2, 24, false, colour_at);
    for (const Case& k : cases) {
        EmfBuilder b(rimagetest::one_to_one(200));
        b.record(EMR_SETWORLDTRANSFORM).f32(k.m11).f32(k.m12).f32(k.m21).f32(k.m22).f32(k.dx).f32(k.dy);
        add_bitmap(b, EMR_STRETCHDIBITS, blt(40, 20, 80, 40, 0, 0, 4, 2), &dib);
        const emfrender::Scene scene = rimagetest::scene_of(b.bytes());
        ASSERT_EQ(scene.placed.size(), 1u) << k.name;
        SCOPED_TRACE(k.name);
        expect_probes(rimagetest::rasterised(scene, 200, 200), k.probes, "cairo");
    }
}

}  // namespace

namespace {

// The PNG writer combines a bitmap with the page bit by bit under every operation of the
// source and the page, on a colour and on white, for colours no blend mode gets right.
TEST(RasterOps, ThePngCombinesSourceAndPageBitByBit) {
    const uint32_t src = 0x5A8CC8, page = 0xC8963C;
    Dib dib = rimagetest::make_dib(4, 2, 24, false, [](int32_t, int32_t) { return 0x5A8CC8u; });
    for (uint32_t rop : {0x008800C6u, 0x00EE0086u, 0x00660046u, 0x00330008u, 0x00BB0226u, 0x001100A6u, 0x00440328u,
                         0x00990066u, 0x00550009u}) {
        EmfBuilder b(rimagetest::one_to_one(64));
        b.record(EMR_SELECTOBJECT).u32(0x80000008);
        b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32((page & 0xFF) << 16 | (page & 0xFF00) | page >> 16).u32(0);
        b.record(EMR_SELECTOBJECT).u32(1);
        b.record(EMR_RECTANGLE).rect(0, 0, 33, 65);
        Blt v = blt(0, 16, 64, 32, 0, 0, 4, 2);
        v.rop = rop;
        add_bitmap(b, EMR_STRETCHBLT, v, &dib);
        const Image img = rimagetest::rasterised(rimagetest::scene_of(b.bytes()), 64, 64);
        const uint8_t table = uint8_t(rop >> 16);
        for (auto [x, below] : {std::pair{16, page}, std::pair{48, 0xFFFFFFu}}) {
            uint32_t want = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t s = (src >> shift) & 255, d = (below >> shift) & 255;
                uint32_t r = 0;
                for (unsigned bit = 0; bit < 8; ++bit) {
                    const unsigned index = ((s >> bit) & 1) << 1 | ((d >> bit) & 1);
                    r |= uint32_t((table >> index) & 1) << bit;
                }
                want |= r << shift;
            }
            EXPECT_EQ(pixel(img, x, 32), opaque(want)) << std::hex << "operation " << rop << " at x " << std::dec << x;
        }
        EXPECT_EQ(pixel(img, 48, 8), 0xFFFFFFFFu) << std::hex << rop;
    }
}

}  // namespace

namespace {

// EMR_TRANSPARENTBLT, which the filter sends no image calls for: its bitmap comes from the
// file where its extended call says, stretched as STRETCHBLT stretches, and its pixels of the
// transparent colour leave the page as it is.
TEST(TransparentBlt, PixelsOfTheTransparentColourLeaveThePage) {
    Dib dib = rimagetest::make_dib(4, 2, 24, false, [](int32_t x, int32_t) { return x < 2 ? 0x00FF00u : 0xFF00FFu; });
    EmfBuilder b(rimagetest::one_to_one(64));
    b.record(EMR_SELECTOBJECT).u32(0x80000008);
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x0000FF).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_RECTANGLE).rect(0, 0, 65, 65);
    Blt v = blt(0, 16, 64, 32, 0, 0, 4, 2);
    v.rop = 0x00FF00FF;  // magenta, as a COLORREF
    add_bitmap(b, EMR_TRANSPARENTBLT, v, &dib);
    const Image img = rimagetest::rasterised(rimagetest::scene_of(b.bytes()), 64, 64);
    EXPECT_EQ(pixel(img, 16, 32), 0x00FF00FFu);
    EXPECT_EQ(pixel(img, 48, 32), 0xFF0000FFu);
    EXPECT_EQ(pixel(img, 16, 8), 0xFF0000FFu);
}

}  // namespace

namespace {

// A BITBLT without a bitmap through the whole renderer: the brush combined with the page
// once, from the extended call, not again through the rectangle the filter sends by default
// (PATINVERT twice would leave the page as it was).
TEST(BitmapWithoutBitmap, IsDrawnOnceThroughTheWholeRenderer) {
    for (auto [rop, want] : {std::pair{0x005A0049u, 0x00FFFFFFu}, std::pair{0x00F00021u, 0xFF0000FFu},
                             std::pair{0x00550009u, 0x000000FFu}}) {
        EmfBuilder b(rimagetest::one_to_one(64));
        b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x0000FF).u32(0);
        b.record(EMR_SELECTOBJECT).u32(1);
        Blt v = blt(8, 8, 48, 48, 0, 0, 0, 0);
        v.rop = rop;
        add_bitmap(b, EMR_BITBLT, v, nullptr);
        const Image img = rimagetest::rasterised(rimagetest::scene_of(b.bytes()), 64, 64);
        EXPECT_EQ(pixel(img, 32, 32), want) << std::hex << rop;
        EXPECT_EQ(pixel(img, 4, 4), 0xFFFFFFFFu) << std::hex << rop;
    }
}

}  // namespace
