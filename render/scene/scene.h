#pragma once
// The scene: what one EMF picture draws, in device units, in drawing order. One interpretation
// of the filter's host calls fills it; every writer (SVG, PNG) draws from it alone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/scene/basic.h"
#include "render/scene/rolling.h"
#include "render/scene/rop.h"
#include "render/image/image_op.h"
#include "render/text/text_op.h"

namespace emfrender {

namespace text {
class FontCache;
}

// Path verbs: Move and Line take one point, Cubic three (two controls, then the end), Close none.
enum class Verb : uint8_t { Move, Line, Cubic, Close };

// Figures in device units.
struct Path {
    std::vector<Verb> verbs;
    std::vector<PointD> points;
    void move_to(PointD p) {
        // Room for a box or an ellipse at once: most paths are one of these.
        if (verbs.capacity() == 0) verbs.reserve(8), points.reserve(16);
        verbs.push_back(Verb::Move), points.push_back(p);
    }
    void line_to(PointD p) { verbs.push_back(Verb::Line), points.push_back(p); }
    void cubic_to(PointD c1, PointD c2, PointD p) {
        verbs.push_back(Verb::Cubic), points.push_back(c1), points.push_back(c2), points.push_back(p);
    }
    void close() { verbs.push_back(Verb::Close); }
    bool empty() const { return verbs.empty(); }
};

enum class FillRule : uint8_t { EvenOdd, NonZero };

enum class PaintKind : uint8_t { None, Solid, Hatch, Pattern, Gradient };

// The lines of a hatch style in its tile: through the middle row and column, and the two
// diagonals corner to corner.
struct HatchLines {
    bool horizontal = false, vertical = false, forward = false, backward = false;
};

// The lines of hatch style 0..5; none for another style.
inline HatchLines hatch_lines(int style) {
    return {style == 0 || style == 4, style == 1 || style == 4, style == 2 || style == 5, style == 3 || style == 5};
}

// How an area or a line is painted.
struct Paint {
    PaintKind kind = PaintKind::None;
    // Solid colour, hatch line colour, or the foreground of a monochrome pattern.
    Rgba colour;
    // Hatch style 0..5 (horizontal, vertical, forward diagonal, backward diagonal, cross, diagonal cross).
    uint8_t hatch = 0;
    // Behind hatch lines and monochrome pattern zeros; alpha 0 leaves what is below.
    Rgba background{255, 255, 255, 0};
    // Pattern: index into Scene::images of the tile.
    int32_t image = -1;
    // Pattern and hatch: maps tile pixels to device units (a hatch tile is 8 by 8 pixels).
    Affine tile_to_device;
    // Gradient: index into Scene::gradients.
    int32_t gradient = -1;
};

// The shading of a gradient fill, in device units, opaque: colours interpolated linearly
// from `from` to `to` (constant across that direction), or across each triangle of
// `corners` (three corners a triangle) between its corners' colours.
struct Gradient {
    enum class Kind : uint8_t { Linear, Triangles };
    struct Corner {
        PointD at;
        Rgba colour;
    };
    Kind kind = Kind::Linear;
    Corner from, to;
    std::vector<Corner> corners;
};

enum class LineCap : uint8_t { Round, Square, Flat };
enum class LineJoin : uint8_t { Round, Bevel, Miter };

// How an outline is drawn.
struct Stroke {
    Paint paint;
    // Device units; 0 is a hairline of one output pixel, whatever the scale.
    double width = 1;
    // Dash and gap lengths in device units; empty for a solid line.
    std::vector<double> dashes;
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    double miter_limit = 10;
    // The dash lengths of a hairline are in output pixels (as its width is), not device units.
    bool dashes_in_pixels = false;
};

// How an operation combines with what is below (the raster operations a writer can express).
enum class Blend : uint8_t { Normal, Multiply, Screen, Difference, Darken, Lighten, Exclusion };

// A clip: the area of `path`, intersected with the clip `parent` (-1: none).
struct ClipPath {
    Path path;
    FillRule rule = FillRule::NonZero;
    int32_t parent = -1;
};

// A filled and or stroked path.
struct ShapeOp {
    Path path;
    FillRule rule = FillRule::EvenOdd;
    Paint fill;
    // stroke.paint.kind None: no outline.
    Stroke stroke;
    // A box shape (rectangle, ellipse, rounded rectangle, chord, pie): a hairline outline
    // lies just inside its area, as a device draws it, rather than across its edge.
    bool outline_inside = false;
};

enum class OpKind : uint8_t { Shape, Text, Image };

// One drawing operation; `index` points into the list of its kind.
struct Op {
    OpKind kind = OpKind::Shape;
    uint32_t index = 0;
    // Index into Scene::clips, -1 when unclipped.
    int32_t clip = -1;
    Blend blend = Blend::Normal;
    // A shape's binary raster operation (1..16): how its paint combines with the pixels below.
    uint8_t rop2 = kRop2Copy;
    // Left out of the picture (GDI records that the EMF+ records draw instead): writers skip
    // it. Only a scene being streamed holds such operations; a whole one has them removed.
    bool hidden = false;
};

// Something the renderer could not draw as the file asks; shown to the user.
struct Warning {
    std::string text;
    // File offset of the record it concerns, -1 when unknown.
    int64_t offset = -1;
};

// One picture.
struct Scene {
    // The frame in device units: the area that the document shows (viewBox of the SVG).
    double frame_x = 0, frame_y = 0, frame_w = 1, frame_h = 1;
    // Physical size of the frame in millimetres (0 when unknown).
    double width_mm = 0, height_mm = 0;
    // Device pixels per inch of the reference device (0 when unknown).
    double dpi_x = 0, dpi_y = 0;
    // The operations and what they draw. A scene being streamed holds only those that its
    // writer has not taken yet (and what later ones still refer to).
    Rolling<Op> ops;
    Rolling<ShapeOp> shapes;
    Rolling<TextOp> texts;
    Rolling<ImageOp> placed;
    // Decoded bitmaps, referenced by ImageOp::image and Paint::image.
    ImageStore images;
    std::vector<ClipPath> clips;
    // Shadings of gradient fills, referenced by Paint::gradient.
    std::vector<Gradient> gradients;
    std::vector<Warning> warnings;
    // The fonts the text runs were laid out with (the PNG writer draws with them).
    std::shared_ptr<text::FontCache> fonts;
    // Hatch and pattern tile pixels are drawn at least one output pixel large, so that a
    // picture made for a fine device keeps its hatch spacing on screen.
    bool tiles_in_pixels = true;
};

}  // namespace emfrender
