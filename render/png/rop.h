#pragma once
// Raster operations drawn exactly on a cairo image surface: what a drawing paints is combined
// bit by bit with the pixels below it.

#include <functional>

#include <cairo.h>

#include "render/scene/rop.h"

namespace emfrender::png {

// A rectangle in device pixels.
struct PixelBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Runs `draw` (which paints, in the colour it is given made from its own, through the
// context's clip and operator) and combines what it painted with the pixels below by the
// binary raster operation `rop2`: each channel bitwise, weighted by the painted coverage at
// the edges. On a target that is not an image surface the blend steps stand in, one `draw`
// each. `bounds`, when given, holds everything `draw` paints: the pixels combined are then
// only those inside it.
void paint_with_rop2(cairo_t* cr, uint8_t rop2, const std::function<void(Rop2Colour)>& draw,
                     const PixelBox* bounds = nullptr);

// Whether paint_with_rop2 combines bit by bit on this context's target (an image surface).
bool combines_exactly(cairo_t* cr);

}  // namespace emfrender::png
