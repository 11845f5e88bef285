// Bitmap decoding: every format and orientation, colour tables and bit fields, run-length
// codes with their escapes, alpha, embedded JPEG and PNG, and corrupt or truncated bitmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "image_fixtures.h"
#include "render/image/dib.h"

namespace {

using emfrender::Image;
using emfrender::image::AlphaUse;
using emfrender::image::decode_dib;
using imagetest::Dib;
using rimagetest::jpeg_of;
using rimagetest::make_dib;
using rimagetest::pixel;

// Palette index of a 5 by 3 test picture: every pixel differs from its neighbours.
uint32_t index_at(int32_t x, int32_t y) { return uint32_t(x + 2 * y) % 4 + (x == 4 && y == 2 ? 1 : 0); }
// Colours with channels of 0 or 255, exact at every depth.
uint32_t pure_at(int32_t x, int32_t y) {
    static const uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF};
    return kColours[uint32_t(x + 3 * y) % 7];
}
uint32_t any_at(int32_t x, int32_t y) { return 0x123456u * uint32_t(x + 1) + 0x0A0B0Cu * uint32_t(y + 1); }

// Palette entry i of make_dib as 0xRRGGBBAA.
uint32_t palette_colour(uint32_t i) { return (16 * i & 255) << 24 | ((255 - 16 * i) & 255) << 16 | (8 * i & 255) << 8 | 255; }

bool decode(const Dib& d, Image& img, std::string& why, AlphaUse alpha = AlphaUse::Ignore) {
    std::vector<uint8_t> info = d.info();
    return decode_dib(info.data(), info.size(), d.bits.data(), d.bits.size(), alpha, img, why);
}

struct FormatCase {
    const char* name;
    uint16_t depth;
    uint32_t compression;
    bool top_down;
    uint32_t (*colour)(int32_t, int32_t);
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, EveryPixelHasTheSourcesColour) {
    const FormatCase& c = GetParam();
    Dib d = make_dib(5, 3, c.depth, c.top_down, c.colour, c.compression);
    Image img;
    std::string why;
    ASSERT_TRUE(decode(d, img, why)) << why;
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    EXPECT_TRUE(img.opaque);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint32_t want = c.depth <= 8 ? palette_colour(c.colour(x, y)) : (c.colour(x, y) & 0xFFFFFF) << 8 | 255;
            EXPECT_EQ(pixel(img, x, y), want) << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Dib, Formats,
    ::testing::Values(FormatCase{"rgb1", 1, 0, false, [](int32_t x, int32_t y) { return index_at(x, y) % 2; }},
                      FormatCase{"rgb2", 2, 0, false, index_at}, FormatCase{"rgb4", 4, 0, false, index_at},
                      FormatCase{"rgb4_top_down", 4, 0, true, index_at}, FormatCase{"rgb8", 8, 0, false, index_at},
                      FormatCase{"rgb16_555", 16, 0, false, pure_at}, FormatCase{"bitfields16_565", 16, 3, false, pure_at},
                      FormatCase{"rgb24", 24, 0, false, any_at}, FormatCase{"rgb24_top_down", 24, 0, true, any_at},
                      FormatCase{"rgb32_alpha_ignored", 32, 0, false, [](int32_t x, int32_t y) { return 0x40000000u | any_at(x, y); }},
                      FormatCase{"bitfields32", 32, 3, true, any_at}),
    [](const auto& info) { return std::string(info.param.name); });

// A run-length picture of 6 by 4 pixels: codes, then the expected rows (top first), '.' for
// pixels the codes skip and a hex digit for a palette index.
struct RleCase {
    const char* name;
    uint16_t depth;
    std::vector<uint8_t> codes;
    std::vector<std::string> rows;
};

class RunLength : public ::testing::TestWithParam<RleCase> {};

TEST_P(RunLength, CodesFillThePixelsTheyName) {
    const RleCase& c = GetParam();
    Dib d = make_dib(6, 4, c.depth, false, [](int32_t, int32_t) { return 0u; });
    d.compression = c.depth == 8 ? 1 : 2;
    d.bits = c.codes;
    Image img;
    std::string why;
    ASSERT_TRUE(decode(d, img, why)) << why;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            char ch = c.rows[size_t(y)][size_t(x)];
            uint32_t want = ch == '.' ? 0 : palette_colour(uint32_t(ch >= 'a' ? ch - 'a' + 10 : ch - '0'));
            EXPECT_EQ(pixel(img, x, y), want) << "pixel " << x << "," << y;
        }
    EXPECT_FALSE(img.opaque && c.name == std::string("skips"));
}

