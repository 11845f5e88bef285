/*
 * Turns a device-independent bitmap into rows of RGBA pixels, top row first. decode_dib reads the
 * header, hands embedded JPEG and PNG data to their own decoders, and otherwise checks size,
 * compression and depth before it fills a Layout. From that Layout either run_length or unpacked
 * produces the pixels, and both look indexed colours up in the table that palette builds. The
 * order matters: the inner decoders rely on the pixel limit, masks and palette position already
 * being settled, and set needs the image's width. A failure leaves the image empty and a reason in
 * `why`.
 */
#include "render/image/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace emfrender::image {
namespace {

// Header sizes in bytes. Later code compares against them as thresholds: from 52 on the colour
// masks lie inside the header at byte 40, from 56 on an alpha mask follows them at byte 52.
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40, kV2Header = 52, kV3Header = 56;

// One colour channel of a bit-field pixel: where its bits lie and how wide they are.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // The mask 0x03E0 gives shift 5, width 32 - 22 - 5 = 5 and max 31. A zero mask leaves max at
    // 0, which `of` takes to mean that the channel is absent.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        int width = 32 - std::countl_zero(m) - shift;
        // Shifting a 32-bit value by 32 is undefined, so a full-width mask gets its maximum
        // directly.
        max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    }
    // Scales the channel to 0..255, rounding to nearest: 16 of 31 becomes (16 * 255 + 15) / 31 =
    // 132. The sum is done in 64 bits because a wide channel times 255 overflows 32.
    uint8_t of(uint32_t v) const {
        if (!max) return 0;
        uint64_t c = (v & mask) >> shift;
        return uint8_t((c * 255 + max / 2) / max);
    }
};

// What decode_dib has worked out about where things lie. `w` and `rows` are positive counts, the
// sign of the height having moved into `top_down`; `masks` run red, green, blue, alpha;
// `palette_at` is an offset from the start of the header.
struct Layout {
    DibHeader h;
    uint64_t w = 0, rows = 0;
    bool top_down = false;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool have_masks = false;
    size_t palette_at = 0;
    uint32_t palette_entry = 4;
};

// Does no bounds check: the caller keeps x and y inside the image, and out.width and the size of
// out.rgba must be set beforehand.
void set(Image& out, uint64_t x, uint64_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = out.rgba.data() + 4 * (y * uint64_t(out.width) + x);
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// The colour table as RGBA; entries past the bytes there stay black.
std::vector<uint8_t> palette(const Layout& l, const uint8_t* info, size_t info_size) {
    uint32_t full = 1u << l.h.depth;
    uint32_t n = l.h.colours_used && l.h.colours_used < full ? l.h.colours_used : full;
    // The table always has room for every index the depth can express, 256 entries for 8 bits, so
    // the decoders can look up any index from the pixel data without a check.
    std::vector<uint8_t> pal(4 * size_t(full), 0);
    for (size_t i = 0; i < full; ++i) pal[4 * i + 3] = 255;
    // Counts whole entries only, and is 0 when the table would start past the end, where the
    // subtraction would wrap.
    size_t avail = info_size > l.palette_at ? (info_size - l.palette_at) / l.palette_entry : 0;
    n = uint32_t(std::min<size_t>(n, avail));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = info + l.palette_at + size_t(i) * l.palette_entry;
        // Entries are stored blue, green, red. A fourth byte, where there is one, is skipped and
        // alpha stays 255.
        pal[4 * i] = e[2], pal[4 * i + 1] = e[1], pal[4 * i + 2] = e[0];
    }
    return pal;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// The byte of a 32-bit pixel that an 8-bit mask on a byte boundary selects, -1 for another mask
// (a channel whose mask is one whole byte is that byte, unscaled).
int byte_of(uint32_t mask) {
    // 0x00FF0000 gives 2. A zero mask matches nothing and gives -1, so callers must treat an
    // absent alpha mask separately.
    for (int k = 0; k < 4; ++k)
        if (mask == 0xFFu << (8 * k)) return k;
    return -1;
}

// Pixels x0 .. x0 + n - 1 of a row of palette indices of `Depth` bits (1, 2, 4 or 8), most
// significant first.
template <uint32_t Depth>
void palette_span(uint8_t* dst, const uint8_t* row, uint64_t x0, uint64_t n, const uint8_t* pal) {
    for (uint64_t x = x0; x < x0 + n; ++x, dst += 4) {
        // The position counts from the start of the row, not of the span, so x0 may fall inside a
        // byte. With 4 bits, pixel 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is
        // the low half.
        const uint64_t bit = x * Depth;
        const uint32_t index = (row[bit / 8] >> (8 - Depth - bit % 8)) & ((1u << Depth) - 1);
        std::memcpy(dst, pal + 4 * index, 4);
    }
}

// The usual 32-bit pixels: blue, green, red and an unused byte. Whole words where the
// machine's byte order allows (the compiler makes vector operations of this loop).
void bgrx_span(uint8_t* dst, const uint8_t* src, uint64_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        for (uint64_t x = 0; x < n; ++x) {
            uint32_t v;
            // Copying through memcpy keeps the access valid for any alignment of the pixel bits.
            std::memcpy(&v, src + 4 * x, 4);
            // Loaded little-endian, the word holds red in bits 16 to 23 and blue in bits 0 to 7.
            // The two swap places, green stays, and the top byte is forced to opaque.
            v = (v >> 16 & 0xFFu) | (v & 0xFF00u) | (v & 0xFFu) << 16 | 0xFF000000u;
            std::memcpy(dst + 4 * x, &v, 4);
        }
    } else {
        for (uint64_t x = 0; x < n; ++x, dst += 4, src += 4) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
    }
}

