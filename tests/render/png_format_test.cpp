// The PNG writer's files: RGB when every pixel is opaque, RGBA otherwise, and in both the
// very pixels the picture was drawn with, whatever the width.

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;

// PNG colour types.
constexpr int kRgb = 2, kRgba = 6;

struct Decoded {
    int colour_type = -1;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Decoded decode(const std::string& png) {
    Decoded d;
    // The colour type is the tenth byte of IHDR's data, after the signature and the chunk's
    // length and type.
    if (png.size() > 25) d.colour_type = uint8_t(png[25]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) return {};
    d.width = int(image.width), d.height = int(image.height);
    return d;
}

// A red box on part of the frame and a smoothed blue ellipse over its corner; or, `covered`,
// a box over the whole frame under them.
emfrender::Scene picture(bool covered) {
    EmfBuilder b;
    b.record(EMR_SELECTOBJECT).u32(0x80000008);
    auto brush = [&](uint32_t handle, uint32_t colour) {
        b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colour).u32(0);
        b.record(EMR_SELECTOBJECT).u32(handle);
    };
    if (covered) {
        brush(3, 0x0000FF00);
        b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
    }
    brush(1, 0x000000FF);
    b.record(EMR_RECTANGLE).rect(100, 150, 600, 700);
    brush(2, 0x00FF0000);
    b.record(EMR_ELLIPSE).rect(450, 500, 950, 950);
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    return scene;
}

TEST(PngFormat, OpaquePicturesAreRgbOthersRgbaWithTheSamePixels) {
    struct Case {
        const char* name;
        emfrender::Rgba background;
        bool covered;
        int colour_type;
    };
    const Case cases[] = {
        {"white", {255, 255, 255, 255}, false, kRgb},
        {"an opaque colour", {10, 200, 30, 255}, false, kRgb},
        {"transparent", {0, 0, 0, 0}, false, kRgba},
        {"half transparent", {0, 128, 255, 128}, false, kRgba},
        // Drawn over everywhere, the picture is opaque whatever the background.
        {"transparent, covered", {0, 0, 0, 0}, true, kRgb},
    };
    // Widths of whole groups of four pixels and of one to three more.
    for (int width : {40, 37, 1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at width " + std::to_string(width));
            const emfrender::Scene scene = picture(c.covered);
            const int height = 23;
            std::vector<uint8_t> drawn;
            ASSERT_TRUE(emfrender::rasterise(scene, width, height, true, drawn, c.background));
            std::string png, error;
            ASSERT_TRUE(emfrender::write_png(scene, width, height, true, png, error, c.background)) << error;
            const Decoded d = decode(png);
            EXPECT_EQ(d.colour_type, c.colour_type);
            EXPECT_EQ(d.width, width);
            EXPECT_EQ(d.height, height);
            EXPECT_TRUE(d.rgba == drawn);
        }
    }
}

}  // namespace
