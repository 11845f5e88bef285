/*
 * Builds small bitmaps in memory and writes them into EMF records, so tests know each byte they
 * feed the converter. The DIB makers fill a Dib, with row_bytes giving the padded row size.
 * Dib::info turns the header fields and extra bytes into a BITMAPINFO. add_bitmap and
 * add_pattern_brush then write offsets and sizes first and append the same bytes behind the fixed
 * fields, so the sizes in fixed_size must agree with the fields add_bitmap writes.
 */
#include "bitmap_records.h"

#include <cstring>

namespace imagetest {

using emftest::EmfBuilder;

std::vector<uint8_t> Dib::info() const {
    EmfBuilder h = EmfBuilder::raw();
    h.u32(40).i32(width).i32(height).u16(1).u16(depth).u32(compression);
    // The image size comes from bits.size(), so the bits must be filled in before info() is
    // called. Nothing checks that colours_used matches the length of extra.
    h.u32(uint32_t(bits.size())).i32(2835).i32(2835).u32(colours_used).u32(0);
    std::vector<uint8_t> out = h.no_eof().bytes();
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

uint32_t row_bytes(int32_t width, uint16_t depth) {
    uint32_t w = uint32_t(width < 0 ? -width : width);
    // Rounds the bits of a row up to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 +
    // 31) / 32 = 8 words, 32 bytes.
    return (w * depth + 31) / 32 * 4;
}

Dib counting_dib(int32_t width, int32_t height, uint16_t depth, uint32_t colours, uint8_t seed) {
    Dib d;
    d.width = width;
    d.height = height;
    d.depth = depth;
    d.colours_used = colours;
    // An explicit count wins. Otherwise depths up to 8 get a full table, 256 entries at depth 8,
    // while the header keeps 0 as its colour count.
    uint32_t table = colours ? colours : (depth <= 8 ? 1u << depth : 0u);
    for (uint32_t i = 0; i < table * 4; ++i) d.extra.push_back(uint8_t(0x40 + i));
    uint32_t rows = uint32_t(height < 0 ? -height : height);
    d.bits.resize(size_t(row_bytes(width, depth)) * rows);
    // Padding bytes count too, and the value wraps at 256: with seed 1, byte 255 is 0.
    for (size_t i = 0; i < d.bits.size(); ++i) d.bits[i] = uint8_t(seed + i);
    return d;
}

// Needs a positive height, because the height is used unsigned for the buffer size. Row padding
// stays zero.
Dib rgb_dib(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y)) {
    Dib d;
    d.width = width;
    d.height = height;
    d.depth = 24;
    uint32_t stride = row_bytes(width, 24);
    d.bits.assign(size_t(stride) * uint32_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        // Bottom-up: the first row in the bits is the bottom row of the picture.
        uint8_t* row = d.bits.data() + size_t(stride) * uint32_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            // The low byte goes first, so 0x112233 is stored as 33 22 11: blue, green, red.
            uint32_t c = colour(x, y);
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    return d;
}

Dib indexed_dib(int32_t width, int32_t height, uint32_t n, uint8_t (*index)(int32_t x, int32_t y)) {
    Dib d;
    d.width = width;
    d.height = height;
    d.depth = 8;
    d.colours_used = n;
    for (uint32_t i = 0; i < n; ++i) {
        d.extra.push_back(uint8_t(i));
        d.extra.push_back(uint8_t(255 - i));
        // Red wraps at 256: entry 200 gets 400 - 256 = 144.
        d.extra.push_back(uint8_t(2 * i));
        d.extra.push_back(0);
    }
    uint32_t stride = row_bytes(width, 8);
    d.bits.assign(size_t(stride) * uint32_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) d.bits[size_t(stride) * uint32_t(height - 1 - y) + uint32_t(x)] = index(x, y);
    return d;
}

// Counts the 8 bytes of record type and size as well. A changed field list in add_bitmap needs a
// new number here, or offBmiSrc points to the wrong place.
uint32_t fixed_size(uint32_t type) {
    switch (type) {
        case EMR_BITBLT: return 100;
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT: return 108;
        case EMR_MASKBLT: return 128;
        case EMR_PLGBLT: return 140;
        case EMR_SETDIBITSTODEVICE: return 76;
        case EMR_STRETCHDIBITS: return 80;
        default: return 0;
    }
}

uint32_t bmi_field(uint32_t type) {
    switch (type) {
        case EMR_PLGBLT: return 96;
        case EMR_SETDIBITSTODEVICE:
        case EMR_STRETCHDIBITS: return 48;
        default: return 84;
    }
}

namespace {

// An identity XFORM.
void identity(EmfBuilder& b) { b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0); }

struct Sizes {
    uint32_t off_bmi, cb_bmi, off_bits, cb_bits;
};

void bitmap_fields(EmfBuilder& b, const Sizes& s) { b.u32(s.off_bmi).u32(s.cb_bmi).u32(s.off_bits).u32(s.cb_bits); }

}  // namespace

size_t add_bitmap(EmfBuilder& b, uint32_t type, const Blt& v, const Dib* dib) {
    b.record(type);
    size_t start = b.record_start();
    std::vector<uint8_t> info = dib ? dib->info() : std::vector<uint8_t>{};
    uint32_t fixed = fixed_size(type);
    // Without a bitmap the four offsets and sizes stay zero.
    Sizes s{};
    if (dib) {
        s.off_bmi = fixed;
        s.cb_bmi = uint32_t(info.size());
        // Offsets count from the record start: EMR_STRETCHDIBITS with a bare 40-byte header and a
        // gap of 4 puts the bits at 80 + 40 + 4 = 124.
        s.off_bits = fixed + s.cb_bmi + v.gap;
        s.cb_bits = uint32_t(dib->bits.size());
    }
    if (v.forge_bits_size) s.cb_bits = v.bits_size;
    switch (type) {
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_MASKBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            b.rect(v.bounds.left, v.bounds.top, v.bounds.right, v.bounds.bottom);
            b.i32(v.x).i32(v.y).i32(v.cx).i32(v.cy).u32(v.rop).i32(v.x_src).i32(v.y_src);
            identity(b);
            b.u32(0x00FFFFFF).u32(0);
            bitmap_fields(b, s);
            if (type == EMR_STRETCHBLT || type == EMR_ALPHABLEND || type == EMR_TRANSPARENTBLT)
                b.i32(v.cx_src).i32(v.cy_src);
            // The zeros stand for the mask's origin, usage, offsets and sizes, so the record has
            // no mask.
            if (type == EMR_MASKBLT) b.zeros(28);
            break;
        case EMR_PLGBLT:
            b.rect(v.bounds.left, v.bounds.top, v.bounds.right, v.bounds.bottom);
            // Three corners of the parallelogram: top left, top right, bottom left. The fourth
            // follows from them.
            b.pt32(v.bounds.left, v.bounds.top).pt32(v.bounds.right, v.bounds.top).pt32(v.bounds.left, v.bounds.bottom);
            b.i32(v.x_src).i32(v.y_src).i32(v.cx_src).i32(v.cy_src);
            identity(b);
            b.u32(0x00FFFFFF).u32(0);
            bitmap_fields(b, s);
            b.zeros(28);
            break;
        case EMR_SETDIBITSTODEVICE:
            b.rect(v.bounds.left, v.bounds.top, v.bounds.right, v.bounds.bottom);
            b.i32(v.x).i32(v.y).i32(v.x_src).i32(v.y_src).i32(v.cx_src).i32(v.cy_src);
            bitmap_fields(b, s);
            b.u32(0).u32(0).u32(v.scans);
            break;
        case EMR_STRETCHDIBITS:
            b.rect(v.bounds.left, v.bounds.top, v.bounds.right, v.bounds.bottom);
            b.i32(v.x).i32(v.y).i32(v.x_src).i32(v.y_src).i32(v.cx_src).i32(v.cy_src);
            bitmap_fields(b, s);
            b.u32(0).u32(v.rop).i32(v.cx).i32(v.cy);
            break;
        default: break;
    }
    // This order must match the offsets computed above.
    if (dib) {
        b.bytes(info);
        b.bytes(std::vector<uint8_t>(v.gap, 0xEE));
        b.bytes(dib->bits);
    }
    return start;
}

void add_pattern_brush(EmfBuilder& b, uint32_t handle, const Dib& dib) {
    std::vector<uint8_t> info = dib.info();
    b.record(EMR_CREATEDIBPATTERNBRUSHPT).u32(handle).u32(0);
    // 8 bytes of type and size, handle, usage and four offset and size fields: 8 + 4 + 4 + 16 =
    // 32.
    uint32_t off_bmi = 32;
    b.u32(off_bmi).u32(uint32_t(info.size())).u32(off_bmi + uint32_t(info.size())).u32(uint32_t(dib.bits.size()));
    b.bytes(info).bytes(dib.bits);
    b.record(EMR_SELECTOBJECT).u32(handle);
}

}  // namespace imagetest
