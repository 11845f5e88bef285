#pragma once
// Bitmap records for the image tests: device-independent bitmaps and the seven bitmap
// record types written field by field with the EMF builder.

#include <cstdint>
#include <vector>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace imagetest {

// A device-independent bitmap: a 40-byte BITMAPINFOHEADER, what follows it (colour table or
// masks) and the pixel bits.
struct Dib {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t depth = 24;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<uint8_t> extra;
    std::vector<uint8_t> bits;

    // The BITMAPINFO: header and extra bytes.
    std::vector<uint8_t> info() const;
};

// Bytes of one row of pixel bits, padded to 4 bytes.
uint32_t row_bytes(int32_t width, uint16_t depth);
// A DIB whose bits count up byte by byte from seed (rows padded as the format wants).
Dib counting_dib(int32_t width, int32_t height, uint16_t depth, uint32_t colours = 0, uint8_t seed = 1);
// A 24-bit DIB whose pixel (x, y) (y counted from the top row) has colour(x, y) as 0xRRGGBB.
Dib rgb_dib(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y));
// An 8-bit DIB with a palette of n entries (entry i: blue i, green 255 - i, red 2i) and
// pixel (x, y) of index index(x, y).
Dib indexed_dib(int32_t width, int32_t height, uint32_t n, uint8_t (*index)(int32_t x, int32_t y));

// The fields of a bitmap record that the tests choose; each record type writes those it has.
struct Blt {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t rop = 0x00CC0020;  // SRCCOPY (EMR_TRANSPARENTBLT: the transparent colour)
    int32_t x_src = 0, y_src = 0, cx_src = 0, cy_src = 0;
    emftest::EmfRect bounds{0, 0, 0, 0};
    uint32_t scans = 0;
    // Bytes of filler between the BITMAPINFO and the bits.
    uint32_t gap = 0;
    // When set, cbBitsSrc as written (the bits themselves are still the DIB's).
    bool forge_bits_size = false;
    uint32_t bits_size = 0;
};

// Fixed-field sizes of each record type (the BITMAPINFO follows directly).
uint32_t fixed_size(uint32_t type);
// Offset of offBmiSrc in each record type.
uint32_t bmi_field(uint32_t type);

// Appends one bitmap record; dib null writes a record without a bitmap. Returns the
// record's file offset.
size_t add_bitmap(emftest::EmfBuilder& b, uint32_t type, const Blt& v, const Dib* dib);

// Appends EMR_CREATEDIBPATTERNBRUSHPT for handle index `handle` and selects it.
void add_pattern_brush(emftest::EmfBuilder& b, uint32_t handle, const Dib& dib);

}  // namespace imagetest
