#include "render/image/png_encode.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>

namespace emfrender::image {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// The signature, the whole IHDR chunk and the length and type of the IDAT chunk.
constexpr size_t kHead = 8 + (12 + 13) + 8;
// The IDAT chunk's CRC and the whole IEND chunk.
constexpr size_t kTail = 4 + 12;

void put32(char* at, uint32_t v) {
    at[0] = char(v >> 24), at[1] = char(v >> 16), at[2] = char(v >> 8), at[3] = char(v);
}

// Writes the CRC of the chunk whose type starts at `type` and whose data has `length` bytes
// right after the data.
void seal(char* type, size_t length) {
    put32(type + 4 + length, libdeflate_crc32(0, type, 4 + length));
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

bool png_from_rows(uint32_t width, uint32_t height, bool alpha, const uint8_t* rows, size_t size, int level,
                   std::string& out, std::string& error) {
    const uint64_t row = 1 + uint64_t(width) * (alpha ? 4 : 3);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || size != row * height) {
        error = "the PNG encoder was given rows of the wrong size";
        return false;
    }
    std::unique_ptr<libdeflate_compressor, FreeCompressor> deflater(libdeflate_alloc_compressor(level));
    if (!deflater) {
        error = "the PNG encoder could not start";
        return false;
    }
    const size_t bound = libdeflate_zlib_compress_bound(deflater.get(), size);
    // Room for the longest stream, not cleared: every byte of the file is written below.
    std::unique_ptr<char[]> file(new char[kHead + bound + kTail]);
    char* p = file.get();
    std::memcpy(p, kSignature, 8);
    put32(p + 8, 13);
    std::memcpy(p + 12, "IHDR", 4);
    put32(p + 16, width);
    put32(p + 20, height);
    // 8 bits a channel, colour type RGB (2) or RGBA (6), deflate, adaptive filtering, no interlace.
    const char format[5] = {8, char(alpha ? 6 : 2), 0, 0, 0};
    std::memcpy(p + 24, format, 5);
    seal(p + 12, 13);
    std::memcpy(p + 37, "IDAT", 4);
    const size_t made = libdeflate_zlib_compress(deflater.get(), rows, size, p + kHead, bound);
    // One IDAT chunk holds the whole stream: a chunk may hold up to 2^31 - 1 bytes.
    if (made == 0 || made > 0x7FFFFFFF) {
        error = "the PNG encoder failed";
        return false;
    }
    put32(p + 33, uint32_t(made));
    seal(p + 37, made);
    char* end = p + kHead + made + 4;
    put32(end, 0);
    std::memcpy(end + 4, "IEND", 4);
    seal(end + 4, 0);
    out.assign(p, kHead + made + kTail);
    return true;
}

}  // namespace emfrender::image