// A colour divided by its alpha (premultiplied to straight), colours above their alpha
// adding light, which straight alpha cannot say, kept at full.
inline uint8_t straight(uint8_t c, uint8_t a) { return a ? uint8_t(std::min(255, c * 255 / a)) : uint8_t(0); }

// Pixels decoded a block at a time and appended to the image in its row order: the image is
// written once, never cleared first.
constexpr uint64_t kBlockPixels = 1000;

// Decodes uncompressed bits. True when every pixel it wrote is opaque by its kind (a colour
// table, 24 bits, or 16 and 32 bits without alpha): their alpha is then not looked at again.
bool unpacked(const Layout& l, const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size,
              AlphaUse alpha, Image& out, std::string& why, bool& known_opaque) {
    const uint32_t depth = l.h.depth;
    // Rows are padded to a multiple of 4 bytes, while `last_row` is the length without padding.
    // Three pixels of 24 bits need 9 bytes and take 12, so two such rows are complete with 12 + 9
    // = 21 bytes. The check below divides instead of multiplying, and tests `last_row` first so
    // that its subtraction cannot wrap.
    const uint64_t stride = (l.w * depth + 31) / 32 * 4;
    const uint64_t last_row = (l.w * depth + 7) / 8;
    // The last row may come without its padding.
    if (bits_size < last_row || (bits_size - last_row) / stride < l.rows - 1)
        return fail(why, "its pixel bits are truncated (" + std::to_string(bits_size) + " bytes for " +
                             std::to_string(l.w) + "x" + std::to_string(l.rows) + " pixels of " +
                             std::to_string(depth) + " bits)");
    out.rgba.clear();
    // Reserving the final size up front keeps the block-wise appends below from reallocating.
    out.rgba.reserve(4 * l.w * l.rows);
    std::vector<uint8_t> pal;
    if (depth <= 8) pal = palette(l, info, info_size);
    uint32_t m[4] = {l.masks[0], l.masks[1], l.masks[2], l.masks[3]};
    // Without masks from the header, 16-bit pixels are 5 bits each of red, green and blue, and
    // 32-bit pixels have red in the third byte. m[3] is left alone, since a longer header may have
    // named an alpha mask even so.
    if (!l.have_masks) {
        if (depth == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
        else m[0] = 0x00FF0000, m[1] = 0x0000FF00, m[2] = 0x000000FF;
    }
    // When the caller wants alpha but no mask names it, the top byte is taken as alpha, provided
    // the colour masks together cover exactly the other three bytes.
    if (depth == 32 && !m[3] && alpha == AlphaUse::Premultiplied && (m[0] | m[1] | m[2]) == 0x00FFFFFF)
        m[3] = 0xFF000000u;
    // Must follow the step above and precede the channels: with the mask gone, all later code sees
    // a bitmap without alpha.
    if (alpha == AlphaUse::Ignore) m[3] = 0;
    const Channel red(m[0]), green(m[1]), blue(m[2]), alpha_ch(m[3]);
    const bool premultiplied = alpha == AlphaUse::Premultiplied && alpha_ch.mask;
    // 32-bit pixels whose channels are whole bytes are read byte by byte.
    const int br = byte_of(m[0]), bg = byte_of(m[1]), bb = byte_of(m[2]), ba = m[3] ? byte_of(m[3]) : 4;
    // `ba` is 4 when there is no alpha mask, one past the last byte of the pixel, and -1 when the
    // mask is not a whole byte. The latter sends the bitmap to the general path at the end of
    // `span`.
    const bool bytes = depth == 32 && br >= 0 && bg >= 0 && bb >= 0 && ba >= 0;
    const bool bgrx = bytes && ba == 4 && br == 2 && bg == 1 && bb == 0;
    known_opaque = depth <= 8 || depth == 24 || !alpha_ch.mask;
    // Pixels x0 .. x0 + n - 1 of a row into dst.
    auto span = [&](uint8_t* dst, const uint8_t* row, uint64_t x0, uint64_t n) {
        switch (depth) {
        case 1: return palette_span<1>(dst, row, x0, n, pal.data());
        case 2: return palette_span<2>(dst, row, x0, n, pal.data());
        case 4: return palette_span<4>(dst, row, x0, n, pal.data());
        case 8: return palette_span<8>(dst, row, x0, n, pal.data());
        case 24:
            for (const uint8_t* p = row + 3 * x0; n--; dst += 4, p += 3) dst[0] = p[2], dst[1] = p[1], dst[2] = p[0], dst[3] = 255;
            return;
        default: break;
        }
        // Only 16-bit and 32-bit pixels get here. The cases run from the most specific to the
        // general one, which extracts and scales every channel by its mask.
        if (bgrx) return bgrx_span(dst, row + 4 * x0, n);
        if (bytes) {
            for (const uint8_t* p = row + 4 * x0; n--; dst += 4, p += 4) {
                const uint8_t a = ba == 4 ? 255 : p[ba];
                uint8_t cr = p[br], cg = p[bg], cb = p[bb];
                if (premultiplied && a < 255) cr = straight(cr, a), cg = straight(cg, a), cb = straight(cb, a);
                dst[0] = cr, dst[1] = cg, dst[2] = cb, dst[3] = a;
            }
            return;
        }
        for (uint64_t x = x0; x < x0 + n; ++x, dst += 4) {
            uint32_t v = depth == 16 ? le16(row + 2 * x) : le32(row + 4 * x);
            uint8_t a = alpha_ch.mask ? alpha_ch.of(v) : 255;
            uint8_t cr = red.of(v), cg = green.of(v), cb = blue.of(v);
            if (premultiplied && a < 255) cr = straight(cr, a), cg = straight(cg, a), cb = straight(cb, a);
            dst[0] = cr, dst[1] = cg, dst[2] = cb, dst[3] = a;
        }
    };
    uint8_t block[4 * kBlockPixels];
    for (uint64_t y = 0; y < l.rows; ++y) {
        // Rows from the top: the bits' last row first unless they run top-down.
        const uint8_t* row = bits + (l.top_down ? y : l.rows - 1 - y) * stride;
        for (uint64_t x0 = 0; x0 < l.w; x0 += kBlockPixels) {
            // The last block of a row is shorter: 2500 pixels go as 1000, 1000 and 500.
            const uint64_t n = std::min(kBlockPixels, l.w - x0);
            span(block, row, x0, n);
            out.rgba.insert(out.rgba.end(), block, block + 4 * n);
        }
    }
    return true;
}

// Run-length encoded bits (8 or 4 bits a pixel). Pixels the codes skip stay transparent.
bool run_length(const Layout& l, const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size,
                Image& out) {
    const bool four = l.h.depth == 4;
    std::vector<uint8_t> pal = palette(l, info, info_size);
    out.rgba.assign(4 * l.w * l.rows, 0);
    uint64_t x = 0, y = 0;
    // Positions count in the order of the file and are flipped here for bottom-up bitmaps. x
    // advances even when the pixel falls outside and is dropped.
    auto put = [&](uint32_t index) {
        if (x < l.w && y < l.rows) {
            const uint8_t* c = &pal[4 * index];
            set(out, x, l.top_down ? y : l.rows - 1 - y, c[0], c[1], c[2], 255);
        }
        ++x;
    };
    size_t i = 0;
    // Each code takes two bytes. Data that ends early just stops the loop, and the pixels decoded
    // so far are kept.
    while (y < l.rows && bits_size - i >= 2) {
        uint32_t n = bits[i], v = bits[i + 1];
        i += 2;
        if (n > 0) {
            // A run is cut at the right edge and does not wrap into the next row. In 4-bit data
            // its two halves alternate, high first: count 3 with value 0x5A gives 5, 10, 5.
            n = uint32_t(std::min<uint64_t>(n, x < l.w ? l.w - x : 0));
            for (uint32_t k = 0; k < n; ++k) put(four ? (k % 2 ? v & 15 : v >> 4) : v);
            if (n < bits[i - 2]) x = l.w;
        } else if (v == 0) {
            // Zero followed by 0 ends the row, by 1 ends the bitmap, and by 2 moves right and
            // onward by the next two bytes. A larger value is a count of literal pixels.
            x = 0, ++y;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (bits_size - i < 2) break;
            x += bits[i], y += bits[i + 1];
            i += 2;
        } else {
            size_t bytes = four ? (v + 1) / 2 : v;
            // Literal pixels are padded to an even number of bytes: five 4-bit pixels take 3 bytes
            // and occupy 4. The padding may be absent at the very end, hence the smaller step
            // below.
            size_t padded = (bytes + 1) / 2 * 2;
            if (bits_size - i < bytes) break;
            for (uint32_t k = 0; k < v; ++k) put(four ? (k % 2 ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k]);
            i += std::min(padded, bits_size - i);
        }
    }
    return true;
}

}  // namespace

