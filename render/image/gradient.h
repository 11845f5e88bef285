#pragma once
// Gradient shadings as images: a mesh of triangle patches drawn to pixels.

#include "render/scene/scene.h"

namespace emfrender::image {

// The shading drawn over `w` by `h` pixels that cover the device box at (x, y) of `bw` by
// `bh` units, transparent outside its triangles; false when it cannot be drawn.
bool rasterise_gradient(const Gradient& g, double x, double y, double bw, double bh, int w, int h, Image& out);

}  // namespace emfrender::image
