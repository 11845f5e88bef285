#pragma once
// Text of the EMF+ string records laid out as scene runs: a string in its layout box by its
// string format, and glyphs at the positions a driver string gives.

#include <string>
#include <vector>

#include "render/emfplus/objects.h"
#include "render/scene/scene.h"

namespace emfrender::text {
class FontCache;
}

namespace emfrender::emfplus {

struct StringStyle {
    const FontData* font = nullptr;
    // The em size in world units.
    double em = 12;
    Rgba colour;
    // World to device.
    Affine to_device;
};

// Lays out `text` in the box (x, y, w, h in world units; w or h 0: unbounded) by the format:
// lines broken at line ends and, unless the format says not to, at spaces where a line would
// leave the box; each line aligned along and across the box. Appends one run a line.
void layout_string(const std::u16string& text, const double box[4], const FormatData& format, const StringStyle& style,
                   text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings);

// One run of characters placed at world positions (each its baseline origin).
void place_glyphs(const std::u32string& chars, const std::vector<PointD>& positions, const StringStyle& style,
                  text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings);

}  // namespace emfrender::emfplus
