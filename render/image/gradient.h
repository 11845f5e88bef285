#pragma once
// Gradient shadings as cairo patterns: a linear gradient, or a mesh of triangle patches.

#include <cairo.h>

#include "render/scene/scene.h"

namespace emfrender::image {

// The shading as a cairo pattern in device units; the caller destroys it.
cairo_pattern_t* gradient_pattern(const Gradient& g);

// The shading drawn over `w` by `h` pixels that cover the device box at (x, y) of `bw` by
// `bh` units, transparent outside its triangles; false when cairo fails.
bool rasterise_gradient(const Gradient& g, double x, double y, double bw, double bh, int w, int h, Image& out);

}  // namespace emfrender::image
