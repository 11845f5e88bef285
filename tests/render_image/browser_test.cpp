// Placed bitmaps as a browser shows their SVG: the source's colours up to sharp
// nearest-neighbour edges, mirroring, raster-operation blends over what is below, alpha blends
// and the sprite idiom.

#include <gtest/gtest.h>

#ifdef EMF_BROWSER_SUPPORT

#include "image_fixtures.h"
#include "tests/browser/support/browser.h"

namespace {

using emftest::EmfBuilder;
using emftest::browser::Screenshot;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::Dib;

uint32_t colour_at(int32_t x, int32_t y) {
    static const uint32_t kColours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
                                           {0x00FFFF, 0xFF00FF, 0x800000, 0x008000}};
    return kColours[y][x];
}

Blt blt(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t ws, int32_t hs, uint32_t rop = 0x00CC0020) {
    Blt v;
    v.x = x, v.y = y, v.cx = cx, v.cy = cy, v.cx_src = ws, v.cy_src = hs, v.rop = rop;
    return v;
}

// A bitmap of one pixel.
Dib one(uint32_t rgb) {
    Dib d = rimagetest::make_dib(1, 1, 24, false, [](int32_t, int32_t) { return 0u; });
    d.bits = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
    return d;
}

void expect_colour(const Screenshot& s, int x, int y, uint32_t rgb, int tolerance, const char* what) {
    const uint8_t* p = s.at(x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], int(rgb >> (16 - 8 * c) & 255), tolerance) << what << " at " << x << "," << y;
}

TEST(Browser, PlacedBitmapsKeepTheirPixelsBlendsAndAlpha) {
    const std::string chromium = emftest::browser::find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    const Dib picture = rimagetest::make_dib(4, 2, 24, false, colour_at);
    const Dib grey = one(0x808080), red = one(0xFF0000), blue = one(0x0000FF);
    EmfBuilder b;
    // Enlarged 40 times, then upside down below it.
    add_bitmap(b, EMR_STRETCHDIBITS, blt(0, 0, 160, 80, 4, 2), &picture);
    add_bitmap(b, EMR_STRETCHDIBITS, blt(0, 180, 160, -80, 4, 2), &picture);
    // Raster operations over a grey backdrop.
    add_bitmap(b, EMR_STRETCHDIBITS, blt(200, 0, 200, 100, 1, 1), &grey);
    add_bitmap(b, EMR_STRETCHBLT, blt(210, 10, 40, 40, 1, 1, 0x008800C6), &red);
    add_bitmap(b, EMR_STRETCHBLT, blt(260, 10, 40, 40, 1, 1, 0x00EE0086), &blue);
    add_bitmap(b, EMR_STRETCHBLT, blt(310, 10, 40, 40, 1, 1, 0x00660046), &red);
    // Red at half coverage (premultiplied), blended over white.
    Dib half = rimagetest::make_dib(1, 1, 32, false, [](int32_t, int32_t) { return 0x80800000u; });
    add_bitmap(b, EMR_ALPHABLEND, blt(210, 120, 40, 40, 1, 1, 0x01FF0000), &half);
    // Inverted, masked, inverted: grey where the mask is white must leave the page white.
    Dib sprite = rimagetest::make_dib(2, 1, 24, false, [](int32_t x, int32_t) { return x ? 0xFF0000u : 0x808080u; });
    Dib mask = rimagetest::make_dib(2, 1, 1, false, [](int32_t x, int32_t) { return x ? 1u : 0u; });
    mask.extra = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    add_bitmap(b, EMR_STRETCHBLT, blt(300, 120, 80, 40, 2, 1, 0x00660046), &sprite);
    add_bitmap(b, EMR_STRETCHDIBITS, blt(300, 120, 80, 40, 2, 1, 0x008800C6), &mask);
    add_bitmap(b, EMR_STRETCHBLT, blt(300, 120, 80, 40, 2, 1, 0x00660046), &sprite);
    rimagetest::Converted r = rimagetest::convert_images(b.bytes());
    ASSERT_EQ(r.ops.size(), 9u);

    Screenshot shot;
    std::string error;
    ASSERT_TRUE(emftest::browser::screenshot_svg(chromium, rimagetest::svg_document(r.scene, 400, 200), 400, 200,
                                                 shot, error))
        << error;
    ASSERT_EQ(shot.width, 400);
    // Corner pixels of every block, and the two sides of a block edge, are exact.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            expect_colour(shot, 40 * x, 40 * y, colour_at(x, y), 0, "top-left of a block");
            expect_colour(shot, 40 * x + 39, 40 * y + 39, colour_at(x, y), 0, "bottom-right of a block");
            expect_colour(shot, 40 * x + 20, 179 - 40 * y, colour_at(x, y), 0, "mirrored");
        }
    expect_colour(shot, 225, 25, 0x800000, 3, "SRCAND: grey times red");
    expect_colour(shot, 275, 25, 0x8080FF, 3, "SRCPAINT: grey screen blue");
    expect_colour(shot, 325, 25, 0x7F8080, 3, "SRCINVERT: difference of grey and red");
    expect_colour(shot, 205, 25, 0x808080, 3, "the backdrop");
    expect_colour(shot, 225, 135, 0xFF8080, 4, "half red over white");
    expect_colour(shot, 315, 135, 0xFFFFFF, 3, "the sprite's see-through half");
    expect_colour(shot, 365, 135, 0xFF0000, 3, "the sprite's red half");
}

}  // namespace

#endif
