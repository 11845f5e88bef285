#pragma once
// Device-independent bitmaps decoded into rows of RGBA pixels, and the embedded JPEG and PNG
// images some of them carry. Every size, offset and count is checked against the bytes there.

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/image/image_op.h"

namespace emfrender::image {

// The most pixels one decoded bitmap may have (160 MB of RGBA); larger ones are refused.
constexpr uint64_t kMaxPixels = 40'000'000;
// Compressed bits (run lengths, JPEG, PNG) may name at most this many pixels a byte, beyond
// a first million that any bits may name: more than any encoder makes of real pictures, and
// it keeps what a few forged bytes can make the decoder allocate in proportion to them.
constexpr uint64_t kPixelsPerCompressedByte = 16384, kPixelsAnyBits = 1'000'000;

// Whether `bytes` of compressed bits can name `pixels` pixels.
constexpr bool plausible_compression(uint64_t pixels, uint64_t bytes) {
    return pixels <= kPixelsAnyBits || pixels / kPixelsPerCompressedByte < bytes;
}

// How the fourth byte of 32-bit pixels is taken.
enum class AlphaUse : uint8_t {
    // Not at all: every pixel is opaque (how GDI copies bitmaps).
    Ignore,
    // As premultiplied per-pixel alpha (how GDI's alpha blend with AC_SRC_ALPHA takes it).
    Premultiplied,
};

// Compression codes of the bitmap header.
enum class Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, Bitfields = 3, Jpeg = 4, Png = 5, AlphaBitfields = 6 };

// The little-endian 32-bit value at b.
inline uint32_t le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
// The little-endian 16-bit value at b.
inline uint16_t le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

// What the bitmap header says, as far as the decoder needs it.
struct DibHeader {
    uint32_t header_size = 0;
    int32_t width = 0, height = 0;
    uint16_t depth = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    // Bytes of bit-field masks that follow a 40-byte header (12 or 16; 0 when none).
    uint32_t trailing_masks = 0;
};

// Reads the header at the start of a BITMAPINFO; false when too short or of no known size.
bool read_dib_header(const uint8_t* info, size_t info_size, DibHeader& out);

// Decodes a bitmap: `info` is the BITMAPINFO (header, masks, colour table), `bits` the pixel
// bits. False with `why` set when the bitmap is corrupt, truncated or too large; `out` is then
// left empty.
bool decode_dib(const uint8_t* info, size_t info_size, const uint8_t* bits, size_t bits_size, AlphaUse alpha,
                Image& out, std::string& why);

// Decodes a whole JPEG file into `out` (keeping the file in out.jpeg); false with `why` set.
bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& why);
// Decodes a whole PNG file into `out` (keeping the file in out.png); false with `why` set.
bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& why);
// Encodes the pixels of `image` as a PNG file; empty when the image has no pixels.
std::string encode_png(const Image& image);

}  // namespace emfrender::image
