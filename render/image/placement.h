#pragma once
// What the SVG and cairo drawing of a placement share: its bitmap and the map onto the page.

#include "render/image/image_op.h"
#include "render/scene/scene.h"

namespace emfrender::image {

// The map from bitmap pixels to device units that puts the source rectangle on the
// parallelogram; false when it is not finite or not invertible.
bool pixel_to_device(const ImageOp& op, double m[6]);

// Whether the bitmap has pixels and all the bytes they need.
bool has_pixels(const Image& i);

// The placement's bitmap when it has pixels, else null.
const Image* image_of(const ImageOp& op, const Scene& scene);

}  // namespace emfrender::image
