#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>

#include "render/image/dib.h"
#include "render/image/png_encode.h"

namespace emfrender::image {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it leaves by
// longjmp to the decoder's set point. Only trivially destructible objects live between the two.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Decodes into `rgba` (resized here) with libjpeg; on failure `message` says why, and
// `too_large` is set when the image was refused for its size.
bool jpeg_rows(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, std::vector<uint8_t>& row,
               uint32_t& width, uint32_t& height, char* message, bool& too_large) {
    jpeg_decompress_struct d;
    JpegError e;
    d.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = jpeg_fail;
    e.mgr.emit_message = jpeg_quiet;
    e.message[0] = 0;
    if (setjmp(e.jump)) {
        std::memcpy(message, e.message, sizeof e.message);
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d, TRUE);
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (uint64_t(d.image_width) * d.image_height > kMaxPixels || d.image_width == 0 || d.image_height == 0 ||
        !plausible_compression(uint64_t(d.image_width) * d.image_height, size)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "its JPEG image of %ux%u pixels is empty or too large (for its bytes)",
                      unsigned(d.image_width), unsigned(d.image_height));
        too_large = true;
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_start_decompress(&d);
    width = d.output_width;
    height = d.output_height;
    const unsigned channels = unsigned(d.output_components);
    rgba.assign(4 * size_t(width) * height, 255);
    row.assign(size_t(width) * channels, 0);
    while (d.output_scanline < d.output_height) {
        const size_t y = d.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&d, rows, 1) != 1) break;
        uint8_t* out = rgba.data() + 4 * y * width;
        for (size_t x = 0; x < width; ++x, out += 4) {
            const uint8_t* p = row.data() + x * channels;
            if (cmyk) {
                // Adobe writes CMYK JPEGs inverted: each byte is 255 minus the ink.
                out[0] = uint8_t(p[0] * p[3] / 255), out[1] = uint8_t(p[1] * p[3] / 255),
                out[2] = uint8_t(p[2] * p[3] / 255);
            } else if (channels == 1) {
                out[0] = out[1] = out[2] = p[0];
            } else {
                out[0] = p[0], out[1] = p[1], out[2] = p[2];
            }
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

}  // namespace

bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& why) {
    out = Image{};
    if (size < 4) {
        why = "its JPEG image is empty";
        return false;
    }
    std::vector<uint8_t> row;
    uint32_t w = 0, h = 0;
    char message[JMSG_LENGTH_MAX] = {};
    bool too_large = false;
    if (!jpeg_rows(data, size, out.rgba, row, w, h, message, too_large)) {
        out = Image{};
        why = too_large ? std::string(message) : "its JPEG image is corrupt (" + std::string(message) + ")";
        return false;
    }
    out.width = int32_t(w);
    out.height = int32_t(h);
    out.opaque = true;
    out.jpeg.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& why) {
    out = Image{};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        why = std::string("its PNG image is corrupt (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    if (uint64_t(png.width) * png.height > kMaxPixels || png.width == 0 || png.height == 0 ||
        !plausible_compression(uint64_t(png.width) * png.height, size)) {
        why = "its PNG image of " + std::to_string(png.width) + "x" + std::to_string(png.height) +
              " pixels is empty or too large (for its bytes)";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
        why = std::string("its PNG image is corrupt (") + png.message + ")";
        png_image_free(&png);
        out = Image{};
        return false;
    }
    out.width = int32_t(png.width);
    out.height = int32_t(png.height);
    out.find_opaque();
    out.png.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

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
    std::unique_ptr<char[]> file(new (std::nothrow) char[kHead + bound + kTail]);
    if (!file) {
        error = "the PNG encoder ran out of memory";
        return false;
    }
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
    try {
        out.assign(p, kHead + made + kTail);
    } catch (const std::bad_alloc&) {
        error = "the PNG encoder ran out of memory";
        return false;
    }
    return true;
}

std::string encode_png(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != 4 * size_t(image.width) * size_t(image.height))
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    int channels = image.opaque ? 3 : 4;
    size_t stride = size_t(channels) * size_t(image.width);
    std::vector<uint8_t> row(stride);
    std::string out;
    // libpng leaves by longjmp on a failure: from here on only the vectors and the string
    // above live, and they are not touched by the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 image.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One row filter instead of trying all five on every row, which cost more than the
    // whole rest of the conversion. Deflate level 3, measured on the corpus's SVGs: 16 % fewer
    // instructions for the whole conversion than level 5, for 0.45 % more bytes (level 2:
    // 0.7 %, level 1: 0.95 %, for no fewer instructions).
    // zlib (through libpng), not libdeflate: the browser build deflates the same images with
    // pako, zlib's port, and so writes the same bytes.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const uint8_t* src = image.rgba.data();
    for (int32_t y = 0; y < image.height; ++y, src += 4 * size_t(image.width)) {
        if (image.opaque) {
            for (size_t i = 0, j = 0; j < stride; i += 4, j += 3)
                row[j] = src[i], row[j + 1] = src[i + 1], row[j + 2] = src[i + 2];
        } else {
            std::memcpy(row.data(), src, stride);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace emfrender::image
