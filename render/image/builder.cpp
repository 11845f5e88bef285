#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "render/image/dib.h"
#include "render/image/image.h"
#include "render/scene.h"

namespace emfrender::image {
namespace {

uint32_t le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
int32_t lei32(const uint8_t* b) { return int32_t(le32(b)); }
float lef32(const uint8_t* b) {
    uint32_t v = le32(b);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

constexpr uint32_t kTagImageAt = 193;
constexpr uint32_t kKindBitmap = 0xA0090000u, kKindPattern = 0xA0150000u;
constexpr size_t kDescSize = 196, kPatternDescSize = 1208, kBlockSize = 40;

enum Record : uint32_t {
    kBitBlt = 76, kStretchBlt = 77, kMaskBlt = 78, kPlgBlt = 79, kSetDiBits = 80, kStretchDiBits = 81,
    kAlphaBlend = 114
};

// Fixed part of each bitmap record (the BITMAPINFO usually follows) and where offBmiSrc lies.
bool record_form(uint32_t type, uint32_t& fixed, uint32_t& bmi_field) {
    switch (type) {
    case kBitBlt: fixed = 100, bmi_field = 84; return true;
    case kStretchBlt:
    case kAlphaBlend: fixed = 108, bmi_field = 84; return true;
    case kMaskBlt: fixed = 128, bmi_field = 84; return true;
    case kPlgBlt: fixed = 140, bmi_field = 96; return true;
    case kSetDiBits: fixed = 76, bmi_field = 48; return true;
    case kStretchDiBits: fixed = 80, bmi_field = 48; return true;
    default: return false;
    }
}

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

// The rectangle a source logical rectangle covers in the bitmap through the record's source
// transform (scale and offset only); the whole bitmap when it is not inside it.
SrcRect source_through(const uint8_t* xf, int32_t xs, int32_t ys, int32_t ws, int32_t hs, const Image& img) {
    SrcRect whole{0, 0, double(img.width), double(img.height)};
    double m11 = lef32(xf), m12 = lef32(xf + 4), m21 = lef32(xf + 8), m22 = lef32(xf + 12);
    double dx = lef32(xf + 16), dy = lef32(xf + 20);
    if (!std::isfinite(m11) || !std::isfinite(m22) || !std::isfinite(dx) || !std::isfinite(dy) || m12 != 0 ||
        m21 != 0 || m11 <= 0 || m22 <= 0)
        m11 = m22 = 1, dx = dy = 0;
    SrcRect r{xs * m11 + dx, ys * m22 + dy, ws * m11, hs * m22};
    if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > img.width + 1e-9 || r.y + r.h > img.height + 1e-9)
        return whole;
    return r;
}

}  // namespace

struct ImageBuilder::State {
    explicit State(Source& s) : source(s) {}
    Source& source;

    struct Announced {
        uint32_t base = 0, pos = 0;
        bool located = false;
        std::array<uint8_t, kDescSize> desc{};
        bool described = false;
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

    void warn(Scene& scene, std::string text, int64_t offset = -1) { scene.warnings.push_back({std::move(text), offset}); }