bool read_dib_header(const uint8_t* info, size_t info_size, DibHeader& out) {
    out = {};
    if (info_size < 4) return false;
    out.header_size = le32(info);
    // The 12-byte header has unsigned 16-bit sizes, so its bitmaps are never top-down, and no
    // compression field, which leaves the code at 0, uncompressed.
    if (out.header_size == kCoreHeader && info_size >= kCoreHeader) {
        out.width = le16(info + 4);
        out.height = le16(info + 6);
        out.depth = le16(info + 10);
        return true;
    }
    // Requiring the whole header to be present lets later code read any field below header_size
    // without checking again.
    if (out.header_size < kInfoHeader || out.header_size > info_size) return false;
    out.width = int32_t(le32(info + 4));
    out.height = int32_t(le32(info + 8));
    out.depth = le16(info + 14);
    out.compression = le32(info + 16);
    out.colours_used = le32(info + 32);
    // Only the 40-byte header has its masks after it, three or four of 4 bytes each; longer ones
    // hold them inside.
    if (out.header_size == kInfoHeader) {
        if (out.compression == uint32_t(Compression::Bitfields)) out.trailing_masks = 12;
        if (out.compression == uint32_t(Compression::AlphaBitfields)) out.trailing_masks = 16;
    }
    return true;
}

