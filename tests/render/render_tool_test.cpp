// emfilter svg and emfilter png as a user runs them: one file to a file or to standard
// output, standard input, a folder in parallel with one summary per file, and the exit
// statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "render/render.h"
#include "support.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using emftest::EmfBuilder;

using emftest::slurp;
using emftest::ToolRun;

// Runs the command line tool on small metafiles written to the test's temporary directory and
// checks its exit status, its messages and the files it leaves. Inputs are a sound square, a file
// damaged after its first shape, and plain junk. They go in as single files, through standard
// input and as whole folders. For the large drawing the tool's bytes are compared with what the
// library's SVG writer returns for the same records.
std::string temp_path(const std::string& name) { return ::testing::TempDir() + "emfilter_render_" + name; }

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    return emftest::write_bytes(temp_path(name), bytes);
}

using rendertool::red_square;
using rendertool::tool;

// A sound box followed by a polyline that claims far more points than it holds: there is something
// to draw before the error, so the tool writes a picture and exits with 1.
std::vector<uint8_t> damaged() {
    EmfBuilder b;
    b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    b.record(EMR_POLYLINE).rect(0, 0, 0, 0).u32(0xFFFFFFFF);
    return b.bytes();
}

bool is_png(const std::string& s) { return s.size() > 8 && s.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

TEST(RenderTool, OneFileToAFileOrToStandardOutput) {
    std::string f = write_file("square.emf", red_square());
    std::string svg = temp_path("square.svg"), png = temp_path("square.png");
    ToolRun r = tool({"svg", f, "-o", svg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(svg).find("<svg"), std::string::npos);
    r = tool({"png", f, "-o", png, "--width", "64", "--aliased"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_png(slurp(png)));
    r = tool({"svg", f});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("viewBox=\"0 0 1000 1000\""), std::string::npos);
    // The second argument of tool() is the file fed to standard input, which the "-" asks for.
    r = tool({"png", "-", "--height", "32"}, f);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_png(r.out));
}

TEST(RenderTool, ALargeDrawingIsWrittenWholeAsItIsRead) {
    // Over 4 MiB of SVG: its body waits on disk beside the output for its head.
    EmfBuilder b;
    b.record(EMR_CREATEPEN).u32(1).u32(0).u32(0).u32(0).u32(0x000000FF);
    b.record(EMR_SELECTOBJECT).u32(1);
    for (int i = 0; i < 40000; ++i) {
        b.record(EMR_POLYLINE16).rect(0, 0, 999, 999).u32(8);
        // The remainder keeps the points between 0 and 999, inside the frame and within 16 bits.
        // It is taken before the cast, as i * 13 alone reaches 519987.
        for (int k = 0; k < 8; ++k) b.pt16(int16_t((i * 7 + k * 131) % 1000), int16_t((i * 13 + k * 59) % 1000));
    }
    const std::vector<uint8_t> emf = b.bytes();
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), emf, scene);
    const std::string whole = emfrender::write_svg(scene);
    // Keeps the drawing large enough to take the path through the disk. If the writer's output
    // shrank below 5 MiB, the test would stop here rather than pass without covering it.
    ASSERT_GT(whole.size(), size_t(5) << 20);

    std::string f = write_file("large.emf", emf);
    fs::path dir = temp_path("large_out");
    // Starts from an empty folder, since the count of files below must come out as exactly one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ToolRun r = tool({"svg", f, "-o", (dir / "large.svg").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print several megabytes of SVG.
    EXPECT_TRUE(slurp((dir / "large.svg").string()) == whole);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "nothing is left beside the output";
    r = tool({"svg", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == whole);
    // From standard input the file is held whole first: the same bytes.
    r = tool({"svg", "-"}, f);
    EXPECT_TRUE(r.out == whole);
}