INSTANTIATE_TEST_SUITE_P(
    Dib, RunLength,
    ::testing::Values(
        // Bottom row first: a run of 6, end of line, absolute 3 (padded), a run, end of bitmap.
        RleCase{"runs_and_absolute", 8, {6, 1, 0, 0, 0, 3, 2, 3, 4, 0, 3, 5, 0, 0, 2, 6, 0, 1},
                {"......", "66....", "234555", "111111"}},
        // A delta of 2 right and 2 up, then a run there; the rest stays transparent.
        RleCase{"skips", 8, {2, 7, 0, 2, 2, 2, 1, 8, 0, 1}, {"......", "....8.", "......", "77...."}},
        // A run longer than the row is cut at its end.
        RleCase{"run_past_the_row", 8, {9, 3, 0, 1}, {"......", "......", "......", "333333"}},
        // Nibble runs alternate their two indexes; an absolute run of 5 nibbles takes 4 bytes.
        RleCase{"nibbles", 4, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}, {"......", "......", "34567.", "12121."}},
        // Codes that end in the middle of an escape stop there.
        RleCase{"cut_escape", 8, {2, 9, 0, 2, 5}, {"......", "......", "......", "99...."}},
        RleCase{"cut_absolute", 8, {0, 6, 1, 2}, {"......", "......", "......", "......"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Alpha, PremultipliedPixelsBecomeStraightAlphaOnlyWhenAsked) {
    Dib d = make_dib(2, 1, 32, false, [](int32_t x, int32_t) { return x == 0 ? 0x80800000u : 0x00000000u; });
    Image img;
    std::string why;
    ASSERT_TRUE(decode(d, img, why, AlphaUse::Premultiplied)) << why;
    EXPECT_EQ(pixel(img, 0, 0), 0xFF000080u);
    EXPECT_EQ(pixel(img, 1, 0) & 0xFF, 0u);
    EXPECT_FALSE(img.opaque);
    ASSERT_TRUE(decode(d, img, why, AlphaUse::Ignore)) << why;
    EXPECT_EQ(pixel(img, 0, 0), 0x800000FFu);
    EXPECT_TRUE(img.opaque);
}

// A channel as its mask gives it: the masked bits scaled to 0..255, rounded.
uint32_t channel_of(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t max = mask >> shift, c = (v & mask) >> shift;
    return uint32_t((c * 255 + max / 2) / max);
}

// Bit-field pixels of every layout, the usual ones read as whole bytes and the others through
// their masks, with and without per-pixel alpha, over rows long enough to be decoded in parts.
TEST(Bitfields, EveryMaskLayoutGivesTheMasksChannels) {
    const struct {
        const char* name;
        uint16_t depth;
        uint32_t compression;
        uint32_t masks[4];
        AlphaUse alpha;
    } cases[] = {
        {"bgrx", 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, AlphaUse::Ignore},
        {"rgbx", 32, 3, {0xFF, 0xFF00, 0xFF0000, 0}, AlphaUse::Ignore},
        {"xrgb", 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0}, AlphaUse::Ignore},
        {"bgra_premultiplied", 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, AlphaUse::Premultiplied},
        {"argb_premultiplied", 32, 6, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, AlphaUse::Premultiplied},
        {"bgra_alpha_ignored", 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, AlphaUse::Ignore},
        {"ten_bits", 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0}, AlphaUse::Ignore},
        {"same_byte_twice", 32, 3, {0xFF00, 0xFF00, 0xFF, 0}, AlphaUse::Ignore},
        {"rgb565", 16, 3, {0xF800, 0x7E0, 0x1F, 0}, AlphaUse::Ignore},
    };
    for (const auto& c : cases) {
        Dib d = imagetest::counting_dib(1203, -3, c.depth, 0, 7);
        d.compression = c.compression;
        const int n = c.compression == 6 ? 4 : 3;
        for (int k = 0; k < n; ++k)
            for (int b = 0; b < 4; ++b) d.extra.push_back(uint8_t(c.masks[k] >> (8 * b)));
        Image img;
        std::string why;
        ASSERT_TRUE(decode(d, img, why, c.alpha)) << c.name << ": " << why;
        const uint32_t stride = imagetest::row_bytes(d.width, c.depth);
        bool opaque = true;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                const uint8_t* p = d.bits.data() + size_t(stride) * uint32_t(y) + size_t(x) * (c.depth / 8);
                const uint32_t v = c.depth == 16 ? uint32_t(p[0] | p[1] << 8)
                                                 : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
                const uint32_t alpha_mask = c.alpha == AlphaUse::Ignore ? 0 : c.masks[3];
                const uint32_t a = alpha_mask ? channel_of(v, alpha_mask) : 255;
                uint32_t rgb[3] = {channel_of(v, c.masks[0]), channel_of(v, c.masks[1]), channel_of(v, c.masks[2])};
                if (alpha_mask && a < 255)
                    for (uint32_t& ch : rgb) ch = a ? std::min(255u, ch * 255 / a) : 0;
                opaque = opaque && a == 255;
                ASSERT_EQ(pixel(img, x, y), rgb[0] << 24 | rgb[1] << 16 | rgb[2] << 8 | a)
                    << c.name << " pixel " << x << "," << y;
            }
        EXPECT_EQ(img.opaque, opaque) << c.name;
    }
}