bool decode_dib(const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size, AlphaUse alpha,
                Image& out, std::string& why) {
    out = Image{};
    Layout l;
    if (!read_dib_header(info, info_size, l.h)) return fail(why, "its bitmap header is missing or of no known size");
    const DibHeader& h = l.h;
    // This comes before the checks on width and height because the embedded file states its own
    // size, which its decoder checks.
    if (h.compression == uint32_t(Compression::Jpeg) || h.compression == uint32_t(Compression::Png)) {
        bool ok = h.compression == uint32_t(Compression::Jpeg) ? decode_jpeg(bits, bits_size, out, why)
                                                               : decode_png(bits, bits_size, out, why);
        if (!ok) out = Image{};
        return ok;
    }
    // INT32_MIN is refused because its positive counterpart does not fit the image's 32-bit
    // height.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return fail(why, "it has no pixels (" + std::to_string(h.width) + "x" + std::to_string(h.height) + ")");
    l.w = uint64_t(h.width);
    l.top_down = h.height < 0;
    l.rows = l.top_down ? uint64_t(-int64_t(h.height)) : uint64_t(h.height);
    if (l.w * l.rows > kMaxPixels)
        return fail(why, "it is too large (" + std::to_string(l.w) + "x" + std::to_string(l.rows) + " pixels)");
    // Run lengths can name far more pixels than they have bytes, so their ratio is limited before
    // anything is allocated. With 100 bytes, 2000x1000 pixels are refused, as 2000000 / 16384 =
    // 122 is not below 100. Uncompressed bits are instead measured against their row size in
    // unpacked.
    const bool runs = h.compression == uint32_t(Compression::Rle8) || h.compression == uint32_t(Compression::Rle4);
    if (runs && !plausible_compression(l.w * l.rows, bits_size))
        return fail(why, "its " + std::to_string(bits_size) + " bytes of run lengths cannot make " + std::to_string(l.w) +
                             "x" + std::to_string(l.rows) + " pixels");

    const auto c = Compression(h.compression);
    const bool masked = c == Compression::Bitfields || c == Compression::AlphaBitfields;
    bool depth_ok = false;
    switch (c) {
    case Compression::Rgb: depth_ok = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 ||
                                      h.depth == 16 || h.depth == 24 || h.depth == 32; break;
    case Compression::Rle8: depth_ok = h.depth == 8; break;
    case Compression::Rle4: depth_ok = h.depth == 4; break;
    case Compression::Bitfields:
    case Compression::AlphaBitfields: depth_ok = h.depth == 16 || h.depth == 32; break;
    default:
        return fail(why, "its compression " + std::to_string(h.compression) + " is not known");
    }
    if (!depth_ok)
        return fail(why, std::to_string(h.depth) + " bits a pixel do not go with compression " +
                             std::to_string(h.compression));

    if (h.header_size == kCoreHeader) {
        l.palette_at = kCoreHeader;
        l.palette_entry = 3;
    } else {
        l.palette_at = h.header_size + h.trailing_masks;
        if (masked) {
            // The masks start at byte 40 either way, inside a longer header or right behind the
            // 40-byte one. A fourth is read when the header has room for it or the compression
            // code promises it.
            size_t at = h.header_size >= kV2Header ? kInfoHeader : h.header_size;
            size_t count = h.header_size >= kV3Header || c == Compression::AlphaBitfields ? 4 : 3;
            if (info_size < at || (info_size - at) / 4 < count)
                return fail(why, "its bit-field masks are missing");
            for (size_t k = 0; k < count; ++k) l.masks[k] = le32(info + at + 4 * k);
            l.have_masks = true;
            // Bits above 15 cannot occur in a 16-bit pixel, but left in a mask they would widen
            // the channel's range and darken its colours.
            if (h.depth == 16)
                for (uint32_t& m : l.masks) m &= 0xFFFF;
        } else if (h.header_size >= kV3Header && h.depth == 32) {
            // Version 4 and 5 headers name an alpha mask even for plain 32-bit pixels.
            l.masks[3] = le32(info + 52);
        }
    }
    // One whole entry is enough to go on; palette leaves the missing ones black.
    if (h.depth <= 8 && (info_size <= l.palette_at || info_size - l.palette_at < l.palette_entry))
        return fail(why, "its colour table is missing");
    // Set before decoding, because run_length places its pixels through set, which uses the width.
    out.width = h.width;
    out.height = int32_t(l.rows);
    bool known_opaque = false;
    bool ok = c == Compression::Rle8 || c == Compression::Rle4
                  ? run_length(l, info, info_size, bits, bits_size, out)
                  : unpacked(l, info, info_size, bits, bits_size, alpha, out, why, known_opaque);
    if (!ok) {
        out = Image{};
        return false;
    }
    // run_length never sets the flag, since pixels it skipped are transparent, so its images are
    // always examined by find_opaque.
    if (known_opaque) out.opaque = true;
    else out.find_opaque();
    return true;
}

}  // namespace emfrender::image
