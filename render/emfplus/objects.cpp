/*
 * Turns the bytes of one serialized drawing object into plain structs, choosing a parser by the
 * object's type. The parsers share one cursor and call each other where objects nest: a pen ends
 * in a brush, a brush may hold a path or an image, and a region is a tree whose leaves may hold
 * paths. Counts are checked against the bytes left before memory is reserved for them, and running
 * off the end shows as the cursor's bad mark. Bitmaps are decoded at once into the scene's image
 * table, while metafiles are kept as bytes for the renderer to draw later.
 */
#include "render/emfplus/objects.h"

#include <algorithm>
#include <cmath>

#include "render/image/dib.h"

namespace emfrender::emfplus {

namespace {

constexpr uint32_t kPathCompressed = 0x4000, kPathRle = 0x1000, kPathRelative = 0x0800;
// Regions nest by their combining nodes; a deeper tree is taken for damage.
constexpr int kMaxRegionDepth = 1024;

// A relative coordinate: 7 bits in one byte, or 15 bits in two (high bit of the first set).
int32_t read_relative(Cursor& c) {
    // The sign sits in the top bit of the 7 or 15: byte 0x05 gives 5, and 0x7F has bit 0x40 set
    // and gives 127 - 128 = -1.
    uint8_t b = c.u8();
    if (!(b & 0x80)) return int32_t(b & 0x40 ? int(b) - 0x80 : int(b));
    // The two-byte form holds its high part first, unlike the rest of the stream: 0x81 0x00 gives
    // 256, and 0xFF 0xFF gives 0x7FFF - 0x8000 = -1.
    uint32_t v = uint32_t(b & 0x7F) << 8 | c.u8();
    return int32_t(v & 0x4000 ? int32_t(v) - 0x8000 : int32_t(v));
}

// On success points and types have the same length, count, so users can pair them by index. Bytes
// left after the types are not looked at.
bool read_path_body(Cursor& c, PathData& out) {
    c.u32();  // version
    uint32_t count = c.u32();
    uint32_t flags = c.u32();
    // Every point takes at least two bytes of coordinates.
    if (!c.fits(count, 2)) return false;
    if (!read_points(c, count, flags & kPathCompressed, flags & kPathRelative, out.points)) return false;
    out.types.clear();
    out.types.reserve(count);
    if (flags & kPathRle) {
        // The test of c.bad ends the loop on short input: past the end u8 gives 0, so the run
        // would be 0 and the list would stop growing.
        while (out.types.size() < count && !c.bad) {
            uint8_t run = c.u8() & 0x3F;
            uint8_t type = c.u8();
            // A run longer than the points still lacking a type is cut: a run of 5 with 3 missing
            // adds 3.
            for (uint8_t i = 0; i < run && out.types.size() < count; ++i) out.types.push_back(type);
        }
    } else {
        for (uint32_t i = 0; i < count && !c.bad; ++i) out.types.push_back(c.u8());
    }
    return !c.bad && out.types.size() == count;
}

// The n positions come first, then n colours or n factors, hence 8 bytes an entry. Checking that
// before the resize keeps a huge count from asking for memory the record could not fill.
bool read_blend(Cursor& c, bool preset, BrushData& b) {
    uint32_t n = c.u32();
    if (!c.fits(n, 8)) return false;
    b.blend_pos.resize(n);
    for (uint32_t i = 0; i < n; ++i) b.blend_pos[i] = c.f32();
    if (preset) {
        b.preset_colours.resize(n);
        for (uint32_t i = 0; i < n; ++i) b.preset_colours[i] = argb(c.u32());
    } else {
        b.blend_factor.resize(n);
        for (uint32_t i = 0; i < n; ++i) b.blend_factor[i] = c.f32();
    }
    return !c.bad;
}

bool read_image(Cursor& c, ObjectContext& ctx, ImageData& out, std::string& why);

bool read_brush(Cursor& c, ObjectContext& ctx, BrushData& b, std::string& why) {
    c.u32();  // version
    b.kind = BrushKind(c.u32());
    switch (uint32_t(b.kind)) {
    case 0: b.colour = argb(c.u32()); break;
    case 1:
        b.hatch = c.u32();
        b.colour = argb(c.u32());
        b.colour2 = argb(c.u32());
        break;
    case 2: {
        uint32_t flags = c.u32();
        b.wrap = c.i32();
        if (flags & 0x02) b.transform = read_matrix(c);
        // The image lies inside the brush's own bytes. A bitmap that cannot be decoded leaves
        // scene_image at -1, which paint_of tests before it makes a pattern.
        b.image = std::make_shared<ImageData>();
        if (!read_image(c, ctx, *b.image, why)) return false;
        break;
    }
    case 3: {
        uint32_t flags = c.u32();
        b.wrap = c.i32();
        b.colour = argb(c.u32());
        b.centre.x = c.f32(), b.centre.y = c.f32();
        uint32_t n = c.u32();
        if (!c.fits(n, 4)) return false;
        b.surround.resize(n);
        for (uint32_t i = 0; i < n; ++i) b.surround[i] = argb(c.u32());
        if (flags & 0x01) {
            uint32_t size = c.u32();
            // The path gets a cursor of its own, so c stands right after the announced size
            // however many of those bytes the path used.
            Cursor p = c.sub(size);
            if (c.bad || !read_path_body(p, b.boundary)) return why = "its gradient boundary path is broken", false;
        } else {
            uint32_t count = c.u32();
            if (!read_points(c, count, false, false, b.boundary.points)) return false;
            // A plain point list has no types, so a closed polygon is made up: four points get 0,
            // 1, 1, 0x81. The test of count keeps back() off an empty list.
            b.boundary.types.assign(count, 1);
            if (count) b.boundary.types[0] = 0, b.boundary.types.back() |= 0x80;
        }
        if (flags & 0x02) b.transform = read_matrix(c);
        if (flags & 0x04 && !read_blend(c, true, b)) return false;
        if (flags & 0x08 && !read_blend(c, false, b)) return false;
        if (flags & 0x40) {
            // A count precedes the two focus scales and is read to stay in step.
            c.u32();
            b.focus[0] = c.f32(), b.focus[1] = c.f32();
        }
        // The drawing of the rings takes its colours from surround; colour2 is the second half of
        // the mean colour that paint_of mixes as a fallback.
        b.colour2 = b.surround.empty() ? b.colour : b.surround[0];
        break;
    }
    case 4: {
        uint32_t flags = c.u32();
        b.wrap = c.i32();
        for (double& v : b.rect) v = c.f32();
        b.colour = argb(c.u32());
        b.colour2 = argb(c.u32());
        // Two words between the colours and the optional fields are passed over; without this the
        // matrix would be read eight bytes early.
        c.u32(), c.u32();
        if (flags & 0x02) b.transform = read_matrix(c);
        if (flags & 0x04 && !read_blend(c, true, b)) return false;
        // Horizontal factors are the ones a left-to-right gradient uses; vertical ones follow.
        if (flags & 0x08 && !read_blend(c, false, b)) return false;
        if (flags & 0x10) {
            // Vertical factors are read into a scratch brush, because read_blend overwrites
            // blend_pos and would replace the horizontal blend in b.
            BrushData vertical;
            if (!read_blend(c, false, vertical)) return false;
        }
        break;
    }
    default: return why = "its brush type " + std::to_string(uint32_t(b.kind)) + " is unknown", false;
    }
    if (c.bad) why = "its brush is truncated";
    return !c.bad;
}

// Only the low byte is looked at. The anchor caps 0x11 to 0x14 take the plain cap nearest in
// shape, and a value not listed, such as 0xFF for a custom cap, becomes flat.
Cap cap_of(int32_t v) {
    switch (v & 0xFF) {
    case 1:
    case 0x11: return Cap::Square;
    case 2:
    case 0x12: return Cap::Round;
    case 3:
    case 0x13:
    case 0x14: return Cap::Triangle;
    default: return Cap::Flat;
    }
}

// The optional fields follow in the order of their flag bits with nothing to mark where one
// starts. A field the renderer has no use for must still be read, or the later ones and the brush
// would be taken from the wrong bytes.
bool read_pen(Cursor& c, ObjectContext& ctx, PenData& p, std::string& why) {
    c.u32();  // version
    c.u32();  // type
    uint32_t flags = c.u32();
    p.unit = c.u32();
    p.width = c.f32();
    if (flags & 0x01) p.transform = read_matrix(c);
    if (flags & 0x02) p.start_cap = cap_of(c.i32());
    if (flags & 0x04) p.end_cap = cap_of(c.i32());
    if (flags & 0x08) p.join = c.u32();
    if (flags & 0x10) p.miter_limit = c.f32();
    if (flags & 0x20) p.line_style = c.i32();
    if (flags & 0x40) c.i32();  // the caps of the dashes
    if (flags & 0x80) p.dash_offset = c.f32();
    if (flags & 0x100) {
        uint32_t n = c.u32();
        if (!c.fits(n, 4)) return why = "its dash count exceeds its bytes", false;
        p.dashes.resize(n);
        for (uint32_t i = 0; i < n; ++i) p.dashes[i] = c.f32();
    }
    if (flags & 0x200) c.i32();  // alignment
    if (flags & 0x400) {
        uint32_t n = c.u32();
        if (!c.fits(n, 4)) return why = "its compound line exceeds its bytes", false;
        c.skip(uint64_t(n) * 4);
    }
    // The start and end caps each come as a length and that many bytes. A length past the end
    // makes skip mark the cursor bad, which is reported just below.
    for (uint32_t custom : {0x800u, 0x1000u})
        if (flags & custom) {
            p.custom_caps = true;
            c.skip(c.u32());
        }
    // Tested before the brush is read, so that the message names the pen and not the brush.
    if (c.bad) return why = "its pen is truncated", false;
    return read_brush(c, ctx, p.brush, why);
}

// Nodes come in prefix order: a combination, its whole left subtree, then its right. A combination
// of a rectangle and a path fills slots 0, 1 and 2, with left 1 and right 2 in slot 0.
bool read_region_node(Cursor& c, RegionData& r, int depth, std::string& why) {
    if (depth > kMaxRegionDepth) return why = "its region nests too deeply", false;
    // Each node takes at least its four-byte type.
    if (r.nodes.size() >= c.size / 4 + 1) return why = "its region has more nodes than bytes", false;
    // The node is kept by index, not by reference, since the recursive calls append to the vector
    // and may move it.
    size_t me = r.nodes.size();
    r.nodes.emplace_back();
    // Past the end this gives type 0, which no case accepts, so a truncated tree ends in an error
    // and does not go on recursing.
    uint32_t type = c.u32();
    r.nodes[me].type = type;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        int32_t left = int32_t(r.nodes.size());
        if (!read_region_node(c, r, depth + 1, why)) return false;
        int32_t right = int32_t(r.nodes.size());
        if (!read_region_node(c, r, depth + 1, why)) return false;
        r.nodes[me].left = left, r.nodes[me].right = right;
        break;
    }
    case 0x10000000:
        for (double& v : r.nodes[me].rect) v = c.f32();
        break;
    case 0x10000001: {
        uint32_t size = c.u32();
        Cursor p = c.sub(size);
        if (c.bad || !read_path_body(p, r.nodes[me].path)) return why = "a path of its region is broken", false;
        break;
    }
    case 0x10000002:
    case 0x10000003: break;
    default: return why = "its region node type " + std::to_string(type) + " is unknown", false;
    }
    if (c.bad) return why = "its region is truncated", false;
    return true;
}

