#pragma once
// Gradient shadings as cairo patterns: a linear gradient, or a mesh of triangle patches.

#include <cairo.h>

#include "render/image/gradient.h"

namespace emfrender::image {

// The shading as a cairo pattern in device units; the caller destroys it.
cairo_pattern_t* gradient_pattern(const Gradient& g);

}  // namespace emfrender::image
