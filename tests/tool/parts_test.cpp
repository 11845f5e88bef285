// The tool's text, drawing and codec parts: loaded only when a picture needs them, and a
// missing or foreign part told as a usage error with its reason, never an empty picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using emftest::EmfBuilder;
using emftest::run_program;
using emftest::slurp;
using emftest::ToolRun;

std::string temp_path(const std::string& name) { return ::testing::TempDir() + "emfilter_parts_" + name; }

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    return emftest::write_bytes(temp_path(name), bytes);
}

std::vector<uint8_t> lines_only() {
    EmfBuilder b;
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(2).pt16(1, 2).pt16(300, 400);
    return b.bytes();
}

std::vector<uint8_t> one_text_run() {
    EmfBuilder b;
    std::u16string face = u"Arial", text = u"Hello";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(1).i32(-40).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0x22).utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, 300, 50).u32(1).f32(1.0f).f32(1.0f);
    b.pt32(10, 10).u32(uint32_t(text.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    b.utf16(text).align4();
    return b.bytes();
}

// Two triangles of a shaded fill, which SVG draws as a rasterised image.
std::vector<uint8_t> shaded_triangles() {
    EmfBuilder b;
    b.record(EMR_GRADIENTFILL).rect(0, 0, 800, 800).u32(4).u32(2).u32(2);
    const int32_t at[4][2] = {{0, 0}, {800, 0}, {0, 800}, {800, 800}};
    for (int i = 0; i < 4; ++i) b.i32(at[i][0]).i32(at[i][1]).u16(uint16_t(0xFF00 * (i & 1))).u16(0x8000).u16(0).u16(0);
    b.u32(0).u32(1).u32(2).u32(1).u32(2).u32(3);
    return b.bytes();
}

// The tool run with the dynamic linker telling each file it loads.
ToolRun traced_tool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"LD_DEBUG=files", EMFILTER_TOOL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return run_program("/usr/bin/env", all);
}

TEST(ToolParts, EachPartLoadsOnlyWhenAPictureNeedsIt) {
    struct Case {
        const char* name;
        std::vector<uint8_t> emf;
        const char* format;
        bool text, draw, codec;
    };
    // The shading's image is encoded as PNG by the codec part; the PNG writer deflates its
    // picture itself.
    const Case cases[] = {
        {"lines", lines_only(), "svg", false, false, false},
        {"text", one_text_run(), "svg", true, false, false},
        {"shaded", shaded_triangles(), "svg", false, true, true},
        {"lines_png", lines_only(), "png", false, true, false},
        {"text_png", one_text_run(), "png", true, true, false},
        {"text_pdf", one_text_run(), "pdf", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = write_file(std::string(c.name) + ".emf", c.emf);
        std::string out = temp_path(std::string(c.name) + "." + c.format);
        fs::remove(out);
        ToolRun r = traced_tool({c.format, in, "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(out), 0u);
        EXPECT_EQ(r.err.find("libemfilter-text.so") != std::string::npos, c.text);
        EXPECT_EQ(r.err.find("libemfilter-draw.so") != std::string::npos, c.draw);
        EXPECT_EQ(r.err.find("libemfilter-codec.so") != std::string::npos, c.codec);
        // Nor the codecs' libraries: only a part brings them (FreeType, in the text part, needs libpng).
        if (!c.text && !c.draw && !c.codec) {
            EXPECT_EQ(r.err.find("libpng16.so"), std::string::npos);
        }
    }
    // The text is drawn through the part: the run's characters are in the SVG.
    EXPECT_NE(slurp(temp_path("text.svg")).find(">Hello</text>"), std::string::npos);
}

TEST(ToolParts, AMissingOrForeignPartIsAUsageErrorThatLeavesNoOutput) {
    // A copy of the tool with the library it links but without its parts.
    fs::path dir = temp_path("alone");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path lone = dir / "emfilter";
    fs::copy_file(EMFILTER_TOOL_PATH, lone);
    fs::copy_file(fs::path(EMF_MODULE_PATH).parent_path() / "libplxut.so.0", dir / "libplxut.so.0");
    std::string text = write_file("foreign_text.emf", one_text_run());
    std::string lines = write_file("foreign_lines.emf", lines_only());
    std::string out = (dir / "out.svg").string();

    ToolRun missing = run_program(lone.string(), {"svg", "--module", EMF_MODULE_PATH, lines, "-o", out});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("libemfilter-text.so was not found"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(out));

    // The parts under each other's names: found, but not answering as this build's.
    fs::path built = fs::path(EMFILTER_TOOL_PATH).parent_path();
    fs::copy_file(built / "libemfilter-draw.so", dir / "libemfilter-text.so");
    fs::copy_file(built / "libemfilter-text.so", dir / "libemfilter-draw.so");
    fs::copy_file(built / "libemfilter-codec.so", dir / "libemfilter-codec.so");
    ToolRun png = run_program(lone.string(), {"png", "--module", EMF_MODULE_PATH, lines, "-o", (dir / "out.png").string()});
    EXPECT_EQ(png.status, 2);
    EXPECT_NE(png.err.find("does not belong to this build"), std::string::npos) << png.err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    // SVG finds out at the first text, and stops without writing a picture.
    ToolRun svg = run_program(lone.string(), {"svg", "--module", EMF_MODULE_PATH, text, "-o", out});
    EXPECT_EQ(svg.status, 2);
    EXPECT_NE(svg.err.find("does not belong to this build"), std::string::npos) << svg.err;
    EXPECT_FALSE(fs::exists(out));
    // A picture without text needs no part.
    ToolRun plain = run_program(lone.string(), {"svg", "--module", EMF_MODULE_PATH, lines, "-o", out});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(fs::exists(out));
    // The folder holds no temporary file left behind.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
