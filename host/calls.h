#pragma once
// The payloads of every item (host routine 38) and attribute (host routine 39), default
// and extended, as typed structs with one reader each. The layouts are those documented
// in emfilter/emfilter.h; every host decodes the calls through this header alone.
//
// A reader takes the payload as passed (pointer and size) and fills its struct; it
// returns false, leaving the struct as it was, when the size is not the code's. Pieces
// of long data are read as views over the payload, valid while the payload is.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emfilter/emfilter.h"

namespace emfhost::calls {

// A payload as the filter passes it; loads beyond its size read 0.
struct Payload {
    const uint8_t* data = nullptr;
    size_t size = 0;

    Payload() = default;
    Payload(const void* d, size_t n) : data(static_cast<const uint8_t*>(d)), size(d ? n : 0) {}

    uint8_t u8(size_t off) const { return off < size ? data[off] : 0; }
    uint16_t u16(size_t off) const { return uint16_t(u8(off) | u8(off + 1) << 8); }
    uint32_t u32(size_t off) const {
        return uint32_t(u8(off)) | uint32_t(u8(off + 1)) << 8 | uint32_t(u8(off + 2)) << 16 |
               uint32_t(u8(off + 3)) << 24;
    }
    int32_t i32(size_t off) const { return int32_t(u32(off)); }
};

struct Point {
    int32_t x = 0, y = 0;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline Point point_at(const Payload& p, size_t off) { return {p.i32(off), p.i32(off + 4)}; }
inline Rect rect_at(const Payload& p, size_t off) {
    return {p.i32(off), p.i32(off + 4), p.i32(off + 8), p.i32(off + 12)};
}

// A 32-bit ratio: signed 16-bit numerator in bits 31..16, denominator in bits 15..0.
struct Ratio {
    uint32_t packed = 0;
    int32_t numerator() const { return int16_t(uint16_t(packed >> 16)); }
    uint32_t denominator() const { return packed & 0xFFFFu; }
    // The value, a zero denominator taken as 1.
    double value() const { return double(numerator()) / double(denominator() ? denominator() : 1); }
};

// The IEEE single bits of a record's float, and its value.
struct Float {
    uint32_t bits = 0;
    float value() const {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// True for the codes of extended calls.
inline bool is_extended(uint16_t code) { return (code & EMF_X_CODE_BIT) != 0; }

// ---- Default items and attributes ------------------------------------------------

// Item 0x101 (a stock pen) and attribute 0x101.
struct Pen {
    uint32_t style = 0;
    Point width;
    uint32_t colour = 0;
};
inline bool read(const Payload& p, Pen& out) {
    if (p.size != 16) return false;
    out = {p.u32(0), point_at(p, 4), p.u32(12)};
    return true;
}

// One transform record of item 0x109.
struct TransformRecord {
    uint32_t flags = EMF_XF_IDENTITY;
    Point origin, offset;
    Ratio m11, m22, m21, m12;
    uint32_t last = 0;
};
inline TransformRecord transform_at(const Payload& p, size_t off) {
    return {p.u32(off),           point_at(p, off + 4),    point_at(p, off + 12), {p.u32(off + 20)},
            {p.u32(off + 24)},    {p.u32(off + 28)},       {p.u32(off + 32)},     p.u32(off + 36)};
}
// Item 0x109: one record, or the world record and the mapping record.
struct TransformList {
    uint32_t count = 0;
    TransformRecord first, second;
    bool has_second = false;
};
inline bool read(const Payload& p, TransformList& out) {
    if (p.size != 44 && p.size != 84) return false;
    out.count = p.u32(0);
    out.first = transform_at(p, 4);
    out.has_second = p.size == 84;
    out.second = out.has_second ? transform_at(p, 44) : TransformRecord{};
    return true;
}

// Items 0x300 (arc), 0x301 (chord), 0x306 (pie), 0x31F (arc drawn clockwise).
struct ArcItem {
    Rect box;
    Point start, end;
};
inline bool read(const Payload& p, ArcItem& out) {
    if (p.size != 32) return false;
    out = {rect_at(p, 0), point_at(p, 16), point_at(p, 24)};
    return true;
}

// Items 0x303 (ellipse) and 0x309 (rectangle).
struct BoxItem {
    Rect box;
};
inline bool read(const Payload& p, BoxItem& out) {
    if (p.size != 16) return false;
    out = {rect_at(p, 0)};
    return true;
}

// Items 0x304 (flood fill) and 0x311 (pixel).
struct PixelItem {
    Point at;
    uint32_t colour = 0;
};
inline bool read(const Payload& p, PixelItem& out) {
    if (p.size != 12) return false;
    out = {point_at(p, 0), p.u32(8)};
    return true;
}

// Item 0x305.
struct LineItem {
    Point from, to;
};
inline bool read(const Payload& p, LineItem& out) {
    if (p.size != 16) return false;
    out = {point_at(p, 0), point_at(p, 8)};
    return true;
}

// Item 0x307: the start of a point list.
struct PointsBegin {
    uint32_t kind = 0, count = 0;
};
inline bool read(const Payload& p, PointsBegin& out) {
    if (p.size != 8) return false;
    out = {p.u32(0), p.u32(4)};
    return true;
}

// Item 0x313: 1 to 128 points.
struct PointsChunk {
    Payload bytes;
    size_t count() const { return bytes.size / 8; }
    Point at(size_t i) const { return point_at(bytes, 8 * i); }
};
inline bool read(const Payload& p, PointsChunk& out) {
    if (p.size < 8 || p.size > 1024 || p.size % 8 != 0) return false;
    out = {p};
    return true;
}

// Item 0x30A: the start of a group.
struct GroupBegin {
    uint32_t size = 24;
    Rect bounds;
    uint32_t last = 0;
};
inline bool read(const Payload& p, GroupBegin& out) {
    if (p.size != 24) return false;
    out = {p.u32(0), rect_at(p, 4), p.u32(20)};
    return true;
}

// Item 0x30D and the 4-byte attributes 0x103, 0x105, 0x106, 0x107, 0x108, 0x10A.
struct Value {
    uint32_t value = 0;
};
inline bool read(const Payload& p, Value& out) {
    if (p.size != 4) return false;
    out = {p.u32(0)};
    return true;
}

// Item 0x310.
struct RoundRectItem {
    Rect box;
    Point corner;
};
inline bool read(const Payload& p, RoundRectItem& out) {
    if (p.size != 24) return false;
    out = {rect_at(p, 0), point_at(p, 16)};
    return true;
}

// Item 0x312: an unrotated text run.
struct TextBegin {
    Point at;
    uint32_t align = 0, count = 0;
};
inline bool read(const Payload& p, TextBegin& out) {
    if (p.size != 16) return false;
    out = {point_at(p, 0), p.u32(8), p.u32(12)};
    return true;
}

// Items 0x314 and 0x320: the circle's box and the angles in tenths of a degree.
struct AngleArcItem {
    Rect box;
    int32_t start = 0, end = 0;
};
inline bool read(const Payload& p, AngleArcItem& out) {
    if (p.size != 24) return false;
    out = {rect_at(p, 0), p.i32(16), p.i32(20)};
    return true;
}

// Items 0x317 (move), 0x318 (line to) and attribute 0x317 (current position).
struct PointItem {
    Point at;
};
inline bool read(const Payload& p, PointItem& out) {
    if (p.size != 8) return false;
    out = {point_at(p, 0)};
    return true;
}

// Item 0x324: a text run in a rotated font.
struct TextBeginRotated {
    Rect box;
    uint32_t constant = 0;
    int32_t width = 0, minus_orientation = 0;
    Point at;
    uint32_t last = 0;
};
inline bool read(const Payload& p, TextBeginRotated& out) {
    if (p.size != 40) return false;
    out = {rect_at(p, 0), p.u32(16), p.i32(20), p.i32(24), point_at(p, 28), p.u32(36)};
    return true;
}

// Attribute 0x102.
struct Brush {
    uint32_t style = 0, colour = 0;
    // The hatch (style 2), pattern id (style 3) or image number (style 8).
    uint32_t extra = 0;
};
inline bool read(const Payload& p, Brush& out) {
    if (p.size != 12) return false;
    out = {p.u32(0), p.u32(4), p.u32(8)};
    return true;
}

// Attribute 0x108 with 12 bytes: the colours of a monochrome pattern brush.
struct PatternColours {
    uint32_t second_colour = 0, pattern = 0, bits_size = 0;
};
inline bool read(const Payload& p, PatternColours& out) {
    if (p.size != 12) return false;
    out = {p.u32(0), p.u32(4), p.u32(8)};
    return true;
}

// Attribute 0x10B.
struct SectionStart {
    uint16_t first = 0, second = 0;
};
inline bool read(const Payload& p, SectionStart& out) {
    if (p.size != 4) return false;
    out = {p.u16(0), p.u16(2)};
    return true;
}

// Attribute 0x10F.
struct BrushOrigin {
    uint32_t size = 12;
    Point frame, origin;
};
inline bool read(const Payload& p, BrushOrigin& out) {
    if (p.size != 20) return false;
    out = {p.u32(0), point_at(p, 4), point_at(p, 12)};
    return true;
}

// The 48-byte graphic header of host routine 37.
struct GraphicHeader {
    uint32_t size = 0;
    Rect frame;
    Point resolution;
    uint32_t flags = 0, colour = 0;
};
inline bool read(const Payload& p, GraphicHeader& out) {
    if (p.size != EMF_GRAPHIC_HEADER_SIZE) return false;
    out = {p.u32(0), rect_at(p, 4), point_at(p, 20), p.u32(28), p.u32(32)};
    return true;
}

// ---- Extended items ---------------------------------------------------------------

// EMF_XITEM_RECORD: the record whose calls follow.
struct RecordMark {
    uint32_t type = 0, at = 0, size = 0;
};
inline bool read(const Payload& p, RecordMark& out) {
    if (p.size != 12) return false;
    out = {p.u32(0), p.u32(4), p.u32(8)};
    return true;
}

// EMF_XITEM_EMFPLUS: an EMF+ comment begins; its bytes follow in EMF_XITEM_EMFPLUS_DATA.
struct EmfPlusBegin {
    uint32_t record_at = 0, record_size = 0, data_size = 0, data_at = 0;
};
inline bool read(const Payload& p, EmfPlusBegin& out) {
    if (p.size != 16) return false;
    out = {p.u32(0), p.u32(4), p.u32(8), p.u32(12)};
    return true;
}

// A stretch of the file: where it starts and how many bytes (both 0: none).
struct FileSpan {
    uint32_t at = 0, size = 0;
    bool present() const { return size != 0; }
};

// EMF_XITEM_PEN: a pen as its record defines it; dashes follow.
struct PenDef {
    uint32_t handle = 0, record_type = 0, style = 0;
    int32_t width = 0;
    uint32_t colour = 0, brush_style = 0, hatch = 0, usage = 0;
    FileSpan bitmap_info, bits;
    uint32_t dashes = 0, dashes_as_read = 0;

    uint32_t dash_style() const { return style & 0xFu; }  // PS_SOLID 0 .. PS_USERSTYLE 7, PS_ALTERNATE 8
    uint32_t end_cap() const { return style & 0xF00u; }   // PS_ENDCAP_ROUND 0, _SQUARE 0x100, _FLAT 0x200
    uint32_t join() const { return style & 0xF000u; }     // PS_JOIN_ROUND 0, _BEVEL 0x1000, _MITER 0x2000
    bool geometric() const { return (style & 0xF0000u) == 0x10000u; }
};
inline bool read(const Payload& p, PenDef& out) {
    if (p.size != 56) return false;
    out = {p.u32(0),  p.u32(4),  p.u32(8),  p.i32(12),           p.u32(16),          p.u32(20), p.u32(24),
           p.u32(28), {p.u32(32), p.u32(36)}, {p.u32(40), p.u32(44)}, p.u32(48), p.u32(52)};
    return true;
}

// EMF_XITEM_BRUSH: a brush as its record defines it.
struct BrushDef {
    uint32_t handle = 0, record_type = 0, style = 0, colour = 0, hatch = 0, usage = 0;
    FileSpan bitmap_info, bits;
    // Drawn with the text colour for 0 bits and the background colour for 1 bits.
    bool monochrome() const { return record_type == EMR_CREATEMONOBRUSH; }
};
inline bool read(const Payload& p, BrushDef& out) {
    if (p.size != 40) return false;
    out = {p.u32(0), p.u32(4), p.u32(8), p.u32(12), p.u32(16), p.u32(20), {p.u32(24), p.u32(28)},
           {p.u32(32), p.u32(36)}};
    return true;
}

// EMF_XITEM_FONT: the whole LOGFONT of a font record.
struct FontDef {
    uint32_t handle = 0;
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strike_out = 0, charset = 0;
    uint8_t out_precision = 0, clip_precision = 0, quality = 0, pitch_and_family = 0;
    // UTF-16 code units up to the first NUL (at most 32).
    char16_t face[32] = {};
    size_t face_length = 0;

    // True when the escapement is a whole number of turns.
    bool upright() const { return escapement % 3600 == 0; }
};
inline bool read(const Payload& p, FontDef& out) {
    if (p.size != 96) return false;
    FontDef f;
    f.handle = p.u32(0);
    f.height = p.i32(4), f.width = p.i32(8), f.escapement = p.i32(12), f.orientation = p.i32(16);
    f.weight = p.i32(20);
    f.italic = p.u8(24), f.underline = p.u8(25), f.strike_out = p.u8(26), f.charset = p.u8(27);
    f.out_precision = p.u8(28), f.clip_precision = p.u8(29), f.quality = p.u8(30), f.pitch_and_family = p.u8(31);
    for (size_t i = 0; i < 32; ++i) {
        char16_t c = char16_t(p.u16(32 + 2 * i));
        if (c == 0) break;
        f.face[i] = c;
        f.face_length = i + 1;
    }
    out = f;
    return true;
}

// EMF_XITEM_TEXT: a text record (one string of it) begins; characters and spacing follow.
struct TextDef {
    uint32_t record_type = 0, graphics_mode = 0;
    Float x_scale, y_scale;
    Point reference;
    uint32_t count_as_read = 0, options = 0;
    Rect rectangle, bounds;
    uint32_t char_size = 2, chars = 0, spacing = 0, string_index = 0;

    bool opaque() const { return (options & 0x2u) != 0; }
    bool clipped() const { return (options & 0x4u) != 0; }
    bool glyph_indices() const { return (options & 0x10u) != 0; }
    bool rtl_reading() const { return (options & 0x80u) != 0; }
    bool pairs() const { return (options & 0x2000u) != 0; }  // spacing as x, y pairs
};
inline bool read(const Payload& p, TextDef& out) {
    if (p.size != 80) return false;
    out = {p.u32(0),       p.u32(4),       {p.u32(8)}, {p.u32(12)}, point_at(p, 16), p.u32(24), p.u32(28),
           rect_at(p, 32), rect_at(p, 48), p.u32(64),  p.u32(68),   p.u32(72),       p.u32(76)};
    return true;
}

// EMF_XITEM_GRADIENT: a gradient fill begins; vertices and meshes follow.
struct GradientDef {
    uint32_t mode = 0, vertices = 0, meshes = 0, mesh_size = 8;
    Rect bounds;
    uint32_t vertices_as_read = 0, meshes_as_read = 0;
    bool triangles() const { return mode == 2; }
};
inline bool read(const Payload& p, GradientDef& out) {
    if (p.size != 40) return false;
    out = {p.u32(0), p.u32(4), p.u32(8), p.u32(12), rect_at(p, 16), p.u32(32), p.u32(36)};
    return true;
}

// One vertex of a gradient: position and 16-bit channels.
struct Vertex {
    Point at;
    uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

// EMF_XITEM_BITMAP: a bitmap record's fields.
struct BitmapDef {
    uint32_t record_type = 0;
    Rect bounds;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    Point parallelogram[3];
    uint32_t rop = 0, blend = 0, transparent = 0;
    int32_t src_x = 0, src_y = 0, src_cx = 0, src_cy = 0;
    Float src_transform[6];
    uint32_t src_bk_colour = 0, src_usage = 0;
    FileSpan src_info, src_bits;
    int32_t mask_x = 0, mask_y = 0;
    uint32_t mask_usage = 0;
    FileSpan mask_info, mask_bits;
    uint32_t start_scan = 0, scans = 0;

    bool has_bitmap() const { return src_info.present(); }
    uint8_t blend_op() const { return uint8_t(blend); }
    uint8_t constant_alpha() const { return uint8_t(blend >> 16); }
    uint8_t alpha_format() const { return uint8_t(blend >> 24); }  // AC_SRC_ALPHA 1
};
inline bool read(const Payload& p, BitmapDef& out) {
    if (p.size != 172) return false;
    BitmapDef b;
    b.record_type = p.u32(0);
    b.bounds = rect_at(p, 4);
    b.x = p.i32(20), b.y = p.i32(24), b.cx = p.i32(28), b.cy = p.i32(32);
    for (size_t i = 0; i < 3; ++i) b.parallelogram[i] = point_at(p, 36 + 8 * i);
    b.rop = p.u32(60), b.blend = p.u32(64), b.transparent = p.u32(68);
    b.src_x = p.i32(72), b.src_y = p.i32(76), b.src_cx = p.i32(80), b.src_cy = p.i32(84);
    for (size_t i = 0; i < 6; ++i) b.src_transform[i] = {p.u32(88 + 4 * i)};
    b.src_bk_colour = p.u32(112), b.src_usage = p.u32(116);
    b.src_info = {p.u32(120), p.u32(124)}, b.src_bits = {p.u32(128), p.u32(132)};
    b.mask_x = p.i32(136), b.mask_y = p.i32(140), b.mask_usage = p.u32(144);
    b.mask_info = {p.u32(148), p.u32(152)}, b.mask_bits = {p.u32(156), p.u32(160)};
    b.start_scan = p.u32(164), b.scans = p.u32(168);
    out = b;
    return true;
}

// EMF_XITEM_END and EMF_XATTR_END: the code of the begin they close.
struct End {
    uint16_t begin = 0;
};
inline bool read(const Payload& p, End& out) {
    if (p.size != 4) return false;
    out = {uint16_t(p.u32(0))};
    return true;
}

// A piece of long data: whole elements of one size.
struct Piece {
    Payload bytes;
    size_t element = 1;
    size_t count() const { return bytes.size / element; }
    uint8_t byte(size_t i) const { return bytes.u8(i); }
    uint16_t u16(size_t i) const { return bytes.u16(2 * i); }
    uint32_t u32(size_t i) const { return bytes.u32(4 * i); }
    int32_t i32(size_t i) const { return bytes.i32(4 * i); }
    Rect rect(size_t i) const { return rect_at(bytes, 16 * i); }
    Vertex vertex(size_t i) const {
        size_t o = 16 * i;
        return {point_at(bytes, o), bytes.u16(o + 8), bytes.u16(o + 10), bytes.u16(o + 12), bytes.u16(o + 14)};
    }
};
// A piece whose size is a whole number of elements (element from 1 to 16).
inline bool read_piece(const Payload& p, size_t element, Piece& out) {
    if (element == 0 || p.size % element != 0 || p.size > EMF_X_PIECE_MAX) return false;
    out = {p, element};
    return true;
}

// ---- Extended attributes ----------------------------------------------------------

// EMF_XATTR_SAVE_DC.
struct SaveDc {
    uint32_t depth_before = 0, depth_after = 0;
};
inline bool read(const Payload& p, SaveDc& out) {
    if (p.size != 8) return false;
    out = {p.u32(0), p.u32(4)};
    return true;
}

// EMF_XATTR_RESTORE_DC.
struct RestoreDc {
    int32_t requested = 0;
    uint32_t depth_before = 0, depth_after = 0;
    bool restored() const { return depth_after != depth_before; }
};
inline bool read(const Payload& p, RestoreDc& out) {
    if (p.size != 12) return false;
    out = {p.i32(0), p.u32(4), p.u32(8)};
    return true;
}

// EMF_XATTR_MITER_LIMIT's value: the record's float, or its integer when the bits
// cannot be a float GDI wrote (below the smallest normal single).
inline double miter_limit(uint32_t raw) {
    if (raw < 0x00800000u) return double(raw);
    return double(Float{raw}.value());
}

// EMF_XATTR_MAPPING.
struct Mapping {
    uint32_t record_type = 0;
    int32_t v[4] = {0, 0, 0, 0};
};
inline bool read(const Payload& p, Mapping& out) {
    if (p.size != 20) return false;
    out = {p.u32(0), {p.i32(4), p.i32(8), p.i32(12), p.i32(16)}};
    return true;
}

// EMF_XATTR_WORLD_TRANSFORM.
struct WorldTransform {
    uint32_t mode = 0;  // 0: EMR_SETWORLDTRANSFORM; else MWT_ 1..4
    Float m11, m12, m21, m22, dx, dy;
};
inline bool read(const Payload& p, WorldTransform& out) {
    if (p.size != 28) return false;
    out = {p.u32(0), {p.u32(4)}, {p.u32(8)}, {p.u32(12)}, {p.u32(16)}, {p.u32(20)}, {p.u32(24)}};
    return true;
}

// EMF_XATTR_FRAME.
struct Frame {
    Rect bounds, frame;
    Point device, millimetres, micrometres;
    uint32_t header_size = 0, version = 0;
};
inline bool read(const Payload& p, Frame& out) {
    if (p.size != 64) return false;
    out = {rect_at(p, 0), rect_at(p, 16), point_at(p, 32), point_at(p, 40), point_at(p, 48), p.u32(56), p.u32(60)};
    return true;
}

// EMF_XATTR_OBJECT.
struct ObjectUse {
    uint32_t record_type = 0, handle = 0;
    bool stock() const { return (handle & 0x80000000u) != 0; }
};
inline bool read(const Payload& p, ObjectUse& out) {
    if (p.size != 8) return false;
    out = {p.u32(0), p.u32(4)};
    return true;
}

// EMF_XATTR_CLIP_REGION: a clip region begins; its rectangles follow.
struct ClipRegion {
    uint32_t mode = 0, rects = 0;
    Rect bounds;
    uint32_t rects_as_read = 0;
};
inline bool read(const Payload& p, ClipRegion& out) {
    if (p.size != 28) return false;
    out = {p.u32(0), p.u32(4), rect_at(p, 8), p.u32(24)};
    return true;
}

// EMF_XATTR_CLIP_INTERSECT and EMF_XATTR_CLIP_EXCLUDE use BoxItem, EMF_XATTR_CLIP_OFFSET
// PointItem; EMF_XATTR_TEXT_ALIGN, ARC_DIRECTION, MITER_LIMIT, STRETCH_MODE, LAYOUT and
// CLIP_PATH use Value; EMF_XATTR_META_REGION has no payload.

// ---- Sizes ------------------------------------------------------------------------

// The element size of a piece code (routine 38 or 39), or 0 for a code that is no piece.
inline size_t piece_element(int routine, uint16_t code) {
    if (routine == EMF_RTN_ITEM) {
        switch (code) {
        case EMF_XITEM_EMFPLUS_DATA: return 1;
        case EMF_XITEM_PEN_DASHES: case EMF_XITEM_TEXT_SPACING: return 4;
        case EMF_XITEM_GRADIENT_VERTICES: return 16;
        case EMF_XITEM_GRADIENT_MESH: return 4;
        case EMF_XITEM_TEXT_CHARS: return 1;
        default: return 0;
        }
    }
    return code == EMF_XATTR_CLIP_RECTS ? 16 : 0;
}

// The payload size of an item code: the size, or -1 for a code whose size varies or is unknown.
inline int item_size(uint16_t code) {
    switch (code) {
    case EMF_ITEM_STOCK_PEN: return 16;
    case EMF_ITEM_ARC: case EMF_ITEM_CHORD: case EMF_ITEM_PIE: case EMF_ITEM_ARC_CW: return 32;
    case EMF_ITEM_ELLIPSE: case EMF_ITEM_RECTANGLE: case EMF_ITEM_LINE: return 16;
    case EMF_ITEM_FLOOD_FILL: case EMF_ITEM_PIXEL: return 12;
    case EMF_ITEM_POINTS_BEGIN: return 8;
    case EMF_ITEM_POINTS_END: case EMF_ITEM_GROUP_END: case EMF_ITEM_CLOSE_FIGURE: return 0;
    case EMF_ITEM_GROUP_BEGIN: return 24;
    case EMF_ITEM_DRAW_MODE: return 4;
    case EMF_ITEM_ROUND_RECT: return 24;
    case EMF_ITEM_TEXT_BEGIN: return 16;
    case EMF_ITEM_ANGLE_ARC: case EMF_ITEM_ANGLE_ARC_CW: return 24;
    case EMF_ITEM_MOVE_TO: case EMF_ITEM_LINE_TO: return 8;
    case EMF_ITEM_TEXT_BEGIN_ROTATED: return 40;
    case EMF_ITEM_TEXT_END_ROTATED: case EMF_ITEM_CHARS_BEGIN: case EMF_ITEM_CHARS_END: return 0;
    case EMF_XITEM_RECORD: return 12;
    case EMF_XITEM_EMFPLUS: return 16;
    case EMF_XITEM_PEN: return 56;
    case EMF_XITEM_BRUSH: return 40;
    case EMF_XITEM_FONT: return 96;
    case EMF_XITEM_TEXT: return 80;
    case EMF_XITEM_GRADIENT: return 40;
    case EMF_XITEM_BITMAP: return 172;
    case EMF_XITEM_END: return 4;
    default: return -1;
    }
}

// The payload size of an attribute code, as item_size.
inline int attr_size(uint16_t code) {
    switch (code) {
    case EMF_ATTR_PEN: return 16;
    case EMF_ATTR_BRUSH: return 12;
    case EMF_ATTR_FILL_MODE: case EMF_ATTR_ROP2: case EMF_ATTR_TEXT_COLOR: case EMF_ATTR_BK_MODE:
    case EMF_ATTR_CLIP: case EMF_ATTR_SECTION_START: return 4;
    case EMF_ATTR_BRUSH_ORIGIN: return 20;
    case EMF_ATTR_POSITION: return 8;
    case EMF_XATTR_TEXT_ALIGN: case EMF_XATTR_ARC_DIRECTION: case EMF_XATTR_MITER_LIMIT:
    case EMF_XATTR_STRETCH_MODE: case EMF_XATTR_LAYOUT: case EMF_XATTR_CLIP_PATH: case EMF_XATTR_END: return 4;
    case EMF_XATTR_SAVE_DC: return 8;
    case EMF_XATTR_RESTORE_DC: return 12;
    case EMF_XATTR_MAPPING: return 20;
    case EMF_XATTR_WORLD_TRANSFORM: return 28;
    case EMF_XATTR_FRAME: return 64;
    case EMF_XATTR_OBJECT: return 8;
    case EMF_XATTR_CLIP_REGION: return 28;
    case EMF_XATTR_CLIP_INTERSECT: case EMF_XATTR_CLIP_EXCLUDE: return 16;
    case EMF_XATTR_CLIP_OFFSET: return 8;
    case EMF_XATTR_META_REGION: return 0;
    default: return -1;
    }
}

// True when a payload of this size fits the code of routine 38 or 39.
inline bool size_fits(int routine, uint16_t code, size_t size) {
    if (size_t e = piece_element(routine, code)) return size % e == 0 && size <= EMF_X_PIECE_MAX;
    if (routine == EMF_RTN_ITEM) {
        if (code == EMF_ITEM_TRANSFORM) return size == 44 || size == 84;
        if (code == EMF_ITEM_POINTS) return size >= 8 && size <= 1024 && size % 8 == 0;
        return item_size(code) >= 0 && size_t(item_size(code)) == size;
    }
    // 0x108 is a background colour (4 bytes) or the colours of a monochrome pattern (12).
    if (code == EMF_ATTR_BK_COLOR) return size == 4 || size == 12;
    return attr_size(code) >= 0 && size_t(attr_size(code)) == size;
}

}  // namespace emfhost::calls
