// The installed C library, libemfrender, through its header only: versions, options that
// carry their size, the size limits it shares with the tool, backgrounds, the result
// object with its warnings and messages, PDF, and conversions on several threads.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "emf_builder.h"
#include "emfplus_builder.h"
#include "emfrender.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using emftest::HeaderOptions;

// Drives the C interface from outside. sample() builds a small EMF in memory, render() runs one
// conversion and copies all of the result object into a Result, and decode() turns PNG bytes back
// into RGBA so that the tests can look at single pixels. The box of sample() covers 40 to 60
// percent of the frame both ways, so the middle of the picture is red at whatever scale a test
// asks for, and its flood fill gives the one warning that several tests count. The colour here is
// in GDI order, 0x00BBGGRR.
constexpr uint32_t kRed = 0x000000FF;

// A red box in the middle of the default 1000 x 1000 frame, and a flood fill (which draws
// nothing and is reported).
std::vector<uint8_t> sample(const HeaderOptions& header = {}) {
    EmfBuilder b(header);
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(kRed).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_RECTANGLE).rect(400, 400, 600, 600);
    // Were this record painted, it would spread the red brush over the ground round the box, so
    // the tests of corner pixels also show that it draws nothing.
    b.record(EMR_EXTFLOODFILL).pt32(5, 5).u32(kRed).u32(0);
    return b.bytes();
}

// Owns copies of everything, so it stays usable after the result object is freed.
struct Result {
    int rc = -1;
    std::string data, message;
    std::vector<std::pair<std::string, int64_t>> warnings;
};

// Expects a result object on failure as well as on success, because the message of a refused call
// is read from it. A null result ends the function early with the return code alone.
Result render(const std::vector<uint8_t>& emf, int format, const emfrender_options* o) {
    Result out;
    emfrender_result* r = nullptr;
    out.rc = emfrender_render(emf.data(), emf.size(), format, o, &r);
    EXPECT_NE(r, nullptr);
    if (!r) return out;
    size_t n = 0;
    const uint8_t* data = emfrender_result_data(r, &n);
    out.data.assign(reinterpret_cast<const char*>(data), n);
    out.message = emfrender_result_message(r);
    for (size_t i = 0; i < emfrender_result_warning_count(r); ++i) {
        // emplace_back takes offset by reference and reads it when it builds the pair, after the
        // call that fills it has returned. Passed by value, it could be read before the call.
        int64_t offset = 0;
        out.warnings.emplace_back(emfrender_result_warning(r, i, &offset), offset);
    }
    // One past the last warning gives null instead of reading beyond the list, and the offset
    // pointer may be null.
    EXPECT_EQ(emfrender_result_warning(r, emfrender_result_warning_count(r), nullptr), nullptr);
    emfrender_result_free(r);
    return out;
}

// The width stays 0 when decoding fails. Tests assert the width before they call at(), which
// checks no bounds and would otherwise point into an empty buffer.
struct Pixels {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(uint32_t x, uint32_t y) const { return rgba.data() + (size_t(y) * w + x) * 4; }
};

// Uses libpng's simplified interface, whose order is fixed: the version before the first call,
// then the wanted format, then the buffer size, which PNG_IMAGE_SIZE works out from that format.
Pixels decode(const std::string& png_bytes) {
    Pixels p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png_bytes.data(), png_bytes.size())) return p;
    image.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
    // Set last, so that a width other than 0 means the pixels were read completely.
    p.w = image.width, p.h = image.height;
    return p;
}

// The macros come from the header this test is compiled with, the functions from the library it is
// linked to, so a mismatched pair fails here.
TEST(CLibrary, ReportsItsVersion) {
    EXPECT_EQ(emfrender_version(), EMFRENDER_VERSION);
    EXPECT_STREQ(emfrender_version_string(), EMFRENDER_VERSION_STRING);
}