// Pixel formats of raw bitmaps: bits per pixel in bits 8..15, indexed 0x10000, alpha 0x40000,
// premultiplied 0x80000.
bool decode_raw(Cursor& c, int32_t w, int32_t h, int32_t stride, uint32_t format, Image& out, std::string& why) {
    // Format 0x26200A, for example, has 0x20 in bits 8 to 15, so 32 bits a pixel, and bit 0x40000
    // set, so its fourth byte is alpha.
    uint32_t bpp = (format >> 8) & 0xFF;
    bool indexed = format & 0x10000;
    std::vector<Rgba> palette;
    if (indexed) {
        c.u32();
        uint32_t n = c.u32();
        // Eight bits a pixel can name 256 colours at most, so a longer palette is refused.
        if (!c.fits(n, 4) || n > 256) return why = "its palette is broken", false;
        for (uint32_t i = 0; i < n; ++i) palette.push_back(argb(c.u32()));
    }
    // The product is taken in 64 bits and limited before the pixel buffer is sized from it.
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > image::kMaxPixels) return why = "its size is unusable", false;
    uint64_t row_bytes = (uint64_t(w) * bpp + 7) / 8;
    // Without a positive stride, rows are taken as padded to four bytes: 5 pixels of 24 bits need
    // 15 bytes and step by 16.
    uint64_t step = stride > 0 ? uint64_t(stride) : (row_bytes + 3) & ~uint64_t(3);
    if (step < row_bytes) return why = "its stride is shorter than a row", false;
    // The last row needs only its own bytes.
    if (c.left() < row_bytes || (c.left() - row_bytes) / step < uint64_t(h - 1)) return why = "its pixels are truncated", false;
    out.width = w, out.height = h;
    out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    out.opaque = true;
    const uint8_t* base = c.data + c.at;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = base + uint64_t(y) * step;
        for (int32_t x = 0; x < w; ++x) {
            Rgba px;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                uint32_t bit = uint32_t(x) * bpp;
                // Pixels are packed from the high bits down. At 4 bits, x = 2 gives bit 8 and a
                // shift of 4, the high half of byte 1; x = 3 gives bit 12 and a shift of 0, the
                // low half.
                uint32_t v = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index past the palette is drawn as opaque black.
                px = v < palette.size() ? palette[v] : Rgba{0, 0, 0, 255};
                break;
            }
            case 16: {
                // Low format byte 6 is 5-6-5 bits, 4 is grey of which the high byte is kept, 7 is
                // 5-5-5 with the top bit as alpha, and others are plain 5-5-5. Multiplying by 255
                // / 31 makes 31 reach 255 exactly.
                uint32_t v = uint32_t(row[2 * x] | row[2 * x + 1] << 8);
                if ((format & 0xFF) == 0x06) px = {uint8_t((v >> 11) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63), uint8_t((v & 31) * 255 / 31), 255};
                else if ((format & 0xFF) == 0x04) px = {uint8_t(v >> 8), uint8_t(v >> 8), uint8_t(v >> 8), 255};
                else px = {uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31), uint8_t((v & 31) * 255 / 31),
                           uint8_t((format & 0xFF) == 0x07 && !(v & 0x8000) ? 0 : 255)};
                break;
            }
            case 24: px = {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255}; break;
            case 32: {
                const uint8_t* q = row + 4 * x;
                px = {q[2], q[1], q[0], (format & 0x40000) ? q[3] : uint8_t(255)};
                // Colours multiplied by alpha are divided back: 64 at alpha 128 gives 127. Alpha 0
                // would divide by zero and 255 changes nothing, and the minimum catches a colour
                // larger than its alpha.
                if ((format & 0x80000) && px.a != 0 && px.a != 255) {
                    px.r = uint8_t(std::min(255, q[2] * 255 / px.a));
                    px.g = uint8_t(std::min(255, q[1] * 255 / px.a));
                    px.b = uint8_t(std::min(255, q[0] * 255 / px.a));
                }
                break;
            }
            case 48:
            case 64: {
                // Channels of 16 bits in the order blue, green, red, alpha; the high byte of each
                // is kept.
                const uint8_t* q = row + (bpp / 8) * x;
                px = {q[5], q[3], q[1], bpp == 64 ? q[7] : uint8_t(255)};
                break;
            }
            default: return why = "its pixel format " + std::to_string(format) + " is unknown", false;
            }
            uint8_t* o = out.rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            o[0] = px.r, o[1] = px.g, o[2] = px.b, o[3] = px.a;
            out.opaque = out.opaque && px.a == 255;
        }
    }
    c.at += size_t(c.left());
    return true;
}

