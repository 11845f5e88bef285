// The PDF writer: one page the frame's physical size, drawing what the PNG writer draws
// (checked by pixel through pdftoppm), text as text in an embedded font, bitmaps at their own
// resolution, the same bytes for the same picture.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "font_release.h"
#include "program_run.h"
#include "render/render.h"
#include "render/text/text.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using emftest::EmfBuilder;

// Four bytes a pixel in the order R, G, B, A, with no padding between rows, so channel c of pixel
// i is px[i * 4 + c].
struct Rgba8 {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// Uses libpng's simplified reader: the first call reads the header, the last one converts the
// pixels to the format set in between, whatever colour type the file has. Returns false when
// either call fails.
bool decode_png(const std::string& png, Rgba8& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return false;
    img.format = PNG_FORMAT_RGBA;
    out.w = int(img.width), out.h = int(img.height);
    // PNG_IMAGE_SIZE works from the format and the dimensions, so the format has to be set first;
    // a 200 x 200 picture takes 160000 bytes.
    out.px.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr) != 0;
}

// A picture of shapes, a text run and a bitmap, on a 1000 x 1000 frame.
std::vector<uint8_t> sample() {
    EmfBuilder b;
    // An object's index is the first field of its create record, and the select record that
    // follows names it again: 1 the brush, 2 the pen, 3 the font. Colours are 0x00BBGGRR, so the
    // brush is red and the pen blue.
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x000000FF).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_CREATEPEN).u32(2).u32(0).i32(40).i32(40).u32(0x00FF0000);
    b.record(EMR_SELECTOBJECT).u32(2);
    b.record(EMR_RECTANGLE).rect(100, 100, 500, 400);
    b.record(EMR_ELLIPSE).rect(550, 100, 900, 450);
    // The largest values, 15 * 16 = 240 and 7 * 32 = 224, still fit in a byte, so no channel
    // spills into the next one.
    imagetest::Dib dib = imagetest::rgb_dib(16, 8, [](int32_t x, int32_t y) {
        return uint32_t((x * 16) << 16 | (y * 32) << 8 | 0x80);
    });
    imagetest::Blt v;
    v.x = 100, v.y = 750, v.cx = 800, v.cy = 200, v.cx_src = 16, v.cy_src = 8;
    imagetest::add_bitmap(b, EMR_STRETCHDIBITS, v, &dib);
    // A 150-unit Liberation Sans (Arial), in black.
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(3).i32(-150).i32(0).i32(0).i32(0).i32(700);
    b.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    std::u16string face = u"Arial";
    // The record's face name has a fixed length of 32 units, so the five letters are followed by
    // 27 zeros.
    face.resize(32, u'\0');
    b.utf16(face);
    b.record(EMR_SELECTOBJECT).u32(3);
    const std::u16string_view words = u"Page";
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, 0, 0).u32(1).f32(1.0f).f32(1.0f);
    // 76 is the string's offset from the start of the record: 8 bytes of type and size, 28 of
    // bounds, mode and scales, then 8 + 4 + 4 + 4 + 16 + 4 for the fields on this line. Another
    // field before the string would move it.
    b.pt32(120, 500).u32(uint32_t(words.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    b.utf16(words).align4();
    return b.bytes();
}

emfrender::Scene scene_of(const std::vector<uint8_t>& emf) {
    emfrender::Scene s;
    emfrender::build_scene(emftest::module(), emf, s);
    return s;
}

std::string temp_path(const std::string& name) {
    // The process id keeps test programs that run at the same time from writing over each other's
    // files.
    return (fs::temp_directory_path() / ("emfilter_pdf_" + std::to_string(::getpid()) + "_" + name)).string();
}

bool save(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return bool(f);
}

TEST(Pdf, OnePageTheFramesPhysicalSizeTheSameBytesEachTime) {
    emfrender::Scene s = scene_of(sample());
    std::string a, b, error;
    ASSERT_TRUE(emfrender::write_pdf(s, a, error)) << error;
    ASSERT_TRUE(emfrender::write_pdf(s, b, error)) << error;
    EXPECT_EQ(a.compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(a, b);
    size_t box = a.find("/MediaBox [ 0 0 ");
    ASSERT_NE(box, std::string::npos);
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(a.c_str() + box, "/MediaBox [ 0 0 %lf %lf", &w, &h), 2);
    ASSERT_GT(s.width_mm, 0);
    // A point is 1/72 inch and an inch 25.4 mm, so a frame 254 mm wide would need a box of 720
    // points.
    EXPECT_NEAR(w, s.width_mm * 72 / 25.4, 0.5);
    EXPECT_NEAR(h, s.height_mm * 72 / 25.4, 0.5);
}

#ifdef PDFTOPPM
TEST(Pdf, PopplerDrawsThePagesAsThePngAndFindsTheFontAndTheBitmap) {
    emfrender::Scene s = scene_of(sample());
    std::string pdf, png, error;
    ASSERT_TRUE(emfrender::write_pdf(s, pdf, error)) << error;
    const int side = 200;
    ASSERT_TRUE(emfrender::write_png(s, side, side, true, png, error)) << error;
    std::string file = temp_path("page.pdf"), stem = temp_path("page");
    ASSERT_TRUE(save(file, pdf));
    emftest::ToolRun r = emftest::run_program(
        PDFTOPPM, {"-png", "-singlefile", "-scale-to-x", std::to_string(side), "-scale-to-y", std::to_string(side),
                   file, stem});
    ASSERT_EQ(r.status, 0) << r.err;
    Rgba8 ours, theirs;
    ASSERT_TRUE(decode_png(png, ours));
    ASSERT_TRUE(decode_png(emftest::slurp(stem + ".png"), theirs));
    // The loop below reads side * side pixels from this picture, so a smaller one has to stop the
    // test here.
    ASSERT_EQ(theirs.w, side);
    ASSERT_EQ(theirs.h, side);
    // Edges are smoothed by two different rasterisers: most pixels agree closely, none of the
    // shapes, the bitmap or the text is missing.
    size_t close = 0, n = size_t(side) * side;
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        int worst = 0;
        // A pixel's difference is that of its worst colour channel; alpha is left out.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(ours.px[i * 4 + c]) - int(theirs.px[i * 4 + c])));
        close += worst <= 48;
        total += worst;
    }
    // Of 40000 pixels, at most 1200 may be off by more than 48. The rectangle alone covers 400 x
    // 300 of the 1000 x 1000 frame, 12 percent, so losing it would break this limit.
    EXPECT_GE(double(close) / double(n), 0.97);
    EXPECT_LE(total / double(n), 6.0);
    // The text is text, in a font the file carries.
    r = emftest::run_program(PDFFONTS, {file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Liberation"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" yes "), std::string::npos) << r.out;
    // The bitmap keeps its 16 x 8 pixels.
    r = emftest::run_program(PDFIMAGES, {"-list", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // The spaces are part of the match: they hold the two numbers to whole, adjacent columns of
    // the listing, so a width of 160 would not pass.
    EXPECT_NE(r.out.find("    16     8 "), std::string::npos) << r.out;
    // With the variable set, both files stay and the PNG writer's picture is saved beside them for
    // comparison.
    if (!std::getenv("EMFILTER_KEEP")) {
        fs::remove(file);
        fs::remove(stem + ".png");
    } else {
        save(stem + "_ours.png", png);
    }
}
#endif

}  // namespace
