// Placed bitmaps as a browser shows their SVG: the source's colours up to sharp
// nearest-neighbour edges, mirroring, raster-operation blends over what is below, alpha blends
// and the sprite idiom; through the whole renderer, pattern-brush fills, a bitmap under a clip
// and a turning world transform, a JPEG's colour, and the bitmaps of corpus files.

#include <gtest/gtest.h>

#ifdef EMF_BROWSER_SUPPORT

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "image_fixtures.h"
#include "render/render.h"
#include "tests/browser/support/browser.h"

namespace {

using emftest::EmfBuilder;
using emftest::browser::Screenshot;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::Dib;
using rimagetest::colour_at;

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

const Dib& picture() {
    static const Dib d = rimagetest::make_dib(4, 2, 24, false, colour_at);
    return d;
}

const Dib& red_pixel() {
    static const Dib d = one(0xFF0000);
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

Screenshot shot_of(const std::string& chromium, const std::string& svg, int w, int h) {
    Screenshot shot;
    std::string error;
    EXPECT_TRUE(emftest::browser::screenshot_svg(chromium, svg, w, h, shot, error)) << error;
    EXPECT_EQ(shot.width, w);
    return shot;
}

// A pattern brush of the given type (EMR_CREATEDIBPATTERNBRUSHPT or EMR_CREATEMONOBRUSH),
// selected; then a rectangle filled with it.
void pattern_rectangle(EmfBuilder& b, uint32_t type, uint32_t handle, const Dib& dib, emftest::EmfRect r) {
    const std::vector<uint8_t> info = dib.info();
    b.record(type).u32(handle).u32(0);
    b.u32(32).u32(uint32_t(info.size())).u32(32 + uint32_t(info.size())).u32(uint32_t(dib.bits.size()));
    b.bytes(info).bytes(dib.bits);
    b.record(EMR_SELECTOBJECT).u32(handle);
    b.record(EMR_SELECTOBJECT).u32(0x80000008);  // NULL_PEN
    b.record(EMR_RECTANGLE).rect(r.left, r.top, r.right, r.bottom);
}

// Pattern brushes, a clipped bitmap, a turned one and a JPEG, as the renderer writes them.
TEST(Browser, WholeRendererBitmapsKeepTheirColoursUnderPatternsClipsAndTransforms) {
    const std::string chromium = emftest::browser::find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    EmfBuilder b(rimagetest::one_to_one(200));
    // A 2 by 2 tile of four colours, one device pixel a tile pixel, from the device origin.
    const Dib tile = rimagetest::make_dib(2, 2, 24, false, colour_at);
    pattern_rectangle(b, EMR_CREATEDIBPATTERNBRUSHPT, 1, tile, {0, 0, 40, 40});
    // A monochrome 8 by 8 tile: columns 0 to 3 are 0 bits, drawn in the text colour (dark red),
    // 4 to 7 are 1 bits, in the background colour (dark blue), as GDI paints a monochrome
    // brush; its own colour table (green and cyan) gives way.
    Dib mono = rimagetest::make_dib(8, 8, 1, false, [](int32_t x, int32_t) { return x < 4 ? 0u : 1u; });
    mono.extra = {0, 0xC0, 0, 0, 0xC0, 0xC0, 0, 0};
    b.record(EMR_SETTEXTCOLOR).u32(0x0000C0);
    b.record(EMR_SETBKCOLOR).u32(0xC00000);
    pattern_rectangle(b, EMR_CREATEMONOBRUSH, 2, mono, {48, 0, 88, 40});
    // A red bitmap over (100, 0)-(180, 80), clipped to (120, 20)-(160, 60).
    b.record(EMR_SAVEDC);
    b.record(EMR_INTERSECTCLIPRECT).rect(120, 20, 160, 60);
    add_bitmap(b, EMR_STRETCHDIBITS, blt(100, 0, 80, 80, 1, 1), &red_pixel());
    b.record(EMR_RESTOREDC).i32(-1);
    // A solid JPEG over (0, 100)-(40, 140).
    const std::string jpeg = rimagetest::jpeg_of(8, 8, 40, 160, 40);
    Dib jpg;
    jpg.width = 8, jpg.height = 8, jpg.depth = 0, jpg.compression = 4;
    jpg.bits.assign(jpeg.begin(), jpeg.end());
    add_bitmap(b, EMR_STRETCHDIBITS, blt(0, 100, 40, 40, 8, 8), &jpg);
    // Turned by 30 degrees about (100, 100): the 4 by 2 picture at (100, 100) 80 x 40 fills the
    // box between (100, 100) and (149.3, 174.6), the mapped corners, unturned.
    const float c = 0.8660254f, s = 0.5f;
    b.record(EMR_SETWORLDTRANSFORM).f32(c).f32(s).f32(-s).f32(c).f32(100 - 100 * c + 100 * s).f32(100 - 100 * s - 100 * c);
    add_bitmap(b, EMR_STRETCHDIBITS, blt(100, 100, 80, 40, 4, 2), &picture());
    const emfrender::Scene scene = rimagetest::scene_of(b.bytes());
    ASSERT_EQ(scene.placed.size(), 3u);
    const Screenshot shot = shot_of(chromium, emfrender::write_svg(scene), 200, 200);
    ASSERT_EQ(shot.width, 200);

    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x) expect_colour(shot, x, y, colour_at(x % 2, y % 2), 2, "image pattern");
    for (int x = 48; x < 88; x += 3) expect_colour(shot, x, 20, x % 8 < 4 ? 0xC00000 : 0x0000C0, 2, "monochrome pattern");
    expect_colour(shot, 121, 21, 0xFF0000, 2, "clipped bitmap, inside");
    expect_colour(shot, 158, 58, 0xFF0000, 2, "clipped bitmap, inside");
    expect_colour(shot, 110, 10, 0xFFFFFF, 2, "clipped bitmap, outside");
    expect_colour(shot, 170, 70, 0xFFFFFF, 2, "clipped bitmap, outside");
    expect_colour(shot, 20, 120, 0x28A028, 8, "JPEG");
    expect_colour(shot, 102, 102, colour_at(0, 0), 2, "turned, top-left");
    expect_colour(shot, 147, 102, colour_at(3, 0), 2, "turned, top-right");
    expect_colour(shot, 102, 172, colour_at(0, 1), 2, "turned, bottom-left (outside the turned rectangle)");
    expect_colour(shot, 147, 172, colour_at(3, 1), 2, "turned, bottom-right");
}

// Corpus files with bitmaps: where the renderer places a bitmap, the browser shows the
// source's colours at its four corners.
TEST(Browser, CorpusBitmapCornersHaveTheSourceColours) {
    const std::string chromium = emftest::browser::find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium: install chromium-headless-shell or set EMFILTER_CHROMIUM";
    const std::filesystem::path dir = std::filesystem::path(EMF_CORPUS_DIR) / "real";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no corpus at " << dir;
    for (const char* name : {"test-041.emf", "test-048.emf"}) {
        std::ifstream in(dir / name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) GTEST_SKIP() << "no " << name << " in the corpus";
        const emfrender::Scene scene = rimagetest::scene_of(bytes);
        ASSERT_FALSE(scene.placed.empty()) << name;
        const int w = 800, h = std::max(1, int(std::lround(800 * scene.frame_h / scene.frame_w)));
        const Screenshot shot = shot_of(chromium, emfrender::write_svg(scene), w, h);
        ASSERT_EQ(shot.width, w) << name;
        // The largest plain copy (in these files a 10 by 10 bitmap of four coloured quarters,
        // upside down, its pixels blocks of several screen pixels).
        const emfrender::ImageOp* op = nullptr;
        for (const auto& p : scene.placed)
            if (p.blend == emfrender::Blend::Normal && (!op || std::abs(p.u_x * p.v_y) > std::abs(op->u_x * op->v_y)))
                op = &p;
        ASSERT_TRUE(op) << name;
        const emfrender::Image& img = scene.images[size_t(op->image)];
        const double kx = w / scene.frame_w, ky = h / scene.frame_h;
        std::set<uint32_t> colours;
        for (int corner = 0; corner < 4; ++corner) {
            const int right = corner & 1, bottom = corner >> 1;
            // The corner pixel of the source rectangle, and the screen pixel at its centre.
            const double fx = right ? 1 - 0.5 / op->src_w : 0.5 / op->src_w;
            const double fy = bottom ? 1 - 0.5 / op->src_h : 0.5 / op->src_h;
            const double dx = op->origin_x + fx * op->u_x + fy * op->v_x, dy = op->origin_y + fx * op->u_y + fy * op->v_y;
            const int sx = int(op->src_x + fx * op->src_w), sy = int(op->src_y + fy * op->src_h);
            const uint32_t want = rimagetest::pixel(img, sx, sy) >> 8;
            colours.insert(want);
            expect_colour(shot, int((dx - scene.frame_x) * kx), int((dy - scene.frame_y) * ky), want, 40, name);
        }
        EXPECT_EQ(colours.size(), 4u) << name << ": the corners should differ, so that they show the orientation";
    }
}

}  // namespace

#endif
