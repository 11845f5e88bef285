#pragma once
// Item and attribute codes with their payload layouts. Every payload is a packed
// little-endian struct of 32-bit fields; its size is the size of the type.

#include <cstdint>
#include <type_traits>

#include "emfilter/emfilter.h"

namespace emf {

enum class Item : uint16_t {
    StockPen = EMF_ITEM_STOCK_PEN,
    Transform = EMF_ITEM_TRANSFORM,
    Arc = EMF_ITEM_ARC,
    Chord = EMF_ITEM_CHORD,
    Ellipse = EMF_ITEM_ELLIPSE,
    FloodFill = EMF_ITEM_FLOOD_FILL,
    Line = EMF_ITEM_LINE,
    Pie = EMF_ITEM_PIE,
    PointsBegin = EMF_ITEM_POINTS_BEGIN,
    PointsEnd = EMF_ITEM_POINTS_END,
    Rectangle = EMF_ITEM_RECTANGLE,
    GroupBegin = EMF_ITEM_GROUP_BEGIN,
    GroupEnd = EMF_ITEM_GROUP_END,
    CloseFigure = EMF_ITEM_CLOSE_FIGURE,
    DrawMode = EMF_ITEM_DRAW_MODE,
    RoundRect = EMF_ITEM_ROUND_RECT,
    Pixel = EMF_ITEM_PIXEL,
    TextBegin = EMF_ITEM_TEXT_BEGIN,
    Points = EMF_ITEM_POINTS,
    AngleArc = EMF_ITEM_ANGLE_ARC,
    MoveTo = EMF_ITEM_MOVE_TO,
    LineTo = EMF_ITEM_LINE_TO,
    ArcClockwise = EMF_ITEM_ARC_CW,
    AngleArcClockwise = EMF_ITEM_ANGLE_ARC_CW,
    TextBeginRotated = EMF_ITEM_TEXT_BEGIN_ROTATED,
    TextEndRotated = EMF_ITEM_TEXT_END_ROTATED,
    CharsBegin = EMF_ITEM_CHARS_BEGIN,
    CharsEnd = EMF_ITEM_CHARS_END,
};

enum class Attr : uint16_t {
    Pen = EMF_ATTR_PEN,
    Brush = EMF_ATTR_BRUSH,
    FillMode = EMF_ATTR_FILL_MODE,
    Rop2 = EMF_ATTR_ROP2,
    TextColour = EMF_ATTR_TEXT_COLOR,
    BkMode = EMF_ATTR_BK_MODE,
    BkColour = EMF_ATTR_BK_COLOR,
    Clip = EMF_ATTR_CLIP,
    SectionStart = EMF_ATTR_SECTION_START,
    BrushOrigin = EMF_ATTR_BRUSH_ORIGIN,
    Position = EMF_ATTR_POSITION,
};

// A point, as items carry it.
struct PointI {
    int32_t x, y;
};
// A rectangle, not normalised.
struct RectI {
    int32_t left, top, right, bottom;
};

// One transform: flags, origin, offset, four ratios (eM11, eM22, eM21, eM12) and a zero word.
struct Transform {
    uint32_t flags;
    int32_t origin_x, origin_y;
    int32_t offset_x, offset_y;
    uint32_t m11, m22, m21, m12;
    uint32_t last;
};
static_assert(sizeof(Transform) == 40);

// Item 0x109 with one transform.
struct TransformList1 {
    uint32_t count;
    Transform first;
};
// Item 0x109 with two transforms: world, then mapping.
struct TransformList2 {
    uint32_t count;
    Transform first, second;
};
static_assert(sizeof(TransformList1) == 44 && sizeof(TransformList2) == 84);

// Items 0x300, 0x301, 0x306, 0x31F: bounding box, start point, end point.
struct ArcItem {
    RectI box;
    PointI start, end;
};
static_assert(sizeof(ArcItem) == 32);

// Items 0x303 and 0x309.
using RectItem = RectI;
static_assert(sizeof(RectItem) == 16);

// Items 0x304 and 0x311: a point and a colour.
struct PixelItem {
    int32_t x, y;
    uint32_t colour;
};
static_assert(sizeof(PixelItem) == 12);

// Item 0x305.
struct LineItem {
    int32_t x1, y1, x2, y2;
};
static_assert(sizeof(LineItem) == 16);

// Item 0x307: the start of a point list.
struct PointsBeginItem {
    uint32_t kind, count;
};
static_assert(sizeof(PointsBeginItem) == 8);

// Item 0x30A: the start of a group; size is always 24, last word 0.
struct GroupItem {
    uint32_t size;
    int32_t left, top, right, bottom;
    uint32_t zero;
};
static_assert(sizeof(GroupItem) == 24);

// Item 0x30D.
struct DrawModeItem {
    uint32_t mode;
};

// Item 0x310.
struct RoundRectItem {
    RectI box;
    int32_t corner_width, corner_height;
};
static_assert(sizeof(RoundRectItem) == 24);

// Item 0x312: an unrotated text run.
struct TextBeginItem {
    int32_t x, y;
    uint32_t align, count;
};
static_assert(sizeof(TextBeginItem) == 16);

// Items 0x314 and 0x320: circle box, start angle and start plus sweep, in tenths of a degree.
struct AngleArcItem {
    RectI box;
    int32_t start, end;
};
static_assert(sizeof(AngleArcItem) == 24);

// Items 0x317, 0x318 and attribute 0x317.
using PointItem = PointI;

// Item 0x324: a rotated text run.
struct TextBeginRotatedItem {
    RectI box;
    uint32_t constant;
    int32_t width;
    int32_t minus_orientation;
    int32_t x, y;
    uint32_t zero;
};
static_assert(sizeof(TextBeginRotatedItem) == 40);

// Attribute 0x101 and item 0x101.
struct PenAttr {
    uint32_t style;
    int32_t width_x, width_y;
    uint32_t colour;
};
static_assert(sizeof(PenAttr) == 16);

// Attribute 0x102.
struct BrushAttr {
    uint32_t style, colour, hatch;
};
static_assert(sizeof(BrushAttr) == 12);

// Attributes 0x103, 0x105, 0x106, 0x107, 0x108 (4 bytes), 0x10A, 0x10B.
struct ValueAttr {
    uint32_t value;
};

// Attribute 0x108 with 12 bytes: the colours of a monochrome pattern brush.
struct PatternColoursAttr {
    uint32_t second_colour, pattern_id, bits_size;
};
static_assert(sizeof(PatternColoursAttr) == 12);

// Attribute 0x10F.
struct BrushOriginAttr {
    uint32_t size;
    int32_t frame_width, frame_height;
    int32_t x, y;
};
static_assert(sizeof(BrushOriginAttr) == 20);

// The graphic header of host routine 37.
struct GraphicHeader {
    uint32_t size;
    int32_t left, top, right, bottom;
    int32_t x_resolution, y_resolution;
    uint32_t flags, colour;
    uint32_t reserved[3];
};
static_assert(sizeof(GraphicHeader) == EMF_GRAPHIC_HEADER_SIZE);

template <class T>
inline constexpr bool kPayload = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
                                 sizeof(T) % 4 == 0 && sizeof(T) <= 0xFFFF;

}  // namespace emf
