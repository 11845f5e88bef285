#pragma once
// A scene drawn into another: an embedded picture placed by an affine map, under a clip.

#include "render/scene/scene.h"

namespace emfrender::emfplus {

// Appends every operation of `part` to `into`, mapped by `m` (part's device units to into's),
// each clipped also by into's clip `clip` (-1: none). Warnings are kept, marked as the
// embedded picture's.
void compose(Scene& into, const Scene& part, const Affine& m, int32_t clip, int64_t offset);

}  // namespace emfrender::emfplus