Dib embedded(uint32_t compression, const std::string& file) {
    Dib d;
    d.width = 4, d.height = 2, d.depth = 0, d.compression = compression;
    d.bits.assign(file.begin(), file.end());
    return d;
}

TEST(Embedded, JpegAndPngAreDecodedAndTheirFilesKept) {
    Image src;
    src.width = 4, src.height = 2, src.opaque = false;
    for (int i = 0; i < 8; ++i) src.rgba.insert(src.rgba.end(), {uint8_t(30 * i), 200, 10, uint8_t(i == 0 ? 0 : 255)});
    std::string png = emfrender::image::encode_png(src);
    Image img;
    std::string why;
    ASSERT_TRUE(decode(embedded(5, png), img, why)) << why;
    EXPECT_EQ(img.rgba, src.rgba);
    EXPECT_EQ(img.png, png);
    EXPECT_FALSE(img.opaque);

    // More than a million pixels, from bytes of a real encoder: not taken for a forgery.
    ASSERT_TRUE(decode(embedded(4, jpeg_of(1400, 1000, 9, 9, 9)), img, why)) << why;
    EXPECT_EQ(img.width, 1400);

    std::string jpeg = jpeg_of(16, 8, 250, 10, 10);
    ASSERT_TRUE(decode(embedded(4, jpeg), img, why)) << why;
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.jpeg, jpeg);
    uint32_t p = pixel(img, 15, 7);
    EXPECT_NEAR(int(p >> 24), 250, 4);
    EXPECT_NEAR(int(p >> 16 & 255), 10, 4);
}

TEST(Embedded, PngIsMadeOnceAndDecodesToThePixels) {
    Dib d = make_dib(5, 3, 24, false, any_at);
    Image img;
    std::string why;
    ASSERT_TRUE(decode(d, img, why));
    const std::string& png = emfrender::image::png_of(img);
    EXPECT_EQ(&png, &emfrender::image::png_of(img));
    Image back;
    ASSERT_TRUE(emfrender::image::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), back, why));
    EXPECT_EQ(back.rgba, img.rgba);
}

// Bitmaps that must be refused with a reason, whatever their header claims.
struct CorruptCase {
    const char* name;
    std::function<void(Dib&)> spoil;
    const char* says;
};

class Corrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(Corrupt, IsRefusedWithAReason) {
    Dib d = make_dib(5, 3, 8, false, index_at);
    GetParam().spoil(d);
    Image img;
    std::string why;
    EXPECT_FALSE(decode(d, img, why));
    EXPECT_NE(why.find(GetParam().says), std::string::npos) << why;
    EXPECT_TRUE(img.rgba.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dib, Corrupt,
    ::testing::Values(
        CorruptCase{"truncated_bits", [](Dib& d) { d.bits.resize(d.bits.size() - 4); }, "truncated"},
        CorruptCase{"huge_uncompressed", [](Dib& d) { d.width = 60000, d.height = 60000; }, "too large"},
        CorruptCase{"wide_for_its_bytes", [](Dib& d) { d.width = 1 << 20, d.height = 30; }, "truncated"},
        CorruptCase{"huge_run_length", [](Dib& d) { d.compression = 1, d.width = 100000, d.height = 100000; }, "too large"},
        // A few bytes of run lengths or JPEG cannot make millions of pixels: refused before
        // anything is allocated for them.
        CorruptCase{"run_lengths_few_for_their_pixels", [](Dib& d) {
            d.compression = 1, d.width = 4000, d.height = 4000, d.bits = {0, 1};
        }, "cannot make"},
        CorruptCase{"jpeg_few_bytes_for_its_pixels", [](Dib& d) {
            std::string jpeg = jpeg_of(8, 8, 1, 2, 3);
            // The frame header (after its marker FF C0, length and precision): height, width.
            const size_t sof = jpeg.find("\xFF\xC0");
            ASSERT_NE(sof, std::string::npos);
            jpeg[sof + 5] = jpeg[sof + 7] = char(0x10), jpeg[sof + 6] = jpeg[sof + 8] = 0;  // 4096 x 4096
            d.compression = 4, d.depth = 0, d.bits.assign(jpeg.begin(), jpeg.end());
        }, "too large"},
        CorruptCase{"no_width", [](Dib& d) { d.width = 0; }, "no pixels"},
        CorruptCase{"lowest_height", [](Dib& d) { d.height = INT32_MIN; }, "no pixels"},
        CorruptCase{"odd_depth", [](Dib& d) { d.depth = 7; }, "bits a pixel"},
        CorruptCase{"rle_of_wrong_depth", [](Dib& d) { d.compression = 2; }, "bits a pixel"},
        CorruptCase{"unknown_compression", [](Dib& d) { d.compression = 9; }, "not known"},
        CorruptCase{"no_colour_table", [](Dib& d) { d.extra.clear(); }, "colour table"},
        CorruptCase{"no_masks", [](Dib& d) { d.depth = 32, d.compression = 3, d.extra.clear(), d.bits.resize(60); }, "masks"},
        CorruptCase{"jpeg_garbage", [](Dib& d) { d.compression = 4; }, "JPEG"},
        CorruptCase{"png_garbage", [](Dib& d) { d.compression = 5; }, "PNG"},
        CorruptCase{"png_cut", [](Dib& d) {
            Image i;
            i.width = 64, i.height = 64, i.rgba.assign(64 * 64 * 4, 99);
            std::string png = emfrender::image::encode_png(i);
            d.compression = 5, d.bits.assign(png.begin(), png.begin() + 60);
        }, "PNG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Corrupt, ShortHeadersAndTablesAreReadNoFurtherThanTheirBytes) {
    // Header sizes that are not known, or larger than the 40 bytes there.
    for (uint32_t size : {0u, 11u, 39u, 41u, 5000u}) {
        Dib d = make_dib(2, 2, 24, false, any_at);
        std::vector<uint8_t> info = d.info();
        info[0] = uint8_t(size), info[1] = uint8_t(size >> 8);
        Image img;
        std::string why;
        bool ok = decode_dib(info.data(), info.size(), d.bits.data(), d.bits.size(), AlphaUse::Ignore, img, why);
        EXPECT_FALSE(ok) << size;
        EXPECT_FALSE(why.empty());
    }
    // A colour table of two entries for an 8-bit image: indexes past it are black.
    Dib d = make_dib(5, 3, 8, false, index_at);
    d.extra.resize(8);
    Image img;
    std::string why;
    ASSERT_TRUE(decode(d, img, why)) << why;
    EXPECT_EQ(pixel(img, 0, 0), palette_colour(0));
    EXPECT_EQ(pixel(img, 2, 0), 0x000000FFu);
}

}  // namespace

namespace {

// Bitmaps of every kind with bytes flipped, fields forged and ends cut: a decode either fails
// with a reason or gives exactly width times height pixels, and never reads out of bounds.
TEST(Mutated, BitmapsNeverFault) {
    std::vector<Dib> seeds = {make_dib(5, 3, 8, false, index_at), make_dib(7, 2, 4, true, index_at),
                              make_dib(5, 3, 16, false, pure_at, 3), make_dib(3, 3, 32, false, any_at, 3),
                              make_dib(6, 4, 1, false, [](int32_t x, int32_t y) { return uint32_t(x ^ y) & 1; })};
    Dib rle = make_dib(6, 4, 8, false, index_at);
    rle.compression = 1, rle.bits = {6, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 2, 1, 1, 3, 5, 0, 1};
    seeds.push_back(rle);
    rle.depth = 4, rle.compression = 2, rle.extra.resize(64);
    seeds.push_back(rle);
    Image src;
    src.width = 3, src.height = 2, src.rgba.assign(24, 77), src.opaque = false;
    seeds.push_back(embedded(5, emfrender::image::encode_png(src)));
    seeds.push_back(embedded(4, jpeg_of(8, 8, 1, 2, 3)));

    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    const uint32_t kForged[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 65536, 12, 40, 124};
    for (const Dib& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> info = seed.info(), bits = seed.bits;
            switch (next() % 4) {
            case 0:
                for (int k = 0; k < 3; ++k) {
                    std::vector<uint8_t>& v = next() % 2 ? info : bits;
                    if (!v.empty()) v[next() % v.size()] ^= uint8_t(1 + next() % 255);
                }
                break;
            case 1: {
                uint32_t at = 4 * (next() % 10), value = kForged[next() % std::size(kForged)];
                for (int k = 0; k < 4 && at + uint32_t(k) < info.size(); ++k) info[at + uint32_t(k)] = uint8_t(value >> (8 * k));
                break;
            }
            case 2: bits.resize(bits.empty() ? 0 : next() % bits.size()); break;
            default: info.resize(next() % (info.size() + 1)); break;
            }
            for (AlphaUse alpha : {AlphaUse::Ignore, AlphaUse::Premultiplied}) {
                Image img;
                std::string why;
                if (decode_dib(info.data(), info.size(), bits.data(), bits.size(), alpha, img, why))
                    EXPECT_EQ(img.rgba.size(), 4 * size_t(img.width) * size_t(img.height));
                else
                    EXPECT_FALSE(why.empty());
            }
        }
    }
}

}  // namespace
