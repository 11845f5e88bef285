// emfilter images: the files it writes open in an independent decoder (ImageMagick) with the
// size and the pixels of the source bitmaps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using emftest::EmfBuilder;
using imagetest::add_bitmap;
using imagetest::Blt;
using imagetest::Dib;

// The tool, built beside the tests' folder; "" when it is not there.
fs::path tool_path() {
    // The error_code overloads report a missing link or file through the empty path instead of
    // throwing.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Goes up two levels from the test program: for build/tests/program the tool is looked for at
    // build/emfilter.
    fs::path tool = self.parent_path().parent_path() / "emfilter";
    return fs::is_regular_file(tool, ec) ? tool : fs::path{};
}

// Runs a command and returns its standard output; status receives its exit status.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    // If the shell cannot be started, status is not written, which is why callers set theirs to -1
    // first.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose returns a wait status that has to be unpacked; a command ended by a signal gives -1
    // here.
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Commands go through a shell, and the single quotes keep spaces and special characters in a path
// from being interpreted.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Looks for the name in the output, because another program called convert could also run
// successfully.
bool have_imagemagick() { return run("convert -version 2>/dev/null").find("ImageMagick") != std::string::npos; }

// The picture a decoder sees: width, height and RGB bytes, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Returns 0xRRGGBB. With a width of 7, the pixel at x = 2, y = 1 starts at byte (7 + 2) * 3 =
    // 27. There is no bounds check, so the caller has to verify the size of rgb first.
    uint32_t at(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// Asks identify for the size and convert for the pixels. Any failure gives an empty Picture with
// width 0, which the callers' size checks then report.
Picture decode(const fs::path& file) {
    Picture pic;
    int status = -1;
    std::string size = run("identify -format '%w %h' " + quoted(file) + " 2>/dev/null", &status);
    if (status != 0 || std::sscanf(size.c_str(), "%d %d", &pic.width, &pic.height) != 2) return Picture{};
    // Raw output has no header: 8 bits per channel give exactly three bytes per pixel.
    std::string raw = run("convert " + quoted(file) + " -depth 8 rgb:- 2>/dev/null", &status);
    if (status != 0) return Picture{};
    pic.rgb.assign(raw.begin(), raw.end());
    return pic;
}

// The factors keep each channel within a byte for the sizes used: at x = 6, y = 4 of the 7 by 5
// image the channels are 240, 200 and 100, so none spills into its neighbour.
uint32_t gradient(int32_t x, int32_t y) { return uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | uint32_t(x + y) * 10; }
uint32_t checks(int32_t x, int32_t y) { return (x + y) % 2 ? 0xFF0000u : 0x0000FFu; }
// Numbers the pixels of a row of six onwards from the row above and wraps at 16, so a 6 by 4 image
// uses all sixteen indices.
uint8_t ramp(int32_t x, int32_t y) { return uint8_t((x + 6 * y) % 16); }
// The colour expected for an index: 5 gives red 10, green 250 and blue 5, or 0x0AFA05. It has to
// agree with the colour table that indexed_dib writes.
uint32_t ramp_colour(int32_t x, int32_t y) {
    uint32_t i = ramp(x, y);
    return (2 * i) << 16 | (255 - i) << 8 | i;
}

// A 32-bit BI_BITFIELDS bitmap with its three masks after the header.
Dib bitfields_dib(int32_t width, int32_t height, uint32_t (*colour)(int32_t, int32_t)) {
    Dib d;
    d.width = width;
    d.height = height;
    d.depth = 32;
    // 3 is BI_BITFIELDS, which makes a decoder take the channel positions from the masks.
    d.compression = 3;
    // Written lowest byte first, so 0x00FF0000 becomes 00 00 FF 00; the three masks add 12 bytes.
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu})
        for (int i = 0; i < 4; ++i) d.extra.push_back(uint8_t(mask >> (8 * i)));
    // A positive height means that the bottom row is stored first. At four bytes per pixel the
    // rows need no padding.
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            for (int i = 0; i < 4; ++i) d.bits.push_back(uint8_t(c >> (8 * i)));
        }
    return d;
}