// The leading bytes decide the kind, since the bitmap header says no more than that the data is
// compressed.
bool decode_compressed(const uint8_t* d, size_t n, Image& out, std::string& why) {
    if (n >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return image::decode_png(d, n, out, why);
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8) return image::decode_jpeg(d, n, out, why);
    if (n >= 14 && d[0] == 'B' && d[1] == 'M') {
        // The offset of the pixels counts from the start of the file: 54 leaves 40 bytes after the
        // 14-byte file header for the DIB header.
        uint32_t bits_at = image::le32(d + 10);
        if (bits_at < 14 || bits_at > n) return why = "its BMP file is truncated", false;
        return image::decode_dib(d + 14, bits_at - 14, d + bits_at, n - bits_at, image::AlphaUse::Ignore, out, why);
    }
    if (n >= 4 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') return why = "its GIF image is not decoded", false;
    if (n >= 4 && ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) return why = "its TIFF image is not decoded", false;
    return why = "its compressed image is of no known kind", false;
}

// A bitmap that cannot be decoded gives a warning and still returns true, because a false return
// makes on_object give up the whole stream.
bool read_image(Cursor& c, ObjectContext& ctx, ImageData& out, std::string& why) {
    c.u32();  // version
    uint32_t type = c.u32();
    if (type == 1) {
        int32_t w = c.i32(), h = c.i32(), stride = c.i32();
        uint32_t format = c.u32();
        uint32_t kind = c.u32();
        if (c.bad) return why = "its bitmap header is truncated", false;
        out.width = w, out.height = h;
        Image img;
        std::string bad;
        bool ok = kind == 1 ? decode_compressed(c.data + c.at, c.left(), img, bad)
                            : decode_raw(c, w, h, stride, format, img, bad);
        // Bitmap data has no length of its own and runs to the end of the object.
        c.at = c.size;
        if (ok && ctx.scene) {
            // The decoded size replaces the header's, as a compressed image carries its own.
            out.width = img.width, out.height = img.height;
            ctx.scene->images.push_back(std::move(img));
            out.scene_image = int32_t(ctx.scene->images.size() - 1);
        } else if (ctx.warnings) {
            ctx.warnings->push_back({"an EMF+ bitmap is not drawn: " + bad, ctx.offset});
        }
        return true;
    }
    if (type == 2) {
        out.metafile = true;
        out.metafile_type = c.u32();
        uint32_t size = c.u32();
        // Checked before the copy, which takes raw pointers and has no bounds of its own.
        if (!c.need(size)) return why = "its metafile is truncated", false;
        out.metafile_bytes.assign(c.data + c.at, c.data + c.at + size);
        c.at += size;
        return true;
    }
    return why = "its image type " + std::to_string(type) + " is unknown", false;
}

}  // namespace

