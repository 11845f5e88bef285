#pragma once
// Pictures of EMF+ records: fed to the reader straight, or in comments of an EMF file through
// the whole renderer, and drawn at one device pixel a picture pixel.

#include <cstdint>
#include <vector>

#include "emfplus_builder.h"
#include "render/emfplus/reader.h"
#include "render/render.h"

namespace plustest {

using emftest::EmfPlusBuilder;

// The picture: 100 x 100 device pixels at 96 dpi.
constexpr int kSide = 100;

struct Picture {
    std::vector<uint8_t> rgba;
    int w = kSide, h = kSide;
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    // 0xRRGGBB of a pixel.
    uint32_t rgb(int x, int y) const {
        const uint8_t* p = at(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline emfrender::Scene empty_scene() {
    emfrender::Scene s;
    s.frame_w = s.frame_h = kSide;
    s.dpi_x = s.dpi_y = 96;
    return s;
}

inline Picture draw(const emfrender::Scene& scene, bool antialias = false) {
    Picture p;
    EXPECT_TRUE(emfrender::rasterise(scene, kSide, kSide, antialias, p.rgba));
    return p;
}

// The records, read in one comment, into a scene of their own.
inline emfrender::Scene scene_of(const std::vector<uint8_t>& records, emfrender::emfplus::ReaderOptions opts = {}) {
    emfrender::Scene scene = empty_scene();
    emfrender::emfplus::Reader reader(scene, std::move(opts));
    reader.on_records(records.data(), records.size(), 0);
    reader.finish();
    return scene;
}

inline Picture picture_of(EmfPlusBuilder& b) { return draw(scene_of(b.bytes())); }

}  // namespace plustest
