/*
 * Turns the RGBA bytes from emfrender::rasterise into a Screenshot by blending each pixel over
 * white.
 */
#include "tests/browser/support/rasterised.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"

namespace emftest::browser {

Screenshot rasterised(const emfrender::Scene& scene, int w, int h) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(emfrender::rasterise(scene, w, h, true, rgba));
    Screenshot s;
    s.width = w, s.height = h;
    s.rgb.resize(size_t(w) * size_t(h) * 3);
    // Pixels that a short buffer lacks stay black.
    for (size_t i = 0; i < size_t(w) * size_t(h) && i * 4 + 3 < rgba.size(); ++i) {
        unsigned a = rgba[i * 4 + 3];
        // A channel of 0 at alpha 51 becomes 204.
        for (size_t c = 0; c < 3; ++c) s.rgb[i * 3 + c] = uint8_t((rgba[i * 4 + c] * a + 255 * (255 - a)) / 255);
    }
    return s;
}

}  // namespace emftest::browser
