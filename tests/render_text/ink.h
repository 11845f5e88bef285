#pragma once
// Where a picture's ink lies: pixels that differ from the background.

#include <cstdint>
#include <functional>
#include <vector>

namespace emfrender::text::testing {

// An 8-bit RGB picture.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The bounding box of the pixels that `is_ink` picks, and how many there are.
struct Ink {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};

// The ink of the pixels close to a colour (each channel within `tolerance`).
inline Ink ink_of(const Picture& p, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    Ink ink;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.at(x, y);
            if (std::abs(px[0] - r) > tolerance || std::abs(px[1] - g) > tolerance || std::abs(px[2] - b) > tolerance)
                continue;
            if (ink.count++ == 0) ink.left = ink.right = x, ink.top = ink.bottom = y;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

}  // namespace emfrender::text::testing