TEST(RenderTool, ExitStatusesAsTheTraceHasThem) {
    std::string good = write_file("good.emf", red_square());
    std::string bad = write_file("bad.emf", damaged());
    std::string junk = write_file("junk.emf", std::vector<uint8_t>(300, 7));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // The statuses the cases expect: 0 for a sound file, 1 for a damaged one, 2 for wrong
    // arguments, 3 for input that is not a metafile and 4 for a file that cannot be read. Two
    // inputs without an output folder count as wrong arguments.
    const Case cases[] = {
        {{"svg", good, "-o", temp_path("good.svg")}, 0, ""},
        {{"svg", bad, "-o", temp_path("bad.svg")}, 1, "error 9"},
        {{"png", junk, "-o", temp_path("junk.png")}, 3, "not an EMF file"},
        {{"png", temp_path("missing.emf")}, 4, "cannot read"},
        {{"png", good, "--width", "0"}, 2, "--width"},
        {{"svg", good, "--frobnicate"}, 2, "unknown option"},
        {{"svg", good, bad}, 2, "output folder"},
    };
    for (const Case& c : cases) {
        ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Status 1 still leaves a picture of what came before the damage.
    EXPECT_FALSE(slurp(temp_path("bad.svg")).empty());
}

TEST(RenderTool, FolderInParallelGivesOneSummaryPerFileWhateverTheJobs) {
    fs::path dir = temp_path("batch_in");
    fs::create_directories(dir);
    std::vector<uint8_t> square = red_square(), broken = damaged();
    for (int i = 0; i < 6; ++i) {
        // One damaged file among six is enough to make the whole run exit with 1, while the other
        // five still report 0 for themselves.
        const std::vector<uint8_t>& bytes = i == 2 ? broken : square;
        std::ofstream((dir / ("f" + std::to_string(i) + ".emf")).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string one = temp_path("batch_out1"), four = temp_path("batch_out4");
    ToolRun a = tool({"svg", dir.string(), "-o", one, "-j", "1"});
    // Differs from the first run in the number of jobs and in the form of the summaries, so both
    // forms are covered.
    ToolRun b = tool({"svg", dir.string(), "-o", four, "-j", "4", "--json"});
    EXPECT_EQ(a.status, 1) << a.err;
    EXPECT_EQ(b.status, 1) << b.err;
    std::istringstream lines(b.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.front(), '{');
        // The nth line must name the nth file, so the summaries keep the order of the names even
        // when four jobs finish in another order.
        EXPECT_NE(line.find("\"file\":\"" + (dir / ("f" + std::to_string(n) + ".emf")).string() + "\""),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(n == 2 ? "\"exit\":1" : "\"exit\":0"), std::string::npos) << line;
        ++n;
    }
    EXPECT_EQ(n, 6);
    EXPECT_NE(a.out.find("damaged " + (dir / "f2.emf").string()), std::string::npos) << a.out;
    for (int i = 0; i < 6; ++i) {
        std::string name = "f" + std::to_string(i) + ".svg";
        // The pictures must be the same byte for byte, however many jobs shared the work.
        EXPECT_EQ(slurp(one + "/" + name), slurp(four + "/" + name)) << name;
        EXPECT_FALSE(slurp(one + "/" + name).empty()) << name;
    }
}

TEST(RenderTool, ContactSheetListsEveryPictureWithItsStatus) {
    fs::path dir = temp_path("sheet_in");
    fs::create_directories(dir);
    std::vector<uint8_t> square = red_square(), broken = damaged();
    // The ampersand needs a different escape in each place: &amp; in the page's text and %26 in
    // the image's address.
    std::ofstream((dir / "a&b.emf").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(square.data()), std::streamsize(square.size()));
    std::ofstream((dir / "broken.emf").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
    std::string out = temp_path("sheet_out");
    ToolRun r = tool({"png", dir.string(), "-o", out, "--sheet", "-q"});
    EXPECT_EQ(r.status, 1) << r.err;
    std::string html = slurp(out + "/index.html");
    EXPECT_NE(html.find("<b>a&amp;b.emf</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"a%26b.png\""), std::string::npos) << html;
    EXPECT_NE(html.find("<b>broken.emf</b><br><span class=\"bad\">damaged</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("error 9"), std::string::npos);
}

}  // namespace