// The limits of the tool's --width, --height and --dpi, with its words.
TEST(CLibrary, RefusesWhatTheToolRefuses) {
    // A 0.1 mm frame, so that the largest dpi still makes a small picture.
    HeaderOptions tiny;
    // EMF frames count in hundredths of a millimetre. At 10000 dpi, 0.1 mm comes to about 39
    // pixels.
    tiny.frame = {0, 0, 10, 10};
    std::vector<uint8_t> emf = sample(tiny);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero means the option is not given, and both ends of each range are allowed: 16384 passes
    // and 16385 does not. NaN has its own row because comparisons with it are false, so a test for
    // "below 1 or above 10000" would let it through.
    struct Case {
        int32_t width, height;
        double dpi;
        const char* message;  // "" when accepted
    } cases[] = {
        {0, 0, 0, ""},
        {16384, 1, 0, ""},
        {0, 0, 10000, ""},
        {0, 0, 9999.5, ""},
        {16385, 0, 0, "width needs a number from 1 to 16384"},
        {-1, 0, 0, "width needs a number from 1 to 16384"},
        {0, 100000, 0, "height needs a number from 1 to 16384"},
        {0, 0, 10001, "dpi needs a number from 1 to 10000"},
        {0, 0, 1e9, "dpi needs a number from 1 to 10000"},
        {0, 0, 0.5, "dpi needs a number from 1 to 10000"},
        {0, 0, -3, "dpi needs a number from 1 to 10000"},
        {0, 0, nan, "dpi needs a number from 1 to 10000"},
        {0, 0, std::numeric_limits<double>::infinity(), "dpi needs a number from 1 to 10000"},
    };
    for (const Case& c : cases) {
        emfrender_options o = EMFRENDER_OPTIONS_INIT;
        o.width = c.width, o.height = c.height, o.dpi = c.dpi;
        Result r = render(emf, EMFRENDER_PNG, &o);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " dpi " + std::to_string(c.dpi));
        if (*c.message) {
            EXPECT_EQ(r.rc, EMFRENDER_USAGE);
            EXPECT_EQ(r.message, c.message);
            EXPECT_TRUE(r.data.empty());
        } else {
            EXPECT_EQ(r.rc, EMFRENDER_OK) << r.message;
            EXPECT_EQ(r.data.compare(0, 4, "\x89PNG"), 0);
        }
    }
    // The PNG size options do not concern SVG.
    emfrender_options o = EMFRENDER_OPTIONS_INIT;
    o.dpi = 1e9;
    EXPECT_EQ(render(emf, EMFRENDER_SVG, &o).rc, EMFRENDER_OK);
}

TEST(CLibrary, ReadsOptionsOfTheirOwnSize) {
    std::vector<uint8_t> emf = sample();
    // A caller from a newer header: known fields first, then fields this library lacks.
    struct Newer {
        emfrender_options known;
        // Zero here means the caller does not use the field, so the call goes ahead. Any other
        // value asks for something the library cannot do, and it must refuse rather than ignore
        // it.
        uint64_t later;
    } newer{};
    newer.known = EMFRENDER_OPTIONS_INIT;
    newer.known.size = sizeof newer;
    newer.known.width = 64;
    Result r = render(emf, EMFRENDER_PNG, &newer.known);
    EXPECT_EQ(r.rc, EMFRENDER_OK) << r.message;
    EXPECT_EQ(decode(r.data).w, 64u);
    newer.later = 1;
    r = render(emf, EMFRENDER_PNG, &newer.known);
    EXPECT_EQ(r.rc, EMFRENDER_USAGE);
    EXPECT_NE(r.message.find("does not know"), std::string::npos) << r.message;
    // A newer field may sit where this version has its tail padding.
    newer.later = 0;
    // The end of the last known field. Where the struct is longer than this, the bytes between are
    // padding to this version, and one that is not zero must be refused like an unknown field.
    const size_t known_end = offsetof(emfrender_options, gdi_fallback) + sizeof(int32_t);
    if (known_end < sizeof(emfrender_options)) {
        reinterpret_cast<unsigned char*>(&newer.known)[known_end] = 1;
        EXPECT_EQ(render(emf, EMFRENDER_PNG, &newer.known).rc, EMFRENDER_USAGE);
    }

    // All zero, size included: without EMFRENDER_OPTIONS_INIT the library cannot tell how much of
    // the struct it may read.
    emfrender_options unsized{};
    unsized.width = 64;
    r = render(emf, EMFRENDER_PNG, &unsized);
    EXPECT_EQ(r.rc, EMFRENDER_USAGE);
    EXPECT_NE(r.message.find("size"), std::string::npos) << r.message;

    // No options: the long side 800 pixels on opaque white.
    Pixels p = decode(render(emf, EMFRENDER_PNG, nullptr).data);
    // At 800 pixels the box covers 320 to 480, so (400, 400) is inside it and (5, 5) is on the
    // ground.
    ASSERT_EQ(p.w, 800u);
    EXPECT_EQ(std::memcmp(p.at(5, 5), "\xff\xff\xff\xff", 4), 0);
    EXPECT_EQ(std::memcmp(p.at(400, 400), "\xff\x00\x00\xff", 4), 0);
}

