/*
 * Checks what text runs look like once written out, as pixels through cairo and as SVG elements.
 * For pixels, run_of builds a TextOp, draw paints it on white and copies the surface into a
 * Picture, and ink_of measures where a given colour lies, to be compared with the run's own
 * metrics. The builder and the drawing share one FontCache within a test. The SVG tests compare
 * the text of the element instead.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <thread>

#include "render/text/fonts.h"
#include "tests/render_text/ink.h"
#include "tests/render_text/text_calls.h"

namespace emfrender::text {
namespace {

using testing::Ink;
using testing::ink_of;
using testing::Picture;
using testing::Record;
using testing::run_of;
using testing::units_of;

// Paints the runs in order on a white w x h surface and returns its pixels as packed RGB. A run
// that fails to draw is reported without ending the function, so the surface is still released.
Picture draw(const std::vector<TextOp>& runs, FontCache& fonts, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    std::string error;
    for (const TextOp& r : runs) EXPECT_TRUE(draw_cairo(cr, r, fonts, true, error)) << error;
    cairo_destroy(cr);
    // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(s);
    Picture p{w, h, {}};
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows lie stride bytes apart, which may be more than 4 * w. A pixel is one 32-bit
            // word with red in bits 16 to 23, so shifting the word gives the same result in either
            // byte order.
            uint32_t px = *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
            p.rgb.push_back(uint8_t(px >> 16)), p.rgb.push_back(uint8_t(px >> 8)), p.rgb.push_back(uint8_t(px));
        }
    }
    cairo_surface_destroy(s);
    return p;
}

TEST(DrawCairo, InkLiesInTheRunsCellWithItsColour) {
    auto fonts = make_font_cache();
    TextBuilder b(fonts);
    TextContext ctx;
    ctx.text_colour = {200, 0, 0, 255};
    auto op = run_of(b, {.x = 20, .y = 20, .align = 0, .height = 30, .units = units_of("HELLO")}, ctx);
    ASSERT_TRUE(op);
    Picture p = draw({*op}, *fonts, 200, 100);
    Ink ink = ink_of(p, 200, 0, 0, 40);
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + op->width + 1);
    // The lower limit catches a run drawn too small, which the limit on the right edge alone would
    // let through.
    EXPECT_GT(ink.right, 20 + op->width * 0.8);
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, op->baseline_y + 1);
    // Capitals reach about 0.72 em above the baseline.
    EXPECT_NEAR(op->baseline_y - ink.top, 0.72 * 30, 3);
    EXPECT_EQ(ink_of(p, 0, 0, 0, 60).count, 0) << "ink of another colour";
}

TEST(DrawCairo, RotatedRunsInkLiesAlongItsLine) {
    auto fonts = make_font_cache();
    TextBuilder b(fonts);
    // The angle is in tenths of a degree, and -900 is a quarter turn counter-clockwise.
    auto op = run_of(b, {.x = 50, .y = 180, .minus_orientation = -900, .height = 24, .units = units_of("IIIIIIII")});
    ASSERT_TRUE(op);
    Picture p = draw({*op}, *fonts, 100, 200);
    Ink ink = ink_of(p, 0, 0, 0, 80);
    ASSERT_GT(ink.count, 50);
    // Turned a quarter counter-clockwise, the run climbs from (50, 180); aligned at its top, the
    // cell hangs to the right of the reference line.
    EXPECT_LE(ink.bottom, 181);
    // After the quarter turn the run's width is measured down the picture; the slack of 0.3 of the
    // size allows for the blank space beside the first and last letters.
    EXPECT_NEAR(ink.bottom - ink.top, op->width, op->size * 0.3);
    EXPECT_GE(ink.left, 49);
    EXPECT_LE(ink.right, 51 + op->ascent);
}

TEST(DrawCairo, OpaqueBoxAndUnderlineArePainted) {
    auto fonts = make_font_cache();
    TextBuilder b(fonts);
    TextContext ctx;
    ctx.opaque = true;
    ctx.background = {0, 0, 255, 255};
    // Alignment 24 is TA_BASELINE, so y = 40 is the baseline and the box reaches from 40 - ascent
    // to 40 + descent. The two spacings make the run 60 wide: from 10 to 70, with 69 as its last
    // pixel column.
    auto op = run_of(b, {.x = 10, .y = 40, .align = 24, .height = 20, .underline = true, .units = units_of("ab"),
                         .dx = {30, 30}},
                     ctx);
    ASSERT_TRUE(op);
    Picture p = draw({*op}, *fonts, 100, 80);
    Ink box = ink_of(p, 0, 0, 255, 10);
    EXPECT_NEAR(box.left, 10, 1);
    EXPECT_NEAR(box.right, 69, 1);
    EXPECT_NEAR(box.top, 40 - op->ascent, 1.5);
    EXPECT_NEAR(box.bottom, 40 + op->descent, 1.5);
    // The underline runs the whole run's width below the baseline.
    double mid = 40 + op->underline_offset;
    int dark = 0;
    // Takes the lowest blue value near the underline in each of 56 columns, a little inside the
    // box's ends. The box is pure blue, 255, and the black line pulls that value down, so a column
    // under 100 has the line in it.
    for (int x = 12; x < 68; ++x) {
        int least = 255;
        for (int y = int(std::floor(mid - op->line_thickness)); y <= int(std::ceil(mid + op->line_thickness)); ++y)
            least = std::min<int>(least, p.at(x, y)[2]);
        dark += least < 100;
    }
    EXPECT_GT(dark, 50);
}

TEST(DrawCairo, CjkAndSymbolGlyphsAreDrawn) {
    auto fonts = make_font_cache();
    TextBuilder b(fonts);
    auto cjk = run_of(b, {.x = 10, .y = 10, .align = 0, .face = "MS Gothic", .height = 30, .charset = 0x13A40000,
                          .units = {0x82A0, 0x8ABF}});
    auto ding = run_of(b, {.x = 10, .y = 60, .align = 0, .face = "Wingdings", .height = 30, .charset = 0x20000100,
                           .units = {0x4A}});
    ASSERT_TRUE(cjk && ding);
    // Ink alone would not tell a real glyph from a missing-glyph box, so the chosen family is
    // checked as well.
    EXPECT_EQ(cjk->family, "Noto Sans CJK JP");
    EXPECT_EQ(ding->chars, U"\uF04A");
    EXPECT_GT(ink_of(draw({*cjk}, *fonts, 120, 50), 0, 0, 0, 80).count, 60);
    EXPECT_GT(ink_of(draw({*ding}, *fonts, 120, 100), 0, 0, 0, 80).count, 30);
}

TEST(WriteSvg, TextElementCarriesPositionsFontAndEscapedText) {
    TextBuilder b(make_font_cache());
    TextContext ctx;
    ctx.text_colour = {255, 0, 16, 255};
    auto op = run_of(b, {.x = 10, .y = 20, .align = 24, .bold = true, .italic = true, .underline = true,
                         .units = units_of("a<&>"), .dx = {5, 5, 5, 5}},
                     ctx);
    ASSERT_TRUE(op);
    std::string svg;
    write_svg(svg, *op, " clip-path=\"url(#c1)\"");
    // The first character takes its position from the text element and the others from a tspan, at
    // 10 + 5, 10 + 10 and 10 + 15. Without rotation the clip goes on the text element itself.
    EXPECT_EQ(svg,
              "<text xml:space=\"preserve\" x=\"10\" y=\"20\" font-family=\"'Arial', 'Liberation Sans', "
              "sans-serif\" font-size=\"20\" font-weight=\"bold\" font-style=\"italic\" text-decoration=\"underline\" "
              "fill=\"#ff0010\" clip-path=\"url(#c1)\">a<tspan x=\"15\">&lt;</tspan><tspan x=\"20\">&amp;</tspan>"
              "<tspan x=\"25\">&gt;</tspan></text>");
}

TEST(WriteSvg, RotatedClippedRunGroupsTheClipOutsideTheTurn) {
    TextBuilder b(make_font_cache());
    auto op = run_of(b, {.x = 30, .y = 40, .minus_orientation = -450, .units = units_of("r\x01")});
    ASSERT_TRUE(op);
    std::string svg;
    write_svg(svg, *op, " clip-path=\"url(#c)\"");
    // A clip on the element that carries the transform would turn with the text, so it belongs on
    // a group around it.
    EXPECT_EQ(svg.rfind("<g clip-path=\"url(#c)\"><text", 0), 0u) << svg;
    EXPECT_NE(svg.find("transform=\"translate(30 40) rotate(-45) translate(-30 -40)\""), std::string::npos) << svg;
    // The control character \x01 is not allowed in XML 1.0 and comes out as a space.
    EXPECT_NE(svg.find(">r </text></g>"), std::string::npos) << svg;
}

TEST(WriteSvg, RunsWithoutSpacingAnchorAtTheirAlignment) {
    TextBuilder b(make_font_cache());
    // 26 is TA_BASELINE (24) plus TA_RIGHT (2). With no spacing values, x stays at the reference
    // point and text-anchor leaves the width to the viewer's own font.
    auto op = run_of(b, {.x = 100, .y = 20, .align = 26, .units = units_of("end")});
    ASSERT_TRUE(op);
    std::string svg;
    write_svg(svg, *op, "");
    EXPECT_NE(svg.find("x=\"100\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("text-anchor=\"end\""), std::string::npos) << svg;
}

}  // namespace
}  // namespace emfrender::text

namespace emfrender::text {
namespace {

TEST(DrawCairo, SymbolFontDrawsItsCodesWhileTheTextIsUnicode) {
    auto fonts = make_font_cache();
    TextBuilder b(fonts);
    auto op = testing::run_of(b, {.face = "Symbol", .charset = 0x20000100, .units = {'a', 'p'}});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->chars, U"\u03B1\u03C0");
    // Two strings are kept: chars holds the Greek letters for text output, glyph_chars the codes
    // as sent, by which this font's character map is searched.
    EXPECT_EQ(op->glyph_chars, U"ap");
    hb_font_t* shaper = fonts->shaper(op->font_file, op->font_index);
    ASSERT_NE(shaper, nullptr);
    for (char32_t c : op->glyph_chars) {
        hb_codepoint_t g = 0;
        EXPECT_TRUE(hb_font_get_nominal_glyph(shaper, c, &g)) << uint32_t(c);
    }
}

}  // namespace
}  // namespace emfrender::text

namespace emfrender::text {
namespace {

TEST(DrawCairo, ConversionsOnSeveralThreadsEachUseTheirOwnCache) {
    // The lambda captures nothing, and its cache, builder and runs are local to the thread. What
    // leaves it is one count, written to that thread's own int and read after the joins.
    auto convert = [](const char* face, int& ink_count) {
        auto fonts = make_font_cache();
        TextBuilder b(fonts);
        std::vector<TextOp> runs;
        for (int i = 0; i < 20; ++i) {
            // The 20 runs start at y = 5 to 81, four apart, so they overlap but begin well inside
            // the height of 120.
            auto op = testing::run_of(b, {.x = 5, .y = 5 + 4 * i, .align = 0, .face = face, .units = units_of("text")});
            if (op) runs.push_back(*op);
        }
        ink_count = testing::ink_of(draw(runs, *fonts, 80, 120), 0, 0, 0, 80).count;
    };
    int a = 0, b = 0, c = 0;
    std::thread t1(convert, "Arial", std::ref(a)), t2(convert, "Times New Roman", std::ref(b)),
        t3(convert, "MS Gothic", std::ref(c));
    t1.join(), t2.join(), t3.join();
    EXPECT_GT(a, 100);
    EXPECT_GT(b, 100);
    EXPECT_GT(c, 100);
}

}  // namespace
}  // namespace emfrender::text