// Relative wins when both flags are set. Deltas add up from (0, 0): (5, 5) then (-2, 1) give
// points (5, 5) and (3, 6). A relative point can take four bytes though two are checked for, so
// the loop also watches c.bad.
bool read_points(Cursor& c, uint32_t count, bool compressed, bool relative, std::vector<PointD>& out) {
    out.clear();
    if (!c.fits(count, relative ? 2 : compressed ? 4 : 8)) return false;
    out.reserve(count);
    PointD at;
    for (uint32_t i = 0; i < count && !c.bad; ++i) {
        if (relative) {
            int32_t dx = read_relative(c);
            int32_t dy = read_relative(c);
            at.x += dx, at.y += dy;
            out.push_back(at);
        } else if (compressed) {
            double x = c.i16();
            double y = c.i16();
            out.push_back({x, y});
        } else {
            double x = c.f32();
            double y = c.f32();
            out.push_back({x, y});
        }
    }
    return !c.bad;
}

// Gives no result of its own: past the end the entries are 0 and the caller looks at c.bad.
void read_rect(Cursor& c, bool compressed, double r[4]) {
    for (int i = 0; i < 4; ++i) r[i] = compressed ? double(c.i16()) : double(c.f32());
}

Affine read_matrix(Cursor& c) {
    Affine m;
    m.a = c.f32(), m.b = c.f32(), m.c = c.f32(), m.d = c.f32(), m.e = c.f32(), m.f = c.f32();
    return m;
}