TEST(CLibrary, GdiFallbackDrawsTheGdiPartOfADualFile) {
    std::vector<uint8_t> emf = emftest::dual_sample();
    emfrender_options o = EMFRENDER_OPTIONS_INIT;
    o.width = o.height = 20;
    Pixels plus = decode(render(emf, EMFRENDER_PNG, &o).data);
    o.gdi_fallback = 1;
    Pixels gdi = decode(render(emf, EMFRENDER_PNG, &o).data);
    ASSERT_EQ(plus.w, 20u);
    ASSERT_EQ(gdi.w, 20u);
    EXPECT_EQ(std::memcmp(plus.at(10, 10), "\x00\xff\x00\xff", 4), 0);
    EXPECT_EQ(std::memcmp(gdi.at(10, 10), "\x00\x00\xff\xff", 4), 0);
    // The SVG follows the option too; a caller of the first version's size gets EMF+.
    EXPECT_NE(render(emf, EMFRENDER_SVG, &o).data, render(emf, EMFRENDER_SVG, nullptr).data);
    // gdi_fallback is still 1 in memory, but this size ends before it. The green pixel shows that
    // the library does not read past the size it was given.
    o.size = offsetof(emfrender_options, background) + sizeof(uint32_t);
    EXPECT_EQ(std::memcmp(decode(render(emf, EMFRENDER_PNG, &o).data).at(10, 10), "\x00\xff\x00\xff", 4), 0);
}

TEST(CLibrary, DrawsPngOnTheBackgroundAsked) {
    std::vector<uint8_t> emf = sample();
    struct Case {
        // Packed as 0xRRGGBBAA, so 0x0000FFFF is opaque blue.
        uint32_t background;
        const char* corner;  // RGBA of a pixel outside the box
    } cases[] = {{0x00000000, "\x00\x00\x00\x00"}, {0x0000FFFF, "\x00\x00\xff\xff"}, {0xFFFFFFFF, "\xff\xff\xff\xff"}};
    for (const Case& c : cases) {
        emfrender_options o = EMFRENDER_OPTIONS_INIT;
        o.width = 100;
        // A flag of its own is needed because 0 is a valid background, fully transparent, and
        // cannot also mean "not given".
        o.has_background = 1;
        o.background = c.background;
        Pixels p = decode(render(emf, EMFRENDER_PNG, &o).data);
        ASSERT_EQ(p.w, 100u) << std::hex << c.background;
        EXPECT_EQ(std::memcmp(p.at(5, 5), c.corner, 4), 0) << std::hex << c.background;
        EXPECT_EQ(std::memcmp(p.at(50, 50), "\xff\x00\x00\xff", 4), 0) << std::hex << c.background;
    }
}

