#pragma once
// Points, affine maps and colours shared by the scene and its writers.

#include <cstdint>

namespace emfrender {

// A point in device units (y grows downwards).
struct PointD {
    double x = 0, y = 0;
};

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    PointD apply(PointD p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The map that applies `first`, then this one.
    Affine after(const Affine& first) const {
        return {a * first.a + c * first.b, b * first.a + d * first.b, a * first.c + c * first.d,
                b * first.c + d * first.d, a * first.e + c * first.f + e, b * first.e + d * first.f + f};
    }
    // The linear part applied to a vector (no translation).
    PointD apply_vector(PointD v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
};

// A colour with straight alpha.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

}  // namespace emfrender
