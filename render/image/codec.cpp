#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "render/image/dib.h"
#include "render/image/png_encode.h"

namespace emfrender::image {
namespace {

// Deflate level of the embedded bitmaps' PNG files.
constexpr int kImageLevel = 6;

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

std::string encode_png(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != 4 * size_t(image.width) * size_t(image.height))
        return {};
    // Opaque bitmaps as RGB, others as RGBA; each row after filter type Sub (each byte less
    // the one a pixel to its left), which on the corpus's bitmaps deflates smallest for its
    // time, at the level measured to make no more bytes than before in fewer instructions.
    const size_t channels = image.opaque ? 3 : 4, width = size_t(image.width);
    const size_t row = 1 + channels * width;
    std::vector<uint8_t> rows(row * size_t(image.height));
    const uint8_t* src = image.rgba.data();
    uint8_t* o = rows.data();
    for (int32_t y = 0; y < image.height; ++y, src += 4 * width) {
        *o++ = 1;
        uint8_t left[4] = {0, 0, 0, 0};
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < channels; ++c) {
                const uint8_t v = src[4 * x + c];
                *o++ = uint8_t(v - left[c]);
                left[c] = v;
            }
    }
    std::string out, error;
    if (!png_from_rows(uint32_t(image.width), uint32_t(image.height), !image.opaque, rows.data(), rows.size(),
                       kImageLevel, out, error))
        return {};
    return out;
}

}  // namespace emfrender::image
