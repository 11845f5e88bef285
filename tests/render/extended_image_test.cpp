// The interpreter draws gradient fills and bitmap records without a bitmap from the filter's
// extended calls: fed here as the filter sends them (payloads laid out as the public header
// documents), checked by the PNG writer's pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emfilter/emfilter.h"
#include "render/gdi/interp.h"
#include "render/render.h"
#include "render/scene/rop.h"

namespace {

using emfrender::Rgba;

// A payload in little-endian fields.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& u16(uint16_t v) {
        b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// The file's bytes (no image stream): what pattern brushes read.
class FileBytes : public emfrender::image::Source {
public:
    std::vector<uint8_t> file;
    bool file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) override {
        if (at > file.size() || file.size() - at < length) return false;
        out.assign(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + length));
        return true;
    }
};

// A picture of 100 x 100 device units fed calls, drawn 100 x 100 pixels.
class Picture {
public:
    Picture() : interp_(scene_, source_) {
        Bytes h;
        h.u32(0).i32(0).i32(0).i32(100).i32(100).zeros(EMF_GRAPHIC_HEADER_SIZE - 20);
        interp_.on_graphic_header(h.b.data());
    }
    void item(uint16_t code, const Bytes& p) { interp_.on_item(code, uint16_t(p.b.size()), p.b.data()); }
    void attr(uint16_t code, const Bytes& p) { interp_.on_attr(code, uint16_t(p.b.size()), p.b.data()); }
    void solid_brush(uint32_t colour) { attr(EMF_ATTR_BRUSH, Bytes().u32(EMF_BRUSH_SOLID).u32(colour).u32(0)); }
    void box(int32_t l, int32_t t, int32_t r, int32_t b) {
        attr(EMF_ATTR_PEN, Bytes().u32(5).i32(0).u32(0).u32(0));
        item(EMF_ITEM_RECTANGLE, Bytes().i32(l).i32(t).i32(r).i32(b));
    }
    // A gradient fill: vertices (x, y, colour) and mesh indices.
    void gradient(uint32_t mode, const std::vector<std::tuple<int32_t, int32_t, uint32_t>>& vertices,
                  const std::vector<uint32_t>& mesh, uint32_t meshes) {
        item(EMF_XITEM_GRADIENT, Bytes()
                                     .u32(mode)
                                     .u32(uint32_t(vertices.size()))
                                     .u32(meshes)
                                     .u32(mode == 2 ? 12 : 8)
                                     .zeros(16)
                                     .u32(uint32_t(vertices.size()))
                                     .u32(meshes));
        Bytes v;
        for (auto [x, y, c] : vertices)
            v.i32(x).i32(y).u16(uint16_t((c & 255) << 8)).u16(uint16_t(((c >> 8) & 255) << 8))
                .u16(uint16_t(((c >> 16) & 255) << 8)).u16(0);
        item(EMF_XITEM_GRADIENT_VERTICES, v);
        Bytes m;
        for (uint32_t i : mesh) m.u32(i);
        item(EMF_XITEM_GRADIENT_MESH, m);
        item(EMF_XITEM_END, Bytes().u32(EMF_XITEM_GRADIENT));
    }
    // A BITBLT without a bitmap over (x, y, cx, cy).
    void blit(uint32_t rop, int32_t x, int32_t y, int32_t cx, int32_t cy) {
        item(EMF_XITEM_BITMAP,
             Bytes().u32(EMR_BITBLT).zeros(16).i32(x).i32(y).i32(cx).i32(cy).zeros(24).u32(rop).zeros(172 - 64));
    }
    // A pattern brush record (style 3 monochrome, 6 DIB) whose bitmap is put in the file,
    // selected.
    void pattern_brush(uint32_t handle, uint32_t style, const Bytes& info, const Bytes& bits) {
        const auto info_at = uint32_t(source_.file.size());
        source_.file.insert(source_.file.end(), info.b.begin(), info.b.end());
        const auto bits_at = uint32_t(source_.file.size());
        source_.file.insert(source_.file.end(), bits.b.begin(), bits.b.end());
        item(EMF_XITEM_BRUSH, Bytes()
                                  .u32(handle)
                                  .u32(style == 3 ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT)
                                  .u32(style)
                                  .zeros(12)
                                  .u32(info_at)
                                  .u32(uint32_t(info.b.size()))
                                  .u32(bits_at)
                                  .u32(uint32_t(bits.b.size())));
        attr(EMF_XATTR_OBJECT, Bytes().u32(EMR_SELECTOBJECT).u32(handle));
        attr(EMF_ATTR_BRUSH, Bytes().u32(style == 3 ? EMF_BRUSH_MONO_PATTERN : EMF_BRUSH_IMAGE_PATTERN).u32(0).u32(1));
    }
    emfrender::Scene& scene() {
        if (!finished_) interp_.finish(), finished_ = true;
        return scene_;
    }
    Rgba at(int x, int y) {
        if (rgba_.empty()) {
            EXPECT_TRUE(emfrender::rasterise(scene(), 100, 100, false, rgba_));
        }
        const uint8_t* p = rgba_.data() + (size_t(y) * 100 + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    emfrender::Scene scene_;
    FileBytes source_;
    emfrender::Interpreter interp_;
    bool finished_ = false;
    std::vector<uint8_t> rgba_;
};

std::string text(Rgba c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

void expect_near(Rgba got, Rgba want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where << ": " << text(got) << " for " << text(want);
    EXPECT_NEAR(got.g, want.g, tolerance) << where << ": " << text(got) << " for " << text(want);
    EXPECT_NEAR(got.b, want.b, tolerance) << where << ": " << text(got) << " for " << text(want);
}

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST(GradientFill, RectanglesShadeAlongTheirAxis) {
    Picture p;
    // Horizontal, its vertices given right to left: the colour at the left edge is the
    // left vertex's. Vertical below it.
    p.gradient(0, {{90, 50, kBlue}, {10, 10, kRed}}, {0, 1}, 1);
    p.gradient(1, {{10, 50, kGreen}, {90, 90, kWhite}}, {0, 1}, 1);
    expect_near(p.at(10, 30), {255, 0, 0, 255}, 8, "left");
    expect_near(p.at(89, 30), {0, 0, 255, 255}, 8, "right");
    expect_near(p.at(50, 30), {128, 0, 128, 255}, 8, "middle");
    expect_near(p.at(50, 50), {0, 255, 0, 255}, 8, "top");
    expect_near(p.at(50, 89), {255, 255, 255, 255}, 8, "bottom");
    expect_near(p.at(50, 70), {128, 255, 128, 255}, 8, "halfway down");
    expect_near(p.at(5, 30), {255, 255, 255, 255}, 0, "outside");
}

TEST(GradientFill, TrianglesShadeBetweenTheirCorners) {
    Picture p;
    p.gradient(2, {{0, 0, kRed}, {99, 0, kGreen}, {0, 99, kBlue}}, {0, 1, 2}, 1);
    expect_near(p.at(1, 1), {255, 0, 0, 255}, 10, "red corner");
    expect_near(p.at(96, 1), {0, 255, 0, 255}, 12, "green corner");
    expect_near(p.at(1, 96), {0, 0, 255, 255}, 12, "blue corner");
    expect_near(p.at(33, 33), {85, 85, 85, 255}, 10, "centroid");
    expect_near(p.at(80, 80), {255, 255, 255, 255}, 0, "outside");
}

TEST(GradientFill, IndicesAndCountsBeyondTheVerticesDrawNothingOfThem) {
    Picture p;
    // A mesh naming a vertex that was never sent, more indices than the begin announced,
    // pieces before any begin and an end of no open fill.
    p.item(EMF_XITEM_GRADIENT_VERTICES, Bytes().i32(0).i32(0).zeros(8));
    p.item(EMF_XITEM_END, Bytes().u32(EMF_XITEM_GRADIENT));
    p.gradient(0, {{0, 0, kRed}, {50, 50, kRed}}, {0, 7, 0, 1, 0, 1}, 1);
    p.gradient(2, {{0, 0, kRed}, {99, 0, kRed}}, {0, 1, 2}, 1);
    expect_near(p.at(10, 10), {255, 255, 255, 255}, 0, "first rectangle names vertex 7");
    EXPECT_EQ(p.scene().shapes.size(), 0u);
}

TEST(BitmapWithoutBitmap, OperationsThatReadNoSourceCombineTheBrushWithThePage) {
    // Each operation over a blue left half and a white right half, in red.
    struct Case {
        uint32_t rop;
        uint8_t rop2;
    };
    const Case cases[] = {{0x00000042, 1},  {0x00FF0062, 16}, {0x00550009, 6},
                          {0x00F00021, 13}, {0x005A0049, 7},  {0x000F0001, 4}};
    for (const Case& c : cases) {
        Picture p;
        p.solid_brush(kBlue);
        p.box(0, 0, 50, 100);
        p.solid_brush(kRed);
        p.blit(c.rop, 0, 20, 100, 60);
        for (auto [x, below] : {std::pair{25, Rgba{0, 0, 255, 255}}, std::pair{75, Rgba{255, 255, 255, 255}}}) {
            const Rgba want{emfrender::rop2_apply(c.rop2, 255, below.r), emfrender::rop2_apply(c.rop2, 0, below.g),
                            emfrender::rop2_apply(c.rop2, 0, below.b), 255};
            expect_near(p.at(x, 50), want, 0, "operation " + std::to_string(c.rop) + " at x " + std::to_string(x));
        }
        expect_near(p.at(75, 10), {255, 255, 255, 255}, 0, "above the destination");
    }
}

// A bottom-up BITMAPINFOHEADER.
Bytes dib_header(int32_t w, int32_t h, uint16_t depth) {
    return Bytes().u32(40).i32(w).i32(h).u16(1).u16(depth).zeros(24);
}

TEST(PatternBrush, AMonochromeBrushOfAnySizePaintsZerosInTheTextColourAndOnesInTheBackground) {
    Picture p;
    p.attr(EMF_ATTR_TEXT_COLOR, Bytes().u32(kRed));
    p.attr(EMF_ATTR_BK_COLOR, Bytes().u32(kBlue));
    // 32 by 2 pixels: the top row 8 ones, 8 zeros, 8 ones, 8 zeros; the bottom row the reverse.
    // Its own colour table (black, white) gives way.
    Bytes info = dib_header(32, 2, 1).u32(0).u32(0xFFFFFF);
    Bytes bits = Bytes().u32(0xFF00FF00).u32(0x00FF00FF);
    p.pattern_brush(1, 3, info, bits);
    p.box(0, 0, 100, 10);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (auto [x, y, want] : {std::tuple{2, 0, blue}, std::tuple{10, 0, red}, std::tuple{18, 0, blue},
                              std::tuple{26, 0, red}, std::tuple{34, 0, blue}, std::tuple{2, 1, red},
                              std::tuple{26, 1, blue}, std::tuple{66, 2, blue}})
        expect_near(p.at(x, y), want, 0, "pixel " + std::to_string(x) + "," + std::to_string(y));
}

TEST(PatternBrush, ADibBrushKeepsItsColoursWhole) {
    Picture p;
    // 20 by 1 pixels of 24 bits: green, then from pixel 17 on blue.
    Bytes bits;
    for (int x = 0; x < 20; ++x) {
        const uint32_t c = x < 17 ? 0x00FF00u : 0xFF0000u;  // stored blue, green, red
        bits.b.push_back(uint8_t(c >> 16)), bits.b.push_back(uint8_t(c >> 8)), bits.b.push_back(uint8_t(c));
    }
    p.pattern_brush(2, 6, dib_header(20, 1, 24), bits);
    p.box(0, 0, 100, 10);
    expect_near(p.at(5, 5), {0, 255, 0, 255}, 0, "green part");
    expect_near(p.at(18, 5), {0, 0, 255, 255}, 0, "pixel 18, beyond 16");
    expect_near(p.at(38, 5), {0, 0, 255, 255}, 0, "its repeat");
}

TEST(PatternBrush, ARestoredDeviceContextPaintsWithTheBrushItSaved) {
    Picture p;
    // Brush 1 green, saved; brush 2 blue; restored: green again.
    Bytes green, blue;
    for (int i = 0; i < 4; ++i) green.b.insert(green.b.end(), {0, 255, 0}), blue.b.insert(blue.b.end(), {255, 0, 0});
    p.pattern_brush(1, 6, dib_header(4, 1, 24), green);
    p.attr(EMF_XATTR_SAVE_DC, Bytes().u32(0).u32(1));
    p.pattern_brush(2, 6, dib_header(4, 1, 24), blue);
    p.box(0, 0, 100, 10);
    p.attr(EMF_XATTR_RESTORE_DC, Bytes().i32(-1).u32(1).u32(0));
    p.attr(EMF_ATTR_BRUSH, Bytes().u32(EMF_BRUSH_IMAGE_PATTERN).u32(0).u32(1));
    p.box(0, 50, 100, 60);
    expect_near(p.at(5, 5), {0, 0, 255, 255}, 0, "while brush 2 is selected");
    expect_near(p.at(5, 55), {0, 255, 0, 255}, 0, "after the restore");
}

}  // namespace
