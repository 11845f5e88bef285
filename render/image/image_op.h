#pragma once
// Bitmaps of a scene and their placements.

#include <cstdint>
#include <string>
#include <vector>

namespace emfrender {

enum class Blend : uint8_t;

// A decoded bitmap: rows top first, 4 bytes a pixel (R, G, B, A, straight alpha).
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // True when every alpha byte is 255.
    bool opaque = true;
    // The bitmap as PNG bytes (made once, on demand, by the writers' image code).
    mutable std::string png;
    // The JPEG file the bitmap came from, drawn as it is where a writer can (empty otherwise).
    std::string jpeg;
    // Drawn by one placement only: a streaming conversion lets go of it once that is drawn.
    bool once = false;

    // Sets `opaque` from the alpha bytes.
    void find_opaque() {
        opaque = true;
        for (size_t i = 3; i < rgba.size(); i += 4)
            if (rgba[i] != 255) {
                opaque = false;
                return;
            }
    }
};

// A bitmap drawn into a parallelogram of the device.
struct ImageOp {
    // Index into Scene::images.
    int32_t image = -1;
    // Source rectangle in image pixels (x, y from the top-left, width, height; negative
    // sizes mirror).
    double src_x = 0, src_y = 0, src_w = 0, src_h = 0;
    // Device corner of the source's top-left, and the device vectors along the source's
    // width and height (the whole source rectangle maps onto origin, origin+u, origin+v).
    double origin_x = 0, origin_y = 0, u_x = 0, u_y = 0, v_x = 0, v_y = 0;
    // Constant opacity 0..1 applied on top of the bitmap's own alpha.
    double opacity = 1;
    // Enlarge with nearest-neighbour sampling (as GDI does) rather than smoothing.
    bool nearest = true;
    // How it combines with what is below: the same blend as its scene operation's, so that
    // the SVG of the placement alone says it (0 is Blend::Normal).
    Blend blend{};
    // The raster operation exactly, as a binary one with the bitmap (as stored here) in the
    // place of the pen (13: a copy); `blend` is its nearest blend mode.
    uint8_t rop2 = 13;
};

}  // namespace emfrender
