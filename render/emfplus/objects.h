#pragma once
// The objects of an EMF+ stream (paths, pens, brushes, regions, images, fonts, string formats,
// image attributes), read from their bytes into plain values in world units.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/emfplus/bytes.h"
#include "render/scene/basic.h"
#include "render/scene/scene.h"

namespace emfrender::emfplus {

enum class ObjectType : uint8_t {
    Invalid = 0, Brush = 1, Pen = 2, Path = 3, Region = 4, Image = 5, Font = 6, StringFormat = 7,
    ImageAttributes = 8, CustomLineCap = 9,
};

// A colour as the stream writes it: 0xAARRGGBB.
inline Rgba argb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)}; }

// A path in world units: points with their types (low 3 bits: 0 start, 1 line, 3 Bézier;
// 0x80 closes the figure).
struct PathData {
    std::vector<PointD> points;
    std::vector<uint8_t> types;
};

enum class BrushKind : uint8_t { Solid = 0, Hatch = 1, Texture = 2, PathGradient = 3, LinearGradient = 4 };

struct ImageData;

struct BrushData {
    BrushKind kind = BrushKind::Solid;
    Rgba colour;           // solid; hatch foreground; gradient start or centre
    Rgba colour2;          // hatch background; gradient end
    uint32_t hatch = 0;
    int32_t wrap = 0;
    Affine transform;      // brush space to world
    // Linear gradient: the rectangle (x, y, w, h) whose left edge has colour, right edge colour2.
    double rect[4] = {0, 0, 0, 0};
    // Path gradient: centre point, surrounding colours, boundary.
    PointD centre;
    std::vector<Rgba> surround;
    PathData boundary;
    // Blend: positions 0..1 with factors, or preset colours at positions.
    std::vector<double> blend_pos, blend_factor;
    std::vector<Rgba> preset_colours;
    double focus[2] = {0, 0};
    // Texture: its image.
    std::shared_ptr<ImageData> image;
};

enum class Cap : uint8_t { Flat, Square, Round, Triangle };

struct PenData {
    uint32_t unit = 0;
    double width = 1;
    Affine transform;
    Cap start_cap = Cap::Flat, end_cap = Cap::Flat;
    uint32_t join = 0;  // 0 miter, 1 bevel, 2 round, 3 miter clipped
    double miter_limit = 10;
    int32_t line_style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot, 5 custom
    double dash_offset = 0;
    std::vector<double> dashes;  // in pen widths
    bool custom_caps = false;
    BrushData brush;
};

// A node of a region: a leaf (rectangle, path, empty, infinite) or a combination of two.
struct RegionNode {
    uint32_t type = 0x10000002;  // 1..5 combine, 0x10000000 rect, 0x10000001 path, 0x10000002 empty, 0x10000003 infinite
    double rect[4] = {0, 0, 0, 0};
    PathData path;
    int32_t left = -1, right = -1;  // child node indices for combinations
};
struct RegionData {
    std::vector<RegionNode> nodes;  // node 0 is the root
};

struct ImageData {
    bool metafile = false;
    // A bitmap: index into scene images once decoded (-1 when it could not be).
    int32_t scene_image = -1;
    int32_t width = 0, height = 0;
    // A metafile: its kind (1 WMF, 2 placeable WMF, 3 EMF, 4 EMF+ only, 5 EMF+ dual) and bytes.
    uint32_t metafile_type = 0;
    std::vector<uint8_t> metafile_bytes;
    // The metafile drawn (once, at its first use), and whether that was tried.
    std::shared_ptr<Scene> drawn;
    bool tried = false;
};

struct FontData {
    double em = 12;
    uint32_t unit = 3;
    uint32_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    std::u16string family;
};

struct FormatData {
    uint32_t flags = 0;  // 1 right to left, 2 vertical, 0x1000 no wrap, 0x4000 no clip
    uint32_t align = 0, line_align = 0;  // 0 near, 1 centre, 2 far
};

struct Object {
    ObjectType type = ObjectType::Invalid;
    PathData path;
    PenData pen;
    BrushData brush;
    RegionData region;
    std::shared_ptr<ImageData> image;
    FontData font;
    FormatData format;
};

// Points of a drawing record: compressed (16-bit integers), relative (7- or 15-bit deltas) or
// floats. False when they do not fit.
bool read_points(Cursor& c, uint32_t count, bool compressed, bool relative, std::vector<PointD>& out);
// A rectangle (x, y, w, h): four 16-bit integers when compressed, else four floats.
void read_rect(Cursor& c, bool compressed, double r[4]);
// A 2x3 matrix.
Affine read_matrix(Cursor& c);

// What the object reader needs from the renderer: decoding images into the scene.
struct ObjectContext {
    Scene* scene = nullptr;
    std::vector<Warning>* warnings = nullptr;
    int64_t offset = -1;
};

// Reads one whole object of the type; false (with `why`) when its bytes are broken.
bool read_object(Cursor& c, ObjectType type, ObjectContext& ctx, Object& out, std::string& why);

}  // namespace emfrender::emfplus