    bool place(uint32_t number, const uint8_t* placement, const Affine& to_device, Scene& scene, ImageOp& out,
               Blend& blend);
};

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

void ImageBuilder::on_image_desc(const uint8_t* desc196) {
    if (!desc196) return;
    std::memcpy(s_->current.desc.data(), desc196, kDescSize);
    s_->current.described = true;
}

void ImageBuilder::on_pattern_desc(const uint8_t* desc1208) {
    if (!desc1208 || s_->kind != kKindPattern) return;
    static_assert(kPatternDescSize > 680);
    s_->patterns[s_->number] = {le32(desc1208 + 672), le32(desc1208 + 676)};
    s_->pattern_tiles.erase(s_->number);
}

void ImageBuilder::on_image_tail(uint8_t*) {}

void ImageBuilder::on_image_end(uint32_t kind, uint32_t number) {
    if (kind == kKindBitmap && s_->kind == kKindBitmap && number == s_->number) s_->bitmaps[number] = s_->current;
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
                                ImageOp& out, Blend& blend) {
    const std::string name = "image " + std::to_string(number);
    auto it = bitmaps.find(number);
    if (it == bitmaps.end() || !it->second.located || !placement) {
        warn(scene, name + " is placed but was never announced with its position: not drawn");
        return false;
    }
    const Announced& a = it->second;
    const int64_t at = a.base;
    std::vector<uint8_t> head;
    uint32_t fixed = 0, bmi_field = 0;
    if (!source.file_bytes(a.base, 8, head) || head.size() < 8 || !record_form(le32(head.data()), fixed, bmi_field) ||
        uint64_t(a.pos) != uint64_t(a.base) + bmi_field) {
        warn(scene, name + ": its position does not name a bitmap record: not drawn", at);
        return false;
    }
    const uint32_t type = le32(head.data());
    std::vector<uint8_t> rec;
    if (!source.file_bytes(a.base, fixed, rec) || rec.size() < fixed) {
        warn(scene, name + ": its record is truncated: not drawn", at);
        return false;
    }
    const uint8_t* r = rec.data();
    const uint32_t off_bmi = le32(r + bmi_field), cb_bmi = le32(r + bmi_field + 4);
    const uint32_t off_bits = le32(r + bmi_field + 8), cb_bits = le32(r + bmi_field + 12);
    std::vector<uint8_t> probe;
    auto present = [&](uint64_t off, uint64_t n) {
        return n == 0 || source.file_bytes(uint64_t(a.base) + off + n - 1, 1, probe);
    };
    if (cb_bmi < 12 || !present(off_bmi, cb_bmi) || !present(off_bits, cb_bits)) {
        warn(scene, name + ": its bitmap (" + std::to_string(cb_bmi) + " + " + std::to_string(cb_bits) +
                        " bytes) is missing or runs past the end of the file: not drawn", at);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!source.stream(a.base, a.pos, uint64_t(cb_bmi) + cb_bits, bytes)) {
        warn(scene, name + ": its image stream cannot be opened: not drawn", at);
        return false;
    }
    if (bytes.size() < cb_bits || bytes.size() - cb_bits < 12) {
        warn(scene, name + ": its image stream is shorter than its bitmap: not drawn", at);
        return false;
    }
    size_t info_size = bytes.size() - cb_bits;
    DibHeader h;
    if (read_dib_header(bytes.data(), info_size, h) && h.trailing_masks && info_size == h.header_size &&
        cb_bmi >= h.header_size + h.trailing_masks) {
        // Deep bit-field images travel with their header alone; their masks are in the record.
        std::vector<uint8_t> masks;
        if (source.file_bytes(uint64_t(a.base) + off_bmi + h.header_size, h.trailing_masks, masks) &&
            masks.size() == h.trailing_masks) {
            bytes.insert(bytes.begin() + std::ptrdiff_t(info_size), masks.begin(), masks.end());
            info_size += masks.size();
        }
    }

    uint32_t rop = kSrcCopy;
    AlphaUse alpha = AlphaUse::Ignore;
    double opacity = 1;
    if (type == kBitBlt || type == kStretchBlt || type == kMaskBlt) rop = le32(r + 40) & 0x00FFFFFF;
    if (type == kStretchDiBits) rop = le32(r + 68);
    if (type == kAlphaBlend) {
        // BLENDFUNCTION: operation, flags, constant alpha, alpha format (1: per-pixel alpha).
        opacity = r[42] / 255.0;
        if (r[43] & 1) alpha = AlphaUse::Premultiplied;
    }

    // Bits of a banded EMR_SETDIBITSTODEVICE hold cScans rows from scan line iStartScan.
    uint32_t start_scan = 0, scans = 0;
    if (type == kSetDiBits && h.header_size >= 40) {
        start_scan = le32(r + 68);
        scans = le32(r + 72);
        int64_t rows = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
        // GDI draws no scan lines when asked for none.
        if (scans == 0) return false;
        if (scans < rows) {
            int32_t patched = h.height < 0 ? -int32_t(scans) : int32_t(scans);
            for (int k = 0; k < 4; ++k) bytes[8 + size_t(k)] = uint8_t(uint32_t(patched) >> (8 * k));
        } else {
            scans = uint32_t(rows);
            start_scan = 0;
        }
    }

    Image img;
    std::string why;
    if (!decode_dib(bytes.data(), info_size, bytes.data() + info_size, bytes.size() - info_size, alpha, img, why)) {
        warn(scene, name + ": " + why + ": not drawn", at);
        return false;
    }

    // The source rectangle in bitmap pixels, top row first.
    SrcRect src{0, 0, double(img.width), double(img.height)};
    int32_t x = lei32(placement + 8), y = lei32(placement + 12);
    int32_t cx = lei32(placement + 76), cy = lei32(placement + 80);
    PointD origin = T.apply({double(x), double(y)});
    PointD u, v;
    switch (type) {
    case kBitBlt:
    case kMaskBlt:
    case kStretchBlt:
    case kAlphaBlend: {
        // The placement carries the destination's magnitudes; the record's signs mirror.
        if (lei32(r + 32) < 0) cx = -cx;
        if (lei32(r + 36) < 0) cy = -cy;
        if (type == kStretchBlt || type == kAlphaBlend) {
            int32_t ws = lei32(r + 100), hs = lei32(r + 104);
            src = source_through(r + 52, lei32(r + 44), lei32(r + 48), ws < 0 ? -ws : ws, hs < 0 ? -hs : hs, img);
            if (ws < 0) cx = -cx;
            if (hs < 0) cy = -cy;
        }
        u = T.apply_vector({double(cx), 0});
        v = T.apply_vector({0, double(cy)});
        break;
    }
    case kStretchDiBits: {
        int32_t xs = lei32(r + 32), ys = lei32(r + 36), ws = lei32(r + 40), hs = lei32(r + 44);
        if (ws > 0 && hs > 0 && xs >= 0 && ys >= 0 && int64_t(xs) + ws <= img.width && int64_t(ys) + hs <= img.height) {
            // ySrc counts from the bottom row, whichever way the rows are stored.
            double top = double(img.height) - ys - hs;
            src = {double(xs), top, double(ws), double(hs)};
        }
        u = T.apply_vector({double(cx), 0});
        v = T.apply_vector({0, double(cy)});
        break;
    }
    case kSetDiBits: {
        int32_t xs = lei32(r + 32), ys = lei32(r + 36), ws = lei32(r + 40), hs = lei32(r + 44);
        // Not stretched: one bitmap pixel is one device pixel.
        if (ws <= 0 || hs <= 0) {
            warn(scene, name + ": its source rectangle is empty: not drawn", at);
            return false;
        }
        double top = double(start_scan) + scans - ys - hs;
        SrcRect want{double(xs), top, double(ws), double(hs)};
        double x0 = std::max(0.0, want.x), y0 = std::max(0.0, want.y);
        double x1 = std::min(double(img.width), want.x + want.w), y1 = std::min(double(img.height), want.y + want.h);
        if (x1 <= x0 || y1 <= y0) {
            warn(scene, name + ": its source rectangle lies outside its scan lines: not drawn", at);
            return false;
        }
        src = {x0, y0, x1 - x0, y1 - y0};
        origin = T.apply({double(x), double(y)});
        origin.x += x0 - want.x, origin.y += y0 - want.y;
        u = {src.w, 0};
        v = {0, src.h};
        break;
    }
    case kPlgBlt: {
        PointD p0 = T.apply({double(lei32(r + 24)), double(lei32(r + 28))});
        PointD p1 = T.apply({double(lei32(r + 32)), double(lei32(r + 36))});
        PointD p2 = T.apply({double(lei32(r + 40)), double(lei32(r + 44))});
        src = source_through(r + 64, lei32(r + 48), lei32(r + 52), lei32(r + 56), lei32(r + 60), img);
        origin = p0;
        u = {p1.x - p0.x, p1.y - p0.y};
        v = {p2.x - p0.x, p2.y - p0.y};
        break;
    }
    default: break;
    }

    bool keep_source = true;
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
        warn(scene, name + ": raster operation " + hex(rop) + " is drawn as a plain copy", at);
        break;
    }
    if (!keep_source) src = {0, 0, 1, 1};

