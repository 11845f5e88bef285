#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "host/calls.h"
#include "render/image/dib.h"
#include "render/image/image.h"
#include "render/scene/scene.h"

namespace emfrender::image {
namespace {

int32_t lei32(const uint8_t* b) { return int32_t(le32(b)); }

constexpr uint32_t kTagImageAt = 193;
constexpr uint32_t kKindBitmap = 0xA0090000u, kKindPattern = 0xA0150000u;
constexpr size_t kPatternDescSize = 1208, kBlockSize = 40;

enum Record : uint32_t {
    kBitBlt = 76, kStretchBlt = 77, kMaskBlt = 78, kPlgBlt = 79, kSetDiBits = 80, kStretchDiBits = 81,
    kAlphaBlend = 114, kTransparentBlt = 116
};

// Raster operations (the three-byte codes GDI names).
enum Rop : uint32_t {
    kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086, kSrcInvert = 0x00660046,
    kNotSrcCopy = 0x00330008, kMergePaint = 0x00BB0226, kBlackness = 0x00000042, kWhiteness = 0x00FF0062,
    kDstInvert = 0x00550009, kDstCopy = 0x00AA0029, kPatCopy = 0x00F00021, kPatInvert = 0x005A0049,
    kPatPaint = 0x00FB0A09, kMergeCopy = 0x00C000CA
};

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

Image solid(uint8_t v) {
    Image i;
    i.width = i.height = 1;
    i.rgba = {v, v, v, 255};
    return i;
}

// A source rectangle in bitmap pixels.
struct SrcRect {
    double x = 0, y = 0, w = 0, h = 0;
};

// A source logical rectangle (signed sizes) in bitmap pixels through the record's source
// transform; a transform other than a positive scale and an offset counts as the identity.
SrcRect source_through(const float* xf, double xs, double ys, double ws, double hs) {
    double m11 = xf[0], m12 = xf[1], m21 = xf[2], m22 = xf[3], dx = xf[4], dy = xf[5];
    if (!std::isfinite(m11) || !std::isfinite(m22) || !std::isfinite(dx) || !std::isfinite(dy) || m12 != 0 ||
        m21 != 0 || m11 <= 0 || m22 <= 0)
        m11 = m22 = 1, dx = dy = 0;
    return {xs * m11 + dx, ys * m22 + dy, ws * m11, hs * m22};
}

// A destination parallelogram: the source rectangle's top-left corner and its two edges.
struct Dest {
    PointD origin, u, v;
};

// Gives the source rectangle positive sizes, mirroring the destination instead, and cuts it
// to the bitmap, cutting the destination alike (GDI copies nothing from outside a bitmap).
// False when no pixel of the bitmap is left.
bool fit_to_bitmap(SrcRect& r, Dest& d, const Image& img) {
    if (r.w < 0) {
        r.x += r.w, r.w = -r.w;
        d.origin = {d.origin.x + d.u.x, d.origin.y + d.u.y}, d.u = {-d.u.x, -d.u.y};
    }
    if (r.h < 0) {
        r.y += r.h, r.h = -r.h;
        d.origin = {d.origin.x + d.v.x, d.origin.y + d.v.y}, d.v = {-d.v.x, -d.v.y};
    }
    if (!(r.w > 0) || !(r.h > 0)) return false;
    const double x0 = std::max(r.x, 0.0), y0 = std::max(r.y, 0.0);
    const double x1 = std::min(r.x + r.w, double(img.width)), y1 = std::min(r.y + r.h, double(img.height));
    if (!(x1 > x0) || !(y1 > y0)) return false;
    const double fx = (x0 - r.x) / r.w, fy = (y0 - r.y) / r.h, sx = (x1 - x0) / r.w, sy = (y1 - y0) / r.h;
    d.origin = {d.origin.x + fx * d.u.x + fy * d.v.x, d.origin.y + fx * d.u.y + fy * d.v.y};
    d.u = {d.u.x * sx, d.u.y * sx};
    d.v = {d.v.x * sy, d.v.y * sy};
    r = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// GDI's default logical palette (red, green, blue), which palette-relative colour tables index
// when the picture's own palette is not known here.
constexpr uint8_t kDefaultPalette[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Turns a colour table of 16-bit palette indexes into RGB entries of the default palette.
void palette_indexes_to_colours(std::vector<uint8_t>& bytes, size_t& info_size, const DibHeader& h) {
    const size_t table_at = h.header_size + h.trailing_masks;
    if (h.depth > 8 || info_size <= table_at) return;
    const size_t full = size_t(1) << h.depth;
    const size_t n = std::min(h.colours_used && h.colours_used < full ? size_t(h.colours_used) : full,
                              (info_size - table_at) / 2);
    std::vector<uint8_t> table(4 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t index = size_t(bytes[table_at + 2 * i] | bytes[table_at + 2 * i + 1] << 8);
        const uint8_t* c = kDefaultPalette[index < 20 ? index : index >= 236 && index < 256 ? index - 236 : 0];
        table[4 * i] = c[2], table[4 * i + 1] = c[1], table[4 * i + 2] = c[0];
    }
    bytes.erase(bytes.begin() + std::ptrdiff_t(table_at), bytes.begin() + std::ptrdiff_t(info_size));
    bytes.insert(bytes.begin() + std::ptrdiff_t(table_at), table.begin(), table.end());
    info_size = table_at + table.size();
}

// What a placement needs of its bitmap record, from the filter's extended call. Positions
// are file offsets.
struct Fields {
    uint32_t type = 0;
    // Destination in logical units (signed sizes; for BITBLT and MASKBLT also the source's).
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    // PLGBLT's parallelogram: upper left, upper right, lower left.
    int32_t plg[6] = {};
    // The raster operation (MASKBLT: a ROP4, the background operation in the top byte).
    uint32_t rop = kSrcCopy;
    // ALPHABLEND's blend function: operation, flags, constant alpha, alpha format.
    uint32_t blend = 0;
    int32_t src_x = 0, src_y = 0, src_cx = 0, src_cy = 0;
    // The source transform (eM11, eM12, eM21, eM22, eDx, eDy).
    float xform[6] = {1, 0, 0, 1, 0, 0};
    uint32_t usage = 0;
    uint64_t info_at = 0, info_size = 0, bits_at = 0, bits_size = 0;
    int32_t mask_x = 0, mask_y = 0;
    uint64_t mask_info_at = 0, mask_info_size = 0, mask_bits_at = 0, mask_bits_size = 0;
    uint32_t start_scan = 0, scans = 0;
    // TRANSPARENTBLT's colour that is not drawn (COLORREF).
    uint32_t transparent = 0;
};

// The fields the filter's extended call gives.
Fields fields_of_call(const emfhost::calls::BitmapDef& d) {
    Fields f;
    f.type = d.record_type;
    f.x = d.x, f.y = d.y, f.cx = d.cx, f.cy = d.cy;
    for (size_t i = 0; i < 3; ++i) f.plg[2 * i] = d.parallelogram[i].x, f.plg[2 * i + 1] = d.parallelogram[i].y;
    f.rop = d.record_type == kMaskBlt ? d.rop : d.rop & 0x00FFFFFF;
    if (d.record_type == kPlgBlt) f.rop = 0xAA000000u | kSrcCopy;
    // TRANSPARENTBLT's operation field holds its transparent colour: it copies.
    if (d.record_type == kTransparentBlt) f.rop = kSrcCopy;
    f.blend = d.blend;
    f.src_x = d.src_x, f.src_y = d.src_y, f.src_cx = d.src_cx, f.src_cy = d.src_cy;
    for (size_t i = 0; i < 6; ++i) f.xform[i] = d.src_transform[i].value();
    f.usage = d.src_usage;
    f.info_at = d.src_info.at, f.info_size = d.src_info.size, f.bits_at = d.src_bits.at, f.bits_size = d.src_bits.size;
    f.mask_x = d.mask_x, f.mask_y = d.mask_y;
    f.mask_info_at = d.mask_info.at, f.mask_info_size = d.mask_info.size;
    f.mask_bits_at = d.mask_bits.at, f.mask_bits_size = d.mask_bits.size;
    f.start_scan = d.start_scan, f.scans = d.scans;
    f.transparent = d.transparent;
    if (d.record_type == kSetDiBits && f.src_cx == 0 && f.src_cy == 0) f.src_cx = d.cx, f.src_cy = d.cy;
    return f;
}

}  // namespace

// The announced bitmaps kept for their placements.
constexpr size_t kAnnouncedKept = 64;

struct ImageBuilder::State {
    explicit State(Source& s) : source(s) {}
    Source& source;

    struct Announced {
        uint32_t base = 0, pos = 0;
        bool located = false;
    };
    struct Stretch {
        uint64_t at = 0, length = 0;
    };

    uint32_t kind = 0, number = 0;
    Announced current;
    std::map<uint32_t, Announced> bitmaps;
    std::map<uint32_t, Stretch> patterns;
    std::map<uint32_t, int32_t> pattern_tiles;
    std::vector<std::array<uint8_t, kBlockSize>> blocks;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int32_t> mono_tiles;
    // The last two placements drawn, with their blends.
    struct Recent {
        ImageOp op;
        Blend blend;
    };
    std::vector<Recent> recent;
    // Monochrome patterns already warned of as larger than their block.
    std::set<uint32_t> cut_patterns;
    // The extended call of the bitmap record being read, for its placement.
    bool has_call = false;
    emfhost::calls::BitmapDef call;
    // Pattern brushes by object handle as their records define them, and the one selected.
    std::map<uint32_t, emfhost::calls::BrushDef> brushes;
    std::set<uint32_t> brush_handles;
    bool brush_selected = false;
    emfhost::calls::BrushDef selected;
    // The selections of the saved device contexts, the first saved first.
    std::vector<std::pair<bool, emfhost::calls::BrushDef>> saved;
    // Tiles made of brush records: by bitmap position, colours of a monochrome one.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int32_t> brush_tiles;

    void warn(Scene& scene, std::string text, int64_t offset = -1) { scene.warnings.push_back({std::move(text), offset}); }

    // `from_file`: a record the filter sends no image calls for, its bitmap read from the file.
    bool place(uint32_t number, const uint8_t* placement, const Affine& to_device, Scene& scene, ImageOp& out,
               Blend& blend, bool from_file = false);
    bool fuse_sprite(Scene& scene, const ImageOp& third, const Image& bitmap);
    bool apply_mask(const Fields& f, const SrcRect& src, bool keep_set, Image& img, std::string& why);
};

// Makes the record's mask the alpha of `img`: mask pixel (xMask, yMask) lies on the source
// rectangle's top-left pixel. Pixels the mask does not cover stay opaque.
bool ImageBuilder::State::apply_mask(const Fields& f, const SrcRect& src, bool keep_set, Image& img,
                                     std::string& why) {
    const int32_t xm = f.mask_x, ym = f.mask_y;
    std::vector<uint8_t> info, bits;
    if (!source.file_bytes(f.mask_info_at, f.mask_info_size, info) ||
        !source.file_bytes(f.mask_bits_at, f.mask_bits_size, bits)) {
        why = "runs past the end of the file";
        return false;
    }
    Image mask;
    if (!decode_dib(info.data(), info.size(), bits.data(), bits.size(), AlphaUse::Ignore, mask, why)) return false;
    const int64_t dx = int64_t(xm) - int64_t(src.x), dy = int64_t(ym) - int64_t(src.y);
    for (int64_t y = 0; y < img.height; ++y)
        for (int64_t x = 0; x < img.width; ++x) {
            const int64_t mx = x + dx, my = y + dy;
            bool set = true;
            if (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height) {
                const uint8_t* m = &mask.rgba[size_t(4 * (my * mask.width + mx))];
                set = m[0] + m[1] + m[2] >= 384;
            }
            img.rgba[size_t(4 * (y * img.width + x) + 3)] = set == keep_set ? 255 : 0;
        }
    img.opaque = false;
    img.png.clear();
    img.jpeg.clear();
    return true;
}

ImageBuilder::ImageBuilder(Source& source) : s_(std::make_unique<State>(source)) {}
ImageBuilder::~ImageBuilder() = default;

void ImageBuilder::on_tagged(uint32_t tag, uint32_t, uint32_t v1, uint32_t v2) {
    if (tag != kTagImageAt) return;
    s_->current.base = v1;
    s_->current.pos = v2;
    s_->current.located = true;
}

void ImageBuilder::on_image_begin(uint32_t kind, uint32_t number) {
    s_->kind = kind;
    s_->number = number;
    s_->current = {};
}

void ImageBuilder::on_image_desc(const uint8_t*) {}

void ImageBuilder::on_pattern_desc(const uint8_t* desc1208) {
    if (!desc1208 || s_->kind != kKindPattern) return;
    static_assert(kPatternDescSize > 680);
    s_->patterns[s_->number] = {le32(desc1208 + 672), le32(desc1208 + 676)};
    s_->pattern_tiles.erase(s_->number);
}

void ImageBuilder::on_image_tail(uint8_t*) {}

void ImageBuilder::on_brush_record(const emfhost::calls::BrushDef& def) {
    constexpr uint32_t kMonoStyle = 3, kDibStyle = 6;
    s_->brush_handles.insert(def.handle);
    if ((def.style == kMonoStyle || def.style == kDibStyle) && def.bitmap_info.present() && def.bits.present())
        s_->brushes[def.handle] = def;
    else
        s_->brushes.erase(def.handle);
}

void ImageBuilder::on_object(uint32_t record_type, uint32_t handle) {
    constexpr uint32_t kSelect = 37, kDelete = 40, kStock = 0x80000000u;
    // Stock brushes are 0 to 5 and 18 (the DC brush).
    const bool stock_brush = (handle & kStock) && ((handle & ~kStock) <= 5 || (handle & ~kStock) == 18);
    auto it = s_->brushes.find(handle);
    if (record_type == kDelete) {
        // A selected brush stays selected: its copy is kept.
        if (it != s_->brushes.end()) s_->brushes.erase(it);
        s_->brush_handles.erase(handle);
    } else if (record_type == kSelect) {
        if (it != s_->brushes.end()) s_->selected = it->second, s_->brush_selected = true;
        else if (stock_brush || s_->brush_handles.count(handle)) s_->brush_selected = false;
    }
}

void ImageBuilder::on_save(uint32_t before) {
    // Depths come from the filter, one more for each save: the stack never outgrows the
    // records read.
    if (before > s_->saved.size()) return;
    s_->saved.resize(before);
    s_->saved.emplace_back(s_->brush_selected, s_->selected);
}

void ImageBuilder::on_restore(uint32_t before, uint32_t after) {
    if (after >= before || after >= s_->saved.size()) return;
    s_->brush_selected = s_->saved[after].first;
    s_->selected = s_->saved[after].second;
    s_->saved.resize(after);
}

int32_t ImageBuilder::selected_pattern(Rgba text, Rgba background, Scene& scene) {
    if (!s_->brush_selected) return -1;
    const emfhost::calls::BrushDef& d = s_->selected;
    auto packed = [](Rgba c) { return uint32_t(c.r | c.g << 8 | c.b << 16); };
    const bool mono = d.monochrome();
    auto key = std::make_tuple(d.bitmap_info.at, mono ? packed(text) : 0u, mono ? packed(background) : 0u);
    auto cached = s_->brush_tiles.find(key);
    if (cached != s_->brush_tiles.end()) return cached->second;
    int32_t& index = s_->brush_tiles[key];
    index = -1;
    const std::string name = "the pattern brush at " + std::to_string(d.bitmap_info.at);
    std::vector<uint8_t> info, bits;
    DibHeader h;
    if (!s_->source.file_bytes(d.bitmap_info.at, d.bitmap_info.size, info) ||
        !s_->source.file_bytes(d.bits.at, d.bits.size, bits) || !read_dib_header(info.data(), info.size(), h)) {
        s_->warn(scene, name + " cannot be read: its brush is not drawn");
        return -1;
    }
    size_t info_size = info.size();
    const size_t table_at = h.header_size + h.trailing_masks, entry = h.header_size == 12 ? 3 : 4;
    if (mono && h.depth == 1 && info_size >= table_at + 2 * entry) {
        // The bitmap's own two colours give way to the device context's.
        for (int i = 0; i < 2; ++i) {
            const Rgba c = i ? background : text;
            uint8_t* e = info.data() + table_at + size_t(i) * entry;
            e[0] = c.b, e[1] = c.g, e[2] = c.r;
        }
    } else if (!mono && d.usage == 1) {
        palette_indexes_to_colours(info, info_size, h);
        s_->warn(scene, name + ": its colours index the picture's palette, shown here in the default palette");
    }
    Image img;
    std::string why;
    if (!decode_dib(info.data(), info_size, bits.data(), bits.size(), AlphaUse::Ignore, img, why)) {
        s_->warn(scene, name + ": " + why + ": its brush is not drawn");
        return -1;
    }
    index = int32_t(scene.images.size());
    scene.images.push_back(std::move(img));
    return index;
}

bool ImageBuilder::on_transparent_blt(const emfhost::calls::BitmapDef& def, const Affine& to_device, Scene& scene,
                                      ImageOp& out) {
    out = ImageOp{};
    Blend blend = Blend::Normal;
    s_->call = def;
    s_->has_call = true;
    return s_->place(0, nullptr, to_device, scene, out, blend, true);
}

void ImageBuilder::on_bitmap_record(const emfhost::calls::BitmapDef& def) {
    s_->call = def;
    s_->has_call = true;
}

void ImageBuilder::on_image_end(uint32_t kind, uint32_t number) {
    if (kind == kKindBitmap && s_->kind == kKindBitmap && number == s_->number) {
        s_->bitmaps[number] = s_->current;
        // A bitmap is placed by the record that announces it: only the last few are kept,
        // so that a file of many bitmaps is not remembered whole.
        if (s_->bitmaps.size() > kAnnouncedKept) s_->bitmaps.erase(s_->bitmaps.begin());
    }
}

uint32_t ImageBuilder::on_pattern_block(const uint8_t* block40) {
    std::array<uint8_t, kBlockSize> b{};
    if (block40) std::memcpy(b.data(), block40, kBlockSize);
    s_->blocks.push_back(b);
    return uint32_t(s_->blocks.size());
}

bool ImageBuilder::on_image_place(uint32_t number, const uint8_t* placement188, const Affine& to_device,
                                  Scene& scene, ImageOp& out, Blend& blend) {
    out = ImageOp{};
    blend = Blend::Normal;
    return s_->place(number, placement188, to_device, scene, out, blend);
}

bool ImageBuilder::State::place(uint32_t number, const uint8_t* placement, const Affine& T, Scene& scene,
                                ImageOp& out, Blend& blend, bool from_file) {
    const std::string name =
        from_file ? "the bitmap at " + std::to_string(call.src_info.at) : "image " + std::to_string(number);
    auto it = bitmaps.find(number);
    if (!from_file && (it == bitmaps.end() || !it->second.located || !placement)) {
        warn(scene, name + " is placed but was never announced with its position: not drawn");
        return false;
    }
    const Announced a = from_file ? Announced{} : it->second;
    const int64_t at = from_file ? -1 : int64_t(a.base);
    // The record's fields come from the filter's extended call; the file is read only for
    // the bitmap and its mask.
    if (!has_call) {
        warn(scene, name + ": the filter sent no fields of its record: not drawn", at);
        return false;
    }
    has_call = false;
    const Fields f = fields_of_call(call);
    if (f.type != kBitBlt && f.type != kStretchBlt && f.type != kMaskBlt && f.type != kPlgBlt &&
        f.type != kSetDiBits && f.type != kStretchDiBits && f.type != kAlphaBlend &&
        !(from_file && f.type == kTransparentBlt)) {
        warn(scene, name + ": its record is no bitmap record: not drawn", at);
        return false;
    }
    // The filter names no stretch that lies outside its record.
    if (!call.src_info.present() || !call.src_bits.present()) {
        warn(scene, name + ": its bitmap is missing or runs past the end of its record: not drawn", at);
        return false;
    }
    const uint32_t type = f.type;
    const uint64_t cb_bmi = f.info_size, cb_bits = f.bits_size;
    std::vector<uint8_t> probe;
    auto present = [&](uint64_t off, uint64_t n) { return n == 0 || source.file_bytes(off + n - 1, 1, probe); };
    if (cb_bmi < 12 || !present(f.info_at, cb_bmi) || !present(f.bits_at, cb_bits)) {
        warn(scene, name + ": its bitmap (" + std::to_string(cb_bmi) + " + " + std::to_string(cb_bits) +
                        " bytes) is missing or runs past the end of the file: not drawn", at);
        return false;
    }
    // The bitmap as its record holds it, read from the file (the filter's image stream of it
    // holds the same bytes, a piece at a time through the module).
    std::vector<uint8_t> bytes, bits_bytes;
    if (!source.file_bytes(f.info_at, cb_bmi, bytes) || !source.file_bytes(f.bits_at, cb_bits, bits_bytes)) {
        warn(scene, name + " is not in the file: not drawn", at);
        return false;
    }
    bytes.insert(bytes.end(), bits_bytes.begin(), bits_bytes.end());
    size_t info_size = size_t(cb_bmi);
    DibHeader h;
    read_dib_header(bytes.data(), info_size, h);

    uint32_t rop = f.rop & 0x00FFFFFF;
    // A ROP4: the raster operation where the mask is 1, and in its top byte the index of the
    // operation where it is 0.
    const uint32_t rop4 = type == kMaskBlt || type == kPlgBlt ? f.rop : 0;
    AlphaUse alpha = AlphaUse::Ignore;
    double opacity = 1;
    if (type == kAlphaBlend) {
        // BLENDFUNCTION: operation, flags, constant alpha, alpha format (1: per-pixel alpha).
        opacity = ((f.blend >> 16) & 255) / 255.0;
        if ((f.blend >> 24) & 1) alpha = AlphaUse::Premultiplied;
        rop = kSrcCopy;
    }

    // Bits of a banded EMR_SETDIBITSTODEVICE hold cScans rows from scan line iStartScan.
    uint32_t start_scan = 0, scans = 0;
    if (type == kSetDiBits) {
        rop = kSrcCopy;
        start_scan = f.start_scan;
        scans = f.scans;
        const int64_t rows = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
        // GDI draws no scan lines when asked for none.
        if (scans == 0) return false;
        if (scans < rows && h.header_size == 12) {
            bytes[6] = uint8_t(scans), bytes[7] = uint8_t(scans >> 8);
        } else if (scans < rows) {
            int32_t patched = h.height < 0 ? -int32_t(scans) : int32_t(scans);
            for (int k = 0; k < 4; ++k) bytes[8 + size_t(k)] = uint8_t(uint32_t(patched) >> (8 * k));
        } else {
            scans = uint32_t(rows);
            start_scan = 0;
        }
    }

    // The header as it is drawn (a banded bitmap's height cut to its scan lines).
    const bool has_header = read_dib_header(bytes.data(), info_size, h);
    if (f.usage == 1 && has_header && h.depth <= 8) {
        palette_indexes_to_colours(bytes, info_size, h);
        warn(scene, name + ": its colours index the picture's palette, shown here in the default palette", at);
    }

    Image img;
    std::string why;
    if (!decode_dib(bytes.data(), info_size, bytes.data() + info_size, bytes.size() - info_size, alpha, img, why)) {
        warn(scene, name + ": " + why + ": not drawn", at);
        return false;
    }
    if (type == kTransparentBlt) {
        // Pixels of the transparent colour leave the page as it is.
        const uint8_t kr = uint8_t(f.transparent), kg = uint8_t(f.transparent >> 8), kb = uint8_t(f.transparent >> 16);
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
            if (img.rgba[i] == kr && img.rgba[i + 1] == kg && img.rgba[i + 2] == kb) img.rgba[i + 3] = 0, img.opaque = false;
        img.png.clear();
        img.jpeg.clear();
    }

    // The source rectangle in bitmap pixels (top row first, signed sizes) and the
    // destination it maps onto. The placement's position and sizes are the record's, in
    // logical units; the mirroring flags of the description say that the mapped placement
    // runs against the device axes, which mapping its corners through the transform shows.
    const int32_t x = f.x, y = f.y, cx = f.cx, cy = f.cy;
    // Source rectangles count in the header's pixels; an embedded JPEG or PNG may have others.
    const bool own_size = h.header_size != 12 && h.width > 0 && h.height != 0 && h.height != INT32_MIN;
    const double header_w = own_size ? double(h.width) : img.width;
    const double header_h = own_size ? std::abs(double(h.height)) : img.height;
    SrcRect src{0, 0, double(img.width), header_h};
    Dest d;
    // The destination is the device box between the two mapped corners, its sides along the
    // device axes whatever the transform turns: a rotated or sheared world transform moves and
    // stretches a bitmap but does not turn it. Corners that come out in reverse order mirror it.
    auto dest_rect = [&](double dx0, double dy0, double w, double hgt) {
        const PointD p0 = T.apply({dx0, dy0}), p1 = T.apply({dx0 + w, dy0 + hgt});
        d.origin = p0;
        d.u = {p1.x - p0.x, 0};
        d.v = {0, p1.y - p0.y};
    };
    switch (type) {
    case kBitBlt:
    case kMaskBlt: {
        // One rectangle for both: the source is as large as the destination, in its own units.
        int64_t dx0 = x, dy0 = y, xs = f.src_x, ys = f.src_y;
        int64_t w = cx, hgt = cy;
        if (w < 0) dx0 += w, xs += w, w = -w;
        if (hgt < 0) dy0 += hgt, ys += hgt, hgt = -hgt;
        dest_rect(double(dx0), double(dy0), double(w), double(hgt));
        src = source_through(f.xform, double(xs), double(ys), double(w), double(hgt));
        break;
    }
    case kStretchBlt:
    case kAlphaBlend:
    case kTransparentBlt:
        dest_rect(x, y, cx, cy);
        src = source_through(f.xform, f.src_x, f.src_y, f.src_cx, f.src_cy);
        break;
    case kStretchDiBits: {
        dest_rect(x, y, cx, cy);
        // ySrc counts from the bottom row, whichever way the rows are stored.
        const double ys = f.src_y, hs = f.src_cy;
        src = {double(f.src_x), header_h - ys - hs, double(f.src_cx), hs};
        break;
    }
    case kSetDiBits: {
        // Not stretched: one bitmap pixel is one device pixel.
        const double ys = f.src_y, hs = f.src_cy, ws = f.src_cx;
        src = {double(f.src_x), double(start_scan) + scans - ys - hs, ws, hs};
        d.origin = T.apply({double(x), double(y)});
        d.u = {std::abs(ws), 0};
        d.v = {0, std::abs(hs)};
        if (ws < 0 || hs < 0) src.w = src.h = 0;
        break;
    }
    case kPlgBlt: {
        const PointD p0 = T.apply({double(f.plg[0]), double(f.plg[1])});
        const PointD p1 = T.apply({double(f.plg[2]), double(f.plg[3])});
        const PointD p2 = T.apply({double(f.plg[4]), double(f.plg[5])});
        d = {p0, {p1.x - p0.x, p1.y - p0.y}, {p2.x - p0.x, p2.y - p0.y}};
        src = source_through(f.xform, f.src_x, f.src_y, f.src_cx, f.src_cy);
        break;
    }
    default: break;
    }
    if (header_w != img.width || header_h != img.height) {
        const double kx = img.width / header_w, ky = img.height / header_h;
        src = {src.x * kx, src.y * ky, src.w * kx, src.h * ky};
    }
    const SrcRect wanted = src;
    // A source rectangle wholly outside the bitmap copies nothing, as the file asks.
    if (!fit_to_bitmap(src, d, img)) return false;

    if ((type == kMaskBlt || type == kPlgBlt) && f.mask_info_size != 0) {
        const uint32_t fore = rop4 & 0x00FFFFFF, back = rop4 >> 24;
        // Copy where the mask is 1 and leave the page where it is 0 (or the other way round):
        // the mask becomes the bitmap's alpha. Other pairs draw the foreground operation.
        if ((fore == kSrcCopy && back == 0xAA) || (fore == kDstCopy && back == 0xCC)) {
            std::string mask_why;
            if (!apply_mask(f, wanted, fore == kSrcCopy, img, mask_why))
                warn(scene, name + ": its mask " + mask_why + " and is not applied", at);
            rop = kSrcCopy;
        } else if (back != ((fore >> 16) & 0xFF)) {
            warn(scene, name + ": its mask is not applied (operations " + hex(rop4) + ")", at);
        }
    }

    bool keep_source = true;
    // An operation of the source and the page alone is a binary one with the source as the pen.
    const bool without_pattern = ((rop >> 20) & 15) == ((rop >> 16) & 15);
    uint8_t rop2 = without_pattern ? uint8_t(((rop >> 16) & 15) + 1) : kRop2Copy;
    switch (rop) {
    case kSrcCopy: break;
    case kSrcAnd: blend = Blend::Multiply; break;
    case kSrcPaint: blend = Blend::Screen; break;
    case kSrcInvert: blend = Blend::Difference; break;
    case kNotSrcCopy:
    case kMergePaint:
        for (size_t i = 0; i < img.rgba.size(); i += 4)
            img.rgba[i] = uint8_t(255 - img.rgba[i]), img.rgba[i + 1] = uint8_t(255 - img.rgba[i + 1]),
            img.rgba[i + 2] = uint8_t(255 - img.rgba[i + 2]);
        img.png.clear();
        img.jpeg.clear();
        if (rop == kMergePaint) blend = Blend::Screen;
        // The stored bitmap is the inverted source: the operation's pen bits swap.
        rop2 = uint8_t((((unsigned(rop2 - 1) & 3) << 2) | ((unsigned(rop2 - 1) >> 2) & 3)) + 1);
        break;
    case kBlackness:
    case kWhiteness:
    case kDstInvert:
        keep_source = false;
        img = solid(rop == kBlackness ? 0 : 255);
        if (rop == kDstInvert) blend = Blend::Difference;
        break;
    case kDstCopy: return false;
    case kPatCopy:
    case kPatInvert:
    case kPatPaint:
    case kMergeCopy:
        warn(scene, name + ": raster operation " + hex(rop) + " paints with the brush, which is not drawn here", at);
        return false;
    default:
        warn(scene, name + ": raster operation " + hex(rop) +
                        (without_pattern ? " is drawn as a plain copy in the SVG (exactly in the PNG)"
                                         : " is drawn as a plain copy"),
             at);
        break;
    }
    if (!keep_source) src = {0, 0, 1, 1};

    // A source rectangle mirrored on the page keeps a positive size: the mirroring is in u and v.
    out.src_x = src.x, out.src_y = src.y, out.src_w = src.w, out.src_h = src.h;
    const PointD u = d.u, v = d.v;
    out.origin_x = d.origin.x, out.origin_y = d.origin.y;
    out.u_x = u.x, out.u_y = u.y, out.v_x = v.x, out.v_y = v.y;
    out.opacity = opacity;
    out.blend = blend;
    out.rop2 = rop2;
    out.nearest = std::hypot(u.x, u.y) >= src.w && std::hypot(v.x, v.y) >= src.h;
    if (!std::isfinite(out.origin_x + out.origin_y + out.u_x + out.u_y + out.v_x + out.v_y) ||
        std::abs(u.x * v.y - u.y * v.x) == 0) {
        return false;
    }
    if (blend == Blend::Difference && fuse_sprite(scene, out, img)) {
        recent.clear();
        return false;
    }
    out.image = int32_t(scene.images.size());
    img.once = true;
    scene.images.push_back(std::move(img));
    recent.push_back({out, blend});
    if (recent.size() > 2) recent.erase(recent.begin());
    return true;
}

namespace {

bool same_place(const ImageOp& a, const ImageOp& b) {
    auto near = [](double x, double y) { return std::abs(x - y) <= 1e-6 * (1 + std::abs(x) + std::abs(y)); };
    return near(a.origin_x, b.origin_x) && near(a.origin_y, b.origin_y) && near(a.u_x, b.u_x) &&
           near(a.u_y, b.u_y) && near(a.v_x, b.v_x) && near(a.v_y, b.v_y);
}

bool same_source(const ImageOp& a, const ImageOp& b) {
    return a.src_x == b.src_x && a.src_y == b.src_y && a.src_w == b.src_w && a.src_h == b.src_h;
}

}  // namespace

// The sprite idiom: the same bitmap drawn with SRCINVERT, a black and white mask with SRCAND,
// then the bitmap with SRCINVERT again, all on one rectangle. Bitwise that leaves the page
// where the mask is white and the bitmap where it is black, which a difference blend, exact
// only for black or white pixels, does not: the three become the bitmap with the mask as its
// alpha, drawn by the first of them.
bool ImageBuilder::State::fuse_sprite(Scene& scene, const ImageOp& third, const Image& bitmap) {
    if (recent.size() != 2 || scene.ops.size() < 2) return false;
    const Recent& first = recent[0];
    const Recent& mask = recent[1];
    if (first.blend != Blend::Difference || mask.blend != Blend::Multiply) return false;
    Op& op1 = scene.ops[scene.ops.size() - 2];
    Op& op2 = scene.ops[scene.ops.size() - 1];
    if (op1.kind != OpKind::Image || op2.kind != OpKind::Image || op1.index >= scene.placed.size() ||
        op2.index >= scene.placed.size() || op1.blend != Blend::Difference || op2.blend != Blend::Multiply)
        return false;
    ImageOp& placed1 = scene.placed[op1.index];
    ImageOp& placed2 = scene.placed[op2.index];
    if (placed1.image != first.op.image || placed2.image != mask.op.image || first.op.image < 0 ||
        mask.op.image < 0 || size_t(first.op.image) >= scene.images.size() ||
        size_t(mask.op.image) >= scene.images.size())
        return false;
    if (!same_place(first.op, third) || !same_place(mask.op, third) || !same_source(first.op, third) ||
        first.op.opacity != 1 || mask.op.opacity != 1 || third.opacity != 1)
        return false;
    Image* drawn = scene.images.find(size_t(first.op.image));
    const Image* mask_image = scene.images.find(size_t(mask.op.image));
    if (!drawn || !mask_image) return false;
    Image& sprite = *drawn;
    const Image& m = *mask_image;
    if (sprite.width != bitmap.width || sprite.height != bitmap.height || sprite.rgba != bitmap.rgba) return false;
    for (size_t i = 0; i < m.rgba.size(); i += 4) {
        const uint8_t* p = &m.rgba[i];
        const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0, white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        if (!(black || white) || p[3] != 255) return false;
    }
    const ImageOp& s = first.op;
    const ImageOp& k = mask.op;
    // The mask pixel under each sprite column and row, -1 outside the source rectangle.
    std::vector<int32_t> columns(size_t(sprite.width)), rows(size_t(sprite.height));
    for (int32_t x = 0; x < sprite.width; ++x) {
        const double t = (x + 0.5 - s.src_x) / s.src_w;
        columns[size_t(x)] = t < 0 || t >= 1 ? -1 : int32_t(std::clamp(std::floor(k.src_x + t * k.src_w), 0.0, m.width - 1.0));
    }
    for (int32_t y = 0; y < sprite.height; ++y) {
        const double r = (y + 0.5 - s.src_y) / s.src_h;
        rows[size_t(y)] = r < 0 || r >= 1 ? -1 : int32_t(std::clamp(std::floor(k.src_y + r * k.src_h), 0.0, m.height - 1.0));
    }
    for (int32_t y = 0; y < sprite.height; ++y) {
        const int32_t my = rows[size_t(y)];
        if (my < 0) continue;
        const uint8_t* mask_row = m.rgba.data() + 4 * size_t(my) * size_t(m.width);
        uint8_t* out = sprite.rgba.data() + 4 * size_t(y) * size_t(sprite.width);
        for (int32_t x = 0; x < sprite.width; ++x) {
            const int32_t mx = columns[size_t(x)];
            if (mx >= 0) out[4 * size_t(x) + 3] = mask_row[4 * size_t(mx)] == 255 ? 0 : 255;
        }
    }
    sprite.opaque = false;
    sprite.png.clear();
    sprite.jpeg.clear();
    op1.blend = placed1.blend = Blend::Normal;
    placed1.rop2 = kRop2Copy;
    placed2.image = -1;
    scene.images.done_with(mask.op.image);
    return true;
}

int32_t ImageBuilder::image_pattern(uint32_t image_number, Scene& scene) {
    auto cached = s_->pattern_tiles.find(image_number);
    if (cached != s_->pattern_tiles.end()) return cached->second;
    const std::string name = "pattern brush image " + std::to_string(image_number);
    auto it = s_->patterns.find(image_number);
    if (it == s_->patterns.end()) {
        s_->warn(scene, name + " was never described: its brush is not drawn");
        return -1;
    }
    std::vector<uint8_t> bytes;
    if (it->second.length < 12 || !s_->source.file_bytes(it->second.at, it->second.length, bytes) ||
        bytes.size() != it->second.length) {
        s_->warn(scene, name + ": the " + std::to_string(it->second.length) + " bytes at " +
                            std::to_string(it->second.at) + " it names are not in the file: its brush is not drawn");
        s_->pattern_tiles[image_number] = -1;
        return -1;
    }
    // The stretch is the BITMAPINFO directly followed by the bits.
    DibHeader h;
    size_t info_size = 0;
    if (read_dib_header(bytes.data(), bytes.size(), h)) {
        uint64_t entries = 0;
        uint32_t entry = h.header_size == 12 ? 3 : 4;
        if (h.depth <= 8) entries = h.colours_used && h.colours_used < (1u << h.depth) ? h.colours_used : 1u << h.depth;
        else if (h.header_size != 12) entries = h.colours_used;
        info_size = size_t(std::min<uint64_t>(bytes.size(), h.header_size + h.trailing_masks + entry * entries));
    }
    Image img;
    std::string why;
    int32_t index = -1;
    if (!decode_dib(bytes.data(), info_size, bytes.data() + info_size, bytes.size() - info_size, AlphaUse::Ignore,
                    img, why)) {
        s_->warn(scene, name + ": " + why + ": its brush is not drawn");
    } else {
        index = int32_t(scene.images.size());
        scene.images.push_back(std::move(img));
    }
    s_->pattern_tiles[image_number] = index;
    return index;
}

int32_t ImageBuilder::mono_pattern(uint32_t pattern_id, Rgba fg, Rgba bg, Scene& scene) {
    if (pattern_id == 0 || pattern_id > s_->blocks.size()) {
        s_->warn(scene, "monochrome pattern " + std::to_string(pattern_id) + " was never registered: its brush is not drawn");
        return -1;
    }
    auto packed = [](Rgba c) { return uint32_t(c.r | c.g << 8 | c.b << 16 | uint32_t(c.a) << 24); };
    auto key = std::make_tuple(pattern_id, packed(fg), packed(bg));
    auto cached = s_->mono_tiles.find(key);
    if (cached != s_->mono_tiles.end()) return cached->second;
    const auto& b = s_->blocks[pattern_id - 1];
    // The block: 1, width, height, 2, 1, 1, then eight 16-bit rows made of the bitmap's first
    // eight rows in reverse: row 7 is the first row stored (the bottom one of a bottom-up
    // bitmap). Each holds the leftmost 16 pixels, the first in the high bit of its first byte.
    const int32_t bw = lei32(b.data() + 4), bh = lei32(b.data() + 8);
    const bool top_down = bh < 0;
    const int64_t rows = top_down ? -int64_t(bh) : int64_t(bh);
    const int32_t w = int32_t(std::clamp<int64_t>(bw, 1, 16)), h = int32_t(std::clamp<int64_t>(rows, 1, 8));
    if ((bw > 16 || rows > 8) && s_->cut_patterns.insert(pattern_id).second)
        s_->warn(scene, "monochrome pattern " + std::to_string(pattern_id) + " of " + std::to_string(bw) + "x" +
                            std::to_string(rows) + " pixels is drawn from the " + std::to_string(w) + "x" +
                            std::to_string(h) + " pixels its block holds");
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(4 * size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const int32_t block_row = top_down ? 7 - y : 8 - h + y;
        const uint8_t* row = b.data() + 24 + 2 * size_t(block_row);
        for (int32_t x = 0; x < w; ++x) {
            bool one = (row[x / 8] >> (7 - x % 8)) & 1;
            const Rgba& c = one ? fg : bg;
            uint8_t* p = &img.rgba[4 * (size_t(y) * size_t(w) + size_t(x))];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    img.opaque = fg.a == 255 && bg.a == 255;
    int32_t index = int32_t(scene.images.size());
    scene.images.push_back(std::move(img));
    s_->mono_tiles[key] = index;
    return index;
}

}  // namespace emfrender::image