TEST(CLibrary, ResultsCarryWarningsWithOffsetsAndFailuresTheirReason) {
    std::vector<uint8_t> emf = sample();
    Result r = render(emf, EMFRENDER_SVG, nullptr);
    ASSERT_EQ(r.rc, EMFRENDER_OK);
    EXPECT_EQ(r.data.compare(0, 5, "<?xml"), 0);
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].first.find("flood fill"), std::string::npos);

    // A record that claims more bytes than the file holds: drawn up to it, and the error
    // names an offset at or after it.
    EmfBuilder b;
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(kRed).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_RECTANGLE).rect(400, 400, 600, 600);
    // The record really takes 24 bytes: 8 of type and size and 16 of rectangle. The size field
    // alone is overwritten with 4096.
    b.record(EMR_RECTANGLE).size(4096).rect(0, 0, 10, 10);
    const int64_t damaged_at = int64_t(b.record_start());
    r = render(b.bytes(), EMFRENDER_PNG, nullptr);
    // This code still comes with a picture, unlike the refusals below, which leave the data empty.
    EXPECT_EQ(r.rc, EMFRENDER_ERRORS);
    EXPECT_EQ(std::memcmp(decode(r.data).at(400, 400), "\xff\x00\x00\xff", 4), 0);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_GE(r.warnings[0].second, damaged_at) << r.warnings[0].first;

    // An EMF begins with a header record of type 1, so zero bytes are refused at the start.
    const std::vector<uint8_t> junk(64, 0);
    struct Case {
        const std::vector<uint8_t>* bytes;
        int format, rc;
        const char* words;
    } cases[] = {{&junk, EMFRENDER_SVG, EMFRENDER_NOT_EMF, "not an EMF file"},
                 {&emf, 7, EMFRENDER_USAGE, "unknown output format 7"},
                 {&emf, -1, EMFRENDER_USAGE, "unknown output format -1"}};
    for (const Case& c : cases) {
        r = render(*c.bytes, c.format, nullptr);
        EXPECT_EQ(r.rc, c.rc) << c.words;
        EXPECT_NE(r.message.find(c.words), std::string::npos) << r.message;
        EXPECT_TRUE(r.data.empty() && r.warnings.empty()) << c.words;
    }
    // With nowhere to put a result, the return code is all the caller gets.
    EXPECT_EQ(emfrender_render(emf.data(), emf.size(), EMFRENDER_SVG, nullptr, nullptr), EMFRENDER_USAGE);

    // The one-call form gives the message in place of the warnings.
    uint8_t* out = nullptr;
    // Starts at 1 so that the 0 checked below must have been written by the call.
    size_t n = 1;
    char* text = nullptr;
    EXPECT_EQ(emfrender_convert(junk.data(), junk.size(), EMFRENDER_PNG, nullptr, &out, &n, &text), EMFRENDER_NOT_EMF);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(n, 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "the bytes are not an EMF file\n");
    // The text belongs to the caller and goes back through the library's own free function.
    emfrender_free(text);
}

TEST(CLibrary, WritesPdf) {
    Result r = render(sample(), EMFRENDER_PDF, nullptr);
    // Skips only when the library says that PDF is not available. Another failure goes on to the
    // assertion below.
    if (r.rc == EMFRENDER_FAILED && r.message.find("not available") != std::string::npos)
        GTEST_SKIP() << "this build has no PDF writer: " << r.message;
    ASSERT_EQ(r.rc, EMFRENDER_OK) << r.message;
    EXPECT_EQ(r.data.compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(r.warnings.size(), 1u);
}

TEST(CLibrary, ThreadsGiveTheSameBytes) {
    std::vector<uint8_t> emf = sample();
    const std::string svg = render(emf, EMFRENDER_SVG, nullptr).data;
    const std::string png = render(emf, EMFRENDER_PNG, nullptr).data;
    // Sized before the threads start, so each writes its own element without a lock and nothing is
    // moved under them.
    std::vector<std::string> got(16);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Even threads write SVG
    // and odd ones PNG, so both writers run side by side.
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = render(emf, i % 2 ? EMFRENDER_PNG : EMFRENDER_SVG, nullptr).data; });
    for (std::thread& t : threads) t.join();
    // Compared inside EXPECT_TRUE so that a failure prints the index and not two whole files.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == (i % 2 ? png : svg)) << i;
}

}  // namespace
