// Embedded JPEG and PNG images decoded by stb_image (shipped with Debian's emscripten), and
// bitmaps encoded as PNG files of stored deflate blocks: valid everywhere, bigger than a
// compressing encoder's, and with no compression library to bring into the module.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>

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

namespace emfrender::image {
namespace {

bool decode_with_stb(const uint8_t* data, size_t size, Image& out, std::string& why, const std::string& kind) {
    out = Image{};
    int w = 0, h = 0, n = 0;
    if (size < 4 || size > size_t(INT32_MAX) || !stbi_info_from_memory(data, int(size), &w, &h, &n)) {
        why = "its " + kind + " image is corrupt (" + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable") + ")";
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
    out.opaque = true;
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        if (out.rgba[i] != 255) {
            out.opaque = false;
            break;
        }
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
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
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
    // Opaque bitmaps as RGB, others as RGBA, as the native writer stores them.
    const size_t channels = image.opaque ? 3 : 4;
    std::string raw;
    raw.reserve((1 + channels * size_t(image.width)) * size_t(image.height));
    const uint8_t* src = image.rgba.data();
    for (int32_t y = 0; y < image.height; ++y) {
        raw += '\0';
        for (int32_t x = 0; x < image.width; ++x, src += 4) raw.append(reinterpret_cast<const char*>(src), channels);
    }
    // zlib stream of stored blocks (at most 65535 bytes each) and the Adler-32 of the rows.
    std::string z = "\x78\x01";
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        const char head[5] = {char(last), char(n), char(n >> 8), char(~n), char(~n >> 8)};
        z.append(head, 5);
        z.append(raw, at, n);
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    put32(z, b << 16 | a);
    std::string ihdr;
    put32(ihdr, uint32_t(image.width));
    put32(ihdr, uint32_t(image.height));
    ihdr += std::string(image.opaque ? "\x08\x02\x00\x00\x00" : "\x08\x06\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace emfrender::image