// After a false return out may be partly filled and should be dropped. Image attributes and custom
// line caps are accepted with their bytes unread, so they still take their slot.
bool read_object(Cursor& c, ObjectType type, ObjectContext& ctx, Object& out, std::string& why) {
    out = Object{};
    out.type = type;
    bool ok = true;
    switch (type) {
    case ObjectType::Brush: ok = read_brush(c, ctx, out.brush, why); break;
    case ObjectType::Pen: ok = read_pen(c, ctx, out.pen, why); break;
    case ObjectType::Path:
        ok = read_path_body(c, out.path);
        if (!ok) why = "its path is broken";
        break;
    case ObjectType::Region: {
        c.u32();  // version
        c.u32();  // node count (the tree itself says where it ends)
        ok = read_region_node(c, out.region, 0, why);
        break;
    }
    case ObjectType::Image:
        out.image = std::make_shared<ImageData>();
        ok = read_image(c, ctx, *out.image, why);
        break;
    case ObjectType::Font: {
        c.u32();
        out.font.em = c.f32();
        out.font.unit = c.u32();
        out.font.style = c.u32();
        c.u32();
        uint32_t n = c.u32();
        if (!c.fits(n, 2)) return why = "its family name exceeds its bytes", false;
        for (uint32_t i = 0; i < n; ++i) out.font.family.push_back(char16_t(c.u16()));
        break;
    }
    case ObjectType::StringFormat:
        // The fields after line_align are left unread.
        c.u32();
        out.format.flags = c.u32();
        c.u32();
        out.format.align = c.u32();
        out.format.line_align = c.u32();
        break;
    case ObjectType::ImageAttributes:
    case ObjectType::CustomLineCap: break;
    default: return why = "its object type " + std::to_string(int(type)) + " is unknown", false;
    }
    // Catches a short record in the kinds that have no check of their own, such as fonts.
    if (ok && c.bad) why = "it is truncated", ok = false;
    return ok;
}

}  // namespace emfrender::emfplus