    // A source rectangle mirrored on the page keeps a positive size: the mirroring is in u and v.
    out.src_x = src.x, out.src_y = src.y, out.src_w = src.w, out.src_h = src.h;
    out.origin_x = origin.x, out.origin_y = origin.y;
    out.u_x = u.x, out.u_y = u.y, out.v_x = v.x, out.v_y = v.y;
    out.opacity = opacity;
    out.nearest = std::hypot(u.x, u.y) >= src.w && std::hypot(v.x, v.y) >= src.h;
    if (!std::isfinite(out.origin_x + out.origin_y + out.u_x + out.u_y + out.v_x + out.v_y) ||
        std::abs(u.x * v.y - u.y * v.x) == 0) {
        return false;
    }
    out.image = int32_t(scene.images.size());
    scene.images.push_back(std::move(img));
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
    auto key = std::make_tuple(pattern_id, uint32_t(fg.r | fg.g << 8 | fg.b << 16 | uint32_t(fg.a) << 24),
                               uint32_t(bg.r | bg.g << 8 | bg.b << 16 | uint32_t(bg.a) << 24));
    auto cached = s_->mono_tiles.find(key);
    if (cached != s_->mono_tiles.end()) return cached->second;
    const auto& b = s_->blocks[pattern_id - 1];
    // The block: 1, width, height, 2, 1, 1, then eight 16-bit rows, top row first; the
    // leftmost pixel is the high bit of each row's first byte.
    int32_t w = std::clamp(lei32(b.data() + 4), 1, 16), h = std::clamp(std::abs(std::max(lei32(b.data() + 8), -8)), 1, 8);
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(4 * size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = b.data() + 24 + 2 * size_t(y);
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
