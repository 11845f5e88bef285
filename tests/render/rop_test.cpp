// Shapes drawn with each of GDI's 16 binary raster operations: the PNG writer's pixels are the
// bitwise result of the brush or pen colour and the pixel below, on white and on a colour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "render/scene/rop.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;

constexpr int kSide = 160;
// The backdrop colour under the lower half, and a brush with no channel 0 or 255.
constexpr emfrender::Rgba kBackdrop{200, 150, 60, 255}, kBrush{90, 200, 30, 255};

uint32_t colorref(emfrender::Rgba c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }

void brush(EmfBuilder& b, uint32_t handle, emfrender::Rgba c) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colorref(c)).u32(0);
    b.record(EMR_SELECTOBJECT).u32(handle);
}

std::vector<uint8_t> pixels_of(const EmfBuilder& b) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(emfrender::rasterise(scene, kSide, kSide, false, rgba));
    return rgba;
}

emfrender::Rgba pixel(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = rgba.data() + (size_t(y) * kSide + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

emfrender::Rgba expected(uint8_t rop2, emfrender::Rgba pen, emfrender::Rgba below) {
    return {emfrender::rop2_apply(rop2, pen.r, below.r), emfrender::rop2_apply(rop2, pen.g, below.g),
            emfrender::rop2_apply(rop2, pen.b, below.b), 255};
}

std::string text(emfrender::Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST(RasterOperations, TruthTablesAreGdis) {
    // Pen 0b1100, pixel 0b1010 per nibble: each code's result is its own truth table.
    const uint8_t pen = 0xCC, dst = 0xAA;
    const uint8_t want[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    for (uint8_t rop = 1; rop <= 16; ++rop) EXPECT_EQ(emfrender::rop2_apply(rop, pen, dst), want[rop - 1]) << int(rop);
}

TEST(RasterOperations, EachOperationOnWhiteAndOnAColour) {
    // Sixteen columns of the brush, each with its operation, over a white upper half and a
    // coloured lower half.
    EmfBuilder b;
    b.record(EMR_SELECTOBJECT).u32(0x80000008);
    brush(b, 1, kBackdrop);
    b.record(EMR_RECTANGLE).rect(0, 500, 1000, 1000);
    brush(b, 2, kBrush);
    for (int rop = 1; rop <= 16; ++rop) {
        b.record(EMR_SETROP2).u32(uint32_t(rop));
        b.record(EMR_RECTANGLE).rect((rop - 1) * 62, 0, (rop - 1) * 62 + 50, 1000);
    }
    const auto rgba = pixels_of(b);
    const emfrender::Rgba white{255, 255, 255, 255};
    for (int rop = 1; rop <= 16; ++rop) {
        const int x = ((rop - 1) * 62 + 25) * kSide / 1000;
        for (auto [y, below] : {std::pair{kSide / 4, white}, std::pair{3 * kSide / 4, kBackdrop}}) {
            const emfrender::Rgba want = expected(uint8_t(rop), kBrush, below), got = pixel(rgba, x, y);
            EXPECT_EQ(text(got), text(want)) << "operation " << rop << " over " << text(below);
        }
    }
}

TEST(RasterOperations, AreaAndOutlineEachCombineWithWhatIsBelow) {
    // An exclusive-or box with a thick exclusive-or pen: the outline over the area is the
    // page xor brush xor pen, as a device applies the operation to the area, then the outline.
    EmfBuilder b;
    const emfrender::Rgba pen{0, 255, 0, 255};
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(100).i32(100).u32(colorref(pen));
    b.record(EMR_SELECTOBJECT).u32(1);
    brush(b, 2, kBrush);
    b.record(EMR_SETROP2).u32(7);
    b.record(EMR_RECTANGLE).rect(200, 200, 800, 800);
    const auto rgba = pixels_of(b);
    const emfrender::Rgba white{255, 255, 255, 255};
    const emfrender::Rgba area = expected(7, kBrush, white);
    EXPECT_EQ(text(pixel(rgba, 80, 80)), text(area));
    // Inside the pen's width on the box edge (x 200 = pixel 32): both applied.
    EXPECT_EQ(text(pixel(rgba, 35, 80)), text(expected(7, pen, area)));
    // Outside the box, the pen alone.
    EXPECT_EQ(text(pixel(rgba, 29, 80)), text(expected(7, pen, white)));
}

TEST(RasterOperations, ACodeOutsideTheSixteenKeepsTheOperation) {
    EmfBuilder b;
    b.record(EMR_SELECTOBJECT).u32(0x80000008);
    brush(b, 1, kBrush);
    b.record(EMR_SETROP2).u32(7);
    b.record(EMR_SETROP2).u32(0);
    b.record(EMR_SETROP2).u32(17);
    b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
    EXPECT_EQ(text(pixel(pixels_of(b), 80, 80)), text(expected(7, kBrush, {255, 255, 255, 255})));
}

TEST(RasterOperations, AWidePenReachesAsFarAsWithoutAnOperation) {
    // A mitred, square-capped geometric pen over a sharp corner: its tip lies far beyond half
    // the pen from any point of the line. Inverting white paints black wherever the pen
    // covers, so it must cover the very pixels the black pen covers.
    constexpr uint32_t kGeometric = 0x10000, kSquare = 0x100, kMiter = 0x2000;
    auto corner = [](uint32_t rop2, uint32_t colour) {
        EmfBuilder b;
        b.record(EMR_EXTCREATEPEN).u32(1).u32(0).u32(0).u32(0).u32(0);
        b.u32(kGeometric | kSquare | kMiter).u32(80).u32(0).u32(colour).u32(0).u32(0);
        b.record(EMR_SELECTOBJECT).u32(1);
        b.record(EMR_SETROP2).u32(rop2);
        b.record(EMR_POLYLINE).rect(100, 100, 900, 900).u32(3).pt32(100, 900).pt32(500, 100).pt32(900, 900);
        return pixels_of(b);
    };
    constexpr uint8_t kNot = 6;
    const auto inverted = corner(kNot, 0x00FFFFFF), black = corner(emfrender::kRop2Copy, 0);
    EXPECT_TRUE(inverted == black);
    // The mitre's tip, 90 units above the corner (the pen's half is 40).
    EXPECT_EQ(text(pixel(inverted, 80, 4)), "0,0,0");
}

}  // namespace
