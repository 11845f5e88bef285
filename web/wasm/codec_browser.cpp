// Embedded JPEG and PNG images decoded by stb_image (shipped with Debian's emscripten), and
// bitmaps encoded as PNG files as the native writer's libpng writes them: rows filtered by
// their left neighbours, deflated by the page (pako, a port of zlib, through the JavaScript
// module) with libpng's settings, in chunks of libpng's size, so that the files come out
// byte for byte the same. Without the page's deflate the rows go in stored blocks.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include "stb_image.h"
#pragma clang diagnostic pop

#include "render/image/dib.h"

extern "C" {
// Deflates `size` bytes into a zlib stream as zlib does with these settings; returns its
// length and sets *out to memory the caller frees, or 0 when the page has no deflate.
size_t emfw_deflate(const uint8_t* data, size_t size, int level, int window_bits, int strategy, uint8_t** out);
}

namespace emfrender::image {
namespace {

bool decode_with_stb(const uint8_t* data, size_t size, Image& out, std::string& why, const std::string& kind) {
    out = Image{};
    int w = 0, h = 0, n = 0;
    if (size < 4 || size > size_t(INT32_MAX) || !stbi_info_from_memory(data, int(size), &w, &h, &n)) {
        const char* reason = stbi_failure_reason();
        why = "its " + kind + " image is corrupt (" + (reason ? reason : "unreadable") + ")";
        return false;
    }
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    if (w <= 0 || h <= 0 || pixels > kMaxPixels || !plausible_compression(pixels, size)) {
        why = "its " + kind + " image of " + std::to_string(w) + "x" + std::to_string(h) +
              " pixels is empty or too large (for its bytes)";
        return false;
    }
    stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
    if (px == nullptr) {
        why = "its " + kind + " image is corrupt (" + stbi_failure_reason() + ")";
        return false;
    }
    out.width = w, out.height = h;
    out.rgba.assign(px, px + 4 * size_t(pixels));
    stbi_image_free(px);
    out.find_opaque();
    return true;
}

uint32_t crc_of(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc_of(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// The PNG file up to its last whole chunk after the image data, ended by an IEND chunk when
// what follows is not one: libpng stops reading once it has the pixels, stb_image reads every
// chunk to IEND. Empty when the file needs no mending.
std::string mended_png(const uint8_t* data, size_t size) {
    static constexpr uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    size_t at = 8;
    bool image_data = false;
    while (size >= 12 && at <= size - 12) {
        const uint32_t length =
            uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        const uint8_t* type = data + at + 4;
        bool letters = true;
        for (int i = 0; i < 4; ++i) letters = letters && ((type[i] | 0x20) >= 'a' && (type[i] | 0x20) <= 'z');
        if (!letters || length > size - at - 12) break;
        if (std::memcmp(type, "IEND", 4) == 0) return {};
        image_data = image_data || std::memcmp(type, "IDAT", 4) == 0;
        at += 12 + size_t(length);
    }
    if (!image_data) return {};
    std::string out(reinterpret_cast<const char*>(data), at);
    out.append(reinterpret_cast<const char*>(kIend), sizeof kIend);
    return out;
}

// libpng's deflate settings for the image data (the native writer's level 3, the filtered
// strategy since rows are filtered, a window no larger than the data needs) and its chunk size.
constexpr int kLevel = 3, kFilteredStrategy = 1;
constexpr size_t kIdatSize = 8192;

int window_bits_for(size_t size) {
    int bits = 15;
    if (size <= 16384) {
        size_t half = size_t(1) << (bits - 1);
        while (size + 262 <= half) half >>= 1, --bits;
    }
    return bits < 9 ? 9 : bits;
}

// libpng writes the smallest window that covers the data into the stream's header.
void shrink_window_field(std::string& z, size_t size) {
    if (z.size() < 2 || size > 16384) return;
    unsigned cmf = uint8_t(z[0]);
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
    unsigned cinfo = cmf >> 4;
    size_t half = size_t(1) << (cinfo + 7);
    if (size > half) return;
    do {
        half >>= 1;
        --cinfo;
    } while (cinfo > 0 && size <= half);
    cmf = (cmf & 0x0f) | (cinfo << 4);
    unsigned flg = uint8_t(z[1]) & 0xe0;
    flg += 0x1f - ((cmf << 8) + flg) % 0x1f;
    z[0] = char(cmf), z[1] = char(flg);
}

// The zlib stream of the rows: the page's deflate, else stored blocks (at most 65535 bytes
// each) and the Adler-32 of the rows.
std::string deflated(const std::string& raw) {
    uint8_t* made = nullptr;
    const size_t n = emfw_deflate(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), kLevel,
                                  window_bits_for(raw.size()), kFilteredStrategy, &made);
    if (n > 0 && made != nullptr) {
        std::string z(reinterpret_cast<const char*>(made), n);
        std::free(made);
        shrink_window_field(z, raw.size());
        return z;
    }
    std::free(made);
    std::string z = "\x78\x01";
    for (size_t at = 0;; at += 65535) {
        const size_t len = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + len >= raw.size();
        const char head[5] = {char(last), char(len), char(len >> 8), char(~len), char(~len >> 8)};
        z.append(head, 5);
        z.append(raw, at, len);
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    put32(z, b << 16 | a);
    return z;
}

}  // namespace

bool decode_jpeg(const uint8_t* data, size_t size, Image& out, std::string& why) {
    if (!decode_with_stb(data, size, out, why, "JPEG")) return false;
    out.jpeg.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool decode_png(const uint8_t* data, size_t size, Image& out, std::string& why) {
    const std::string mended = mended_png(data, size);
    const auto* bytes = mended.empty() ? data : reinterpret_cast<const uint8_t*>(mended.data());
    if (!decode_with_stb(bytes, mended.empty() ? size : mended.size(), out, why, "PNG")) return false;
    out.png.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

std::string encode_png(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != 4 * size_t(image.width) * size_t(image.height))
        return {};
    // Opaque bitmaps as RGB, others as RGBA, each row after filter byte 1 (each byte less
    // the one a pixel to its left), as the native writer stores them.
    const size_t channels = image.opaque ? 3 : 4;
    const size_t row = channels * size_t(image.width);
    std::string raw;
    raw.reserve((1 + row) * size_t(image.height));
    std::vector<uint8_t> line(row);
    const uint8_t* src = image.rgba.data();
    for (int32_t y = 0; y < image.height; ++y) {
        for (size_t x = 0, i = 0; x < size_t(image.width); ++x, src += 4)
            for (size_t c = 0; c < channels; ++c) line[i++] = src[c];
        raw += '\1';
        for (size_t i = 0; i < row; ++i) raw += char(i < channels ? line[i] : uint8_t(line[i] - line[i - channels]));
    }
    std::string z = deflated(raw);
    std::string ihdr;
    put32(ihdr, uint32_t(image.width));
    put32(ihdr, uint32_t(image.height));
    ihdr += std::string(image.opaque ? "\x08\x02\x00\x00\x00" : "\x08\x06\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", ihdr);
    for (size_t at = 0; at < z.size(); at += kIdatSize) chunk(out, "IDAT", z.substr(at, kIdatSize));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace emfrender::image