class ImagesTool : public ::testing::Test {
protected:
    void SetUp() override {
        tool = tool_path();
        if (tool.empty()) GTEST_SKIP() << "the emfilter tool is not built beside the tests";
        if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("emf-images-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // dir is still empty when SetUp skipped the test, and then there is nothing to remove.
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Writes the bytes to in.emf, runs the tool on it and returns its exit status; out receives
    // both output streams, so a failed check can show the tool's messages.
    int convert_file(const std::vector<uint8_t>& emf, std::string* out = nullptr) {
        fs::path file = dir / "in.emf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tool starts.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(emf.data()), std::streamsize(emf.size()));
        int status = -1;
        std::string text = run(quoted(tool) + " images " + quoted(file) + " -o " + quoted(dir / "out") + " 2>&1", &status);
        if (out) *out = text;
        return status;
    }
    void expect_picture(const fs::path& file, int width, int height, uint32_t (*colour)(int32_t, int32_t)) {
        SCOPED_TRACE(file.filename().string());
        Picture pic = decode(file);
        ASSERT_EQ(pic.width, width);
        ASSERT_EQ(pic.height, height);
        // Has to hold before the loops, since at() indexes rgb unchecked.
        ASSERT_EQ(pic.rgb.size(), size_t(width) * size_t(height) * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) EXPECT_EQ(pic.at(x, y), colour(x, y)) << "pixel " << x << "," << y;
    }

    fs::path tool;
    fs::path dir;
};

TEST_F(ImagesTool, WritesBitmapsAndPatternBrushesThatADecoderOpens) {
    Dib truecolour = imagetest::rgb_dib(7, 5, gradient);
    Dib pattern = imagetest::rgb_dib(3, 3, checks);
    Dib indexed = imagetest::indexed_dib(6, 4, 16, ramp);
    Dib fields = bitfields_dib(5, 3, gradient);
    EmfBuilder b;
    Blt v;
    // The destination is ten times the source in each direction; the written file must keep the
    // source's 7 by 5 pixels.
    v.cx = 70, v.cy = 50, v.cx_src = 7, v.cy_src = 5, v.gap = 12;
    add_bitmap(b, EMR_STRETCHDIBITS, v, &truecolour);
    imagetest::add_pattern_brush(b, 1, pattern);
    Blt w;
    w.cx = 6, w.cy = 4;
    add_bitmap(b, EMR_BITBLT, w, &indexed);
    Blt f;
    f.cx = 5, f.cy = 3, f.cx_src = 5, f.cy_src = 3;
    add_bitmap(b, EMR_STRETCHBLT, f, &fields);

    std::string out;
    ASSERT_EQ(convert_file(b.bytes(), &out), 0) << out;
    // Files are numbered in the order of the records, with the pattern brush counted among the
    // bitmaps as image-1.
    expect_picture(dir / "out" / "image-0.bmp", 7, 5, gradient);
    expect_picture(dir / "out" / "image-1.bmp", 3, 3, checks);
    expect_picture(dir / "out" / "image-2.bmp", 6, 4, ramp_colour);
    // The stream of a 32-bit image carries its header alone; the masks are put back.
    expect_picture(dir / "out" / "image-3.bmp", 5, 3, gradient);
    EXPECT_NE(out.find("4 images written"), std::string::npos) << out;
}

TEST_F(ImagesTool, CorpusBitmapsOpen) {
    std::vector<std::string> files = emftest::corpus_files("real");
    if (files.empty()) GTEST_SKIP() << "the corpus is not there";
    int checked = 0;
    for (const std::string& name : files) {
        if (name.find("test-000.emf") == std::string::npos && name.find("test-181.emf") == std::string::npos &&
            name.find("test-164.emf") == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        // A folder for each input, so that the loop below sees only the files written from this
        // one.
        fs::path out = dir / fs::path(name).stem();
        int status = -1;
        std::string text = run(quoted(tool) + " images " + quoted(fs::path(name)) + " -o " + quoted(out) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << text;
        for (const auto& e : fs::directory_iterator(out)) {
            if (e.path().extension() != ".bmp") continue;
            Picture pic = decode(e.path());
            EXPECT_GT(pic.width, 0) << e.path();
            EXPECT_EQ(pic.rgb.size(), size_t(pic.width) * size_t(pic.height) * 3) << e.path();
            ++checked;
        }
    }
    // Fails when none of the three names was found or no bitmap was written, where the loops alone
    // would pass.
    EXPECT_GT(checked, 0);
}

TEST_F(ImagesTool, RefusesWithoutAnOutputFolder) {
    int status = -1;
    run(quoted(tool) + " images " + quoted(dir / "none.emf") + " 2>&1", &status);
    // none.emf does not exist, yet the status is the one for the missing -o and not the 3 given
    // for unusable input.
    EXPECT_EQ(status, 2);
    // 200 bytes of the letter A hold no EMF header.
    std::vector<uint8_t> not_emf(200, 0x41);
    EXPECT_EQ(convert_file(not_emf), 3);
}

}  // namespace
