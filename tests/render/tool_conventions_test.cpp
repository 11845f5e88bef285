// emfilter svg, png, pdf and convert as scripts and people run them: formats by command or
// by extension, option spellings, refusals before anything is written, folders, EMZ input,
// grouped warnings, and outputs that appear whole or not at all.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "emfplus_builder.h"
#include "program_run.h"
#include "support.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using emftest::EmfBuilder;
using emftest::slurp;
using emftest::ToolRun;

// A fresh folder for one test.
fs::path scratch(const std::string& name) {
    // The path depends on the name alone, so two tests must not pass the same name: the second
    // call would empty the first one's folder.
    fs::path p = fs::path(::testing::TempDir()) / ("emfilter_conv_" + name);
    std::error_code ec;
    // The overload with an error code does not throw, so leftovers that cannot be removed, such as
    // a mount point from an interrupted run, do not stop the test here. create_directories then
    // accepts a folder that is already there.
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p;
}

// Missing parent folders are made on the way, which is how the tests build nested inputs in a
// single call. The stream is a temporary, closed at the end of its statement, so the bytes are in
// the file before a tool run starts.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
void put(const fs::path& path, const std::vector<uint8_t>& bytes) { put(path, std::string(bytes.begin(), bytes.end())); }

using rendertool::red_square;
using rendertool::tool;

// A file cut inside its last record: the filter reports the same error several times.
std::vector<uint8_t> cut_short() {
    // The polyline claims 100 points but carries two, and the resize then drops the last 30 bytes,
    // so both the point count and the end of the data contradict what the records declare.
    EmfBuilder b;
    b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    b.record(EMR_POLYLINE).rect(0, 0, 10, 10).u32(100).pt32(1, 1).pt32(2, 2);
    std::vector<uint8_t> v = b.bytes();
    v.resize(v.size() - 30);
    return v;
}

// Packs data as one complete gzip member. Adding 16 to MAX_WBITS makes zlib write a gzip header
// and trailer instead of its own. The buffer takes deflateBound plus some spare room, so a single
// deflate call with Z_FINISH can complete, and total_out then trims the string to the bytes really
// produced.
std::string gzip(const std::vector<uint8_t>& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Decoded pixels, four bytes each in the order red, green, blue, alpha, with rows from the top
// down. In a picture 50 wide, at(1, 1) points to byte (1 * 50 + 1) * 4 = 204. Coordinates are not
// checked, so a caller has to know the size first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Width and height are filled in last, after the pixels have been read, so a width of 0 means the
// bytes were not a readable PNG. Tests compare the width before they touch a pixel.
Picture decode(const std::string& bytes) {
    Picture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return p;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it:
    // four channels for RGBA, so 50 by 50 pixels take 10000 bytes.
    img.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr)) return Picture{};
    p.width = int(img.width), p.height = int(img.height);
    return p;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// on the eight signature bytes.
bool is_png(const std::string& s) { return s.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }
// The tag may stand anywhere, because an XML declaration or a comment can come before the root
// element.
bool is_svg(const std::string& s) { return s.find("<svg") != std::string::npos; }

// Files in a folder tree, relative, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    // Folders are left out, so an empty one leaves no trace in the result. Directory iteration has
    // no defined order, hence the sort before tests compare against a fixed list. A folder that
    // does not exist makes the iterator throw, which fails the test.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), dir).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ToolConventions, FormatComesFromTheCommandOrTheOutputsExtension) {
    fs::path d = scratch("formats");
    std::string in = (d / "sq.emf").string();
    put(in, red_square());
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
        const char* made;  // the file expected, "" for none
        // May be null where no file is expected, since the loop calls it only when the name in
        // made is not empty.
        bool (*kind)(const std::string&);
    };
    std::string o = d.string() + "/";
    const Case cases[] = {
        {{"convert", in, "-o", o + "a.png"}, 0, "", "a.png", is_png},
        {{"convert", in, "--output=" + o + "b.SVG"}, 0, "", "b.SVG", is_svg},
        {{"convert", in, "-o" + o + "c.out", "--format=png"}, 0, "", "c.out", is_png},
        {{"png", in, "-o" + o + "d.png", "--width=40"}, 0, "", "d.png", is_png},
        {{"svg", in, "-o", o + "e.png"}, 2, "e.png names a PNG file, not SVG", "", nullptr},
        {{"png", in, "-o", o + "f.pdf"}, 2, "names a PDF file", "", nullptr},
        {{"convert", in, "-o", o + "g.pdf", "--format", "svg"}, 2, "but --format says svg", "", nullptr},
        {{"convert", in, "-o", o + "h.img"}, 2, "cannot tell the format", "", nullptr},
        {{"convert", in}, 2, "cannot tell the format from standard output", "", nullptr},
        {{"svg", in, "--width", "40"}, 2, "--width applies to PNG output", "", nullptr},
        {{"convert", in, "-o", o + "i.svg", "--background", "red"}, 2, "--background applies to PNG output, not SVG",
         "", nullptr},
        {{"png", in, "--zoom", "0"}, 2, "--zoom needs a number", "", nullptr},
        {{"png", in, "--background", "#12"}, 2, "--background needs", "", nullptr},
        {{"png", in, "--width", "10000", "--zoom", "2"}, 2, "larger than 16384", "", nullptr},
        {{"png", in, "--json=1"}, 2, "unknown option '--json=1'", "", nullptr},
    };
    for (const Case& c : cases) {
        ToolRun r = tool(c.args);
        std::string what = c.args[0] + " " + c.args.back();
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        // An empty expected text is found at position 0 of any string, so the rows that succeed
        // put no condition on what the tool prints as an error.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        if (*c.made) {
            EXPECT_TRUE(c.kind(slurp(o + c.made))) << what;
        }
    }
    // Nothing was written by a refused command.
    EXPECT_EQ(tree(d), (std::vector<std::string>{"a.png", "b.SVG", "c.out", "d.png", "sq.emf"}));
    // The list also takes in subcommands that draw nothing, so the version line has to follow one
    // pattern, the program's name and then the subcommand's, across all seven.
    for (const char* cmd : {"svg", "png", "pdf", "convert", "trace", "info", "images"}) {
        ToolRun r = tool({cmd, "--version"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_EQ(r.out.rfind(std::string("emfilter ") + cmd + " ", 0), 0u) << cmd << ": " << r.out;
    }
}

TEST(ToolConventions, BackgroundAndZoomOfPng) {
    fs::path d = scratch("png_options");
    std::string in = (d / "sq.emf").string();
    put(in, red_square());
    struct Case {
        std::vector<std::string> opts;
        uint8_t corner[4];
    };
    // Six hex digits give an opaque colour and eight put the alpha last, so 80 at the end becomes
    // 128. The mixed case of Navy shows that colour names are matched without regard to case.
    const Case cases[] = {
        {{}, {255, 255, 255, 255}},
        {{"--background", "transparent"}, {0, 0, 0, 0}},
        {{"--background=#00FF00"}, {0, 255, 0, 255}},
        {{"--background", "#0000ff80"}, {0, 0, 255, 128}},
        {{"--background", "Navy"}, {0, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        // At 50 pixels wide the square, which spans 20 % to 40 % of the frame, covers pixels 10 to
        // 20. Pixel (1, 1) is therefore pure background and (15, 15) is the middle of the square.
        std::vector<std::string> args = {"png", in, "--width", "50"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        ToolRun r = tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture p = decode(r.out);
        ASSERT_EQ(p.width, 50);
        EXPECT_EQ(std::vector<uint8_t>(p.at(1, 1), p.at(1, 1) + 4), std::vector<uint8_t>(c.corner, c.corner + 4))
            << (c.opts.empty() ? "default" : c.opts.back());
        // The square stays red whatever lies under it.
        EXPECT_EQ(p.at(15, 15)[0], 255);
        EXPECT_EQ(p.at(15, 15)[1], 0);
    }
    // The frame is 100 mm: 378 pixels at 96 per inch, zoomed; a zoom multiplies a given size.
    EXPECT_EQ(decode(tool({"png", in, "--zoom", "1"}).out).width, 378);
    EXPECT_EQ(decode(tool({"png", in, "--zoom=0.5"}).out).width, 189);
    // 100 mm at 100 per inch is 393.7 pixels, and doubled that is 787.4, so 787. Rounding to 394
    // before the zoom would give 788, so this line also pins down that rounding comes last.
    EXPECT_EQ(decode(tool({"png", in, "--zoom", "2", "--dpi", "100"}).out).width, 787);
    EXPECT_EQ(decode(tool({"png", in, "--zoom", "3", "--width", "20"}).out).width, 60);
}

TEST(ToolConventions, RefusalsComeBeforeAnythingIsWritten) {
    fs::path d = scratch("refusals");
    std::vector<uint8_t> sq = red_square();
    put(d / "a.emf", sq);
    put(d / "in" / "a.emf", sq);
    put(d / "pic.svg", sq);  // an EMF file with an SVG name
    fs::create_directories(d / "empty");
    // A folder with the name of an EMF file: it must count as a folder that may hold many
    // pictures, and so cannot be sent to a single output file.
    fs::create_directories(d / "dir.emf");
    put(d / "dir.emf" / "x.emf", sq);
    std::string s = d.string() + "/";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // The rows cover an output that is its own input, also under another spelling of the path, and
    // one that falls on an input once the output name is derived: pic.svg written into its own
    // folder becomes pic.svg again. In the fourth row a.emf and in/a.emf would both become
    // out/a.svg.
    const Case cases[] = {
        {{"svg", s + "pic.svg", "-o", s + "pic.svg"}, 2, "is the input"},
        {{"svg", s + "pic.svg", "-o", s + "./pic.svg"}, 2, "is the input"},
        {{"svg", s + "pic.svg", s + "a.emf", "-o", s}, 2, "is an input"},
        {{"svg", s + "a.emf", s + "in/a.emf", "-o", s + "out"}, 2, "would both write"},
        {{"svg", s + "a.emf", s + "in", "-o", s + "one.svg"}, 2, "cannot go to the one file"},
        {{"svg", s + "dir.emf", "-o", s + "d.svg"}, 2, "cannot go to the one file"},
        {{"svg", s + "a.emf", s + "in", "-o", s + "a.emf"}, 2, "cannot go to the one file"},
        {{"svg", s + "empty", "-o", s + "out"}, 2, "holds no .emf or .emz files"},
        {{"convert", s + "in", "-o", s + "out"}, 2, "needs --format"},
        {{"svg", s + "a.emf", s + "in"}, 2, "need an output folder"},
    };
    for (const Case& c : cases) {
        ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args.back() << ": " << r.err;
    }
    // One listing after the loop covers all the rows, since they share the folder. The folder
    // named empty is absent because tree lists no folders.
    EXPECT_EQ(tree(d), (std::vector<std::string>{"a.emf", "dir.emf/x.emf", "in/a.emf", "pic.svg"}));
    // A listing cannot show that a file was overwritten in place, so the content of pic.svg, the
    // target of the first three rows, is compared as well.
    EXPECT_EQ(slurp(s + "pic.svg"), std::string(sq.begin(), sq.end()));
}

TEST(ToolConventions, InputsThatCannotBeReadOrAreNotPictures) {
    fs::path d = scratch("inputs");
    std::vector<uint8_t> sq = red_square();
    put(d / "empty.emf", std::string());
    put(d / "junk.emf", std::string(300, '\7'));
    std::string s = d.string() + "/";
    // A folder on standard input cannot be read; an empty or non-EMF file is one message.
    ToolRun r = tool({"svg", "-"}, s);
    // Status 4 stands for an input that could not be read, while the loop below expects 3 for one
    // that was read but is not an EMF file.
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot read standard input: it is a folder"), std::string::npos) << r.err;
    for (const char* name : {"empty.emf", "junk.emf"}) {
        r = tool({"png", s + name, "-o", s + "x.png"});
        EXPECT_EQ(r.status, 3) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("not an EMF file"), std::string::npos) << r.err;
    }
    // In a folder: a link to nothing is an input that cannot be read, a folder inside is
    // named as skipped; with -r it is converted under its relative path.
    put(d / "batch" / "a.emf", sq);
    put(d / "batch" / "sub.emf" / "b.emf", sq);
    put(d / "batch" / "sub.emf" / "deeper" / "c.emz", gzip(sq));
    // The target of a symbolic link need not exist when the link is made, and nowhere.emf never
    // does.
    fs::create_symlink(d / "nowhere.emf", d / "batch" / "gone.emf");
    r = tool({"svg", s + "batch", "-o", s + "out"});
    // The batch goes on past the unreadable link: a.emf is still converted, as the listing below
    // shows, and the status reports the failure all the same.
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.out.find("unreadable " + s + "batch/gone.emf"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("it is a link to nothing"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("skipping the folder " + s + "batch/sub.emf (-r"), std::string::npos) << r.err;
    EXPECT_EQ(tree(s + "out"), (std::vector<std::string>{"a.svg"}));
    fs::remove(d / "batch" / "gone.emf");
    // The link leads back to the folder that contains it, so a recursive walk that followed links
    // would never come to an end. The dangling link had to go first, or this run could not finish
    // with status 0.
    fs::create_directory_symlink(d / "batch", d / "batch" / "loop.emf");
    r = tool({"svg", s + "batch", "-r", "-o", s + "tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("skipping the link to a folder " + s + "batch/loop.emf"), std::string::npos) << r.err;
    EXPECT_EQ(tree(s + "tree"), (std::vector<std::string>{"a.svg", "sub.emf/b.svg", "sub.emf/deeper/c.svg"}));
    EXPECT_EQ(slurp(s + "tree/sub.emf/deeper/c.svg"), slurp(s + "tree/a.svg"));
}

TEST(ToolConventions, EmzIsReadByItsContent) {
    fs::path d = scratch("emz");
    std::vector<uint8_t> sq = red_square();
    std::string s = d.string() + "/";
    put(s + "plain.emf", sq);
    put(s + "packed.emz", gzip(sq));
    // This name and the next contradict their content, gzip data called .emf and plain data called
    // .emz, so a reader that went by the extension would fail on both.
    put(s + "packed_named.emf", gzip(sq));
    put(s + "plain_named.emz", sq);
    std::string packed = gzip(sq);
    put(s + "cut.emz", packed.substr(0, packed.size() / 2));
    // Ten members of 64 MiB of zeros each: 640 MiB from some 640 KiB.
    std::string member = gzip(std::vector<uint8_t>(size_t(64) << 20, 0)), bomb;
    // Gzip members may simply follow one another and inflate as one stream. One member gives 64
    // MiB, far below the limit of 512 MiB, so the limit has to count the total: eight members
    // reach it exactly and ten go beyond.
    for (int i = 0; i < 10; ++i) bomb += member;
    put(s + "bomb.emz", bomb);
    std::string want = tool({"svg", s + "plain.emf"}).out;
    ASSERT_TRUE(is_svg(want));
    for (const char* name : {"packed.emz", "packed_named.emf", "plain_named.emz"}) {
        ToolRun r = tool({"svg", s + name});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, want) << name;
    }
    ToolRun r = tool({"svg", s + "cut.emz"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    r = tool({"svg", s + "bomb.emz"});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("inflates to more than 512 MiB"), std::string::npos) << r.err;
}

TEST(ToolConventions, WarningsAreGroupedAndNameOffsetsInsideTheFile) {
    fs::path d = scratch("warnings");
    std::vector<uint8_t> cut = cut_short();
    put(d / "cut.emf", cut);
    ToolRun r = tool({"svg", (d / "cut.emf").string(), "-o", (d / "cut.svg").string()});
    EXPECT_EQ(r.status, 1);
    // Every line tells a different warning; a repeated one carries its count.
    std::istringstream lines(r.err);
    // insert reports false for a line that is already there, so a warning printed twice fails the
    // test and is shown.
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(seen.insert(line).second) << line;
    EXPECT_NE(r.err.find("times)"), std::string::npos) << r.err;
    r = tool({"svg", d.string(), "-o", (d / "out").string(), "--json"});
    size_t at = 0, offsets = 0;
    while ((at = r.out.find("\"offset\":", at)) != std::string::npos) {
        // The step of 9 is the length of the searched key with its quotes and colon. It moves to
        // the number and also past this match, so the next search cannot find it again. stol stops
        // at the first character that is not part of the number.
        long offset = std::stol(r.out.substr(at += 9));
        EXPECT_GE(offset, 0);
        EXPECT_LT(offset, long(cut.size())) << r.out;
        ++offsets;
    }
    // Without this, output that names no offset at all would skip the loop and pass.
    EXPECT_GT(offsets, 0u);

    // Warnings that differ only in the offset they name are one line for people; JSON lists
    // each.
    EmfBuilder b;
    // The fixed part of this record is 76 bytes, which is also the offset given for the string,
    // and 32768 characters add 65536, so a record takes 65612 bytes. The first starts at 108,
    // after the header, and the second at 108 + 65612 = 65720, the offset expected in the JSON
    // below.
    for (int run = 0; run < 3; ++run) {
        b.record(EMR_EXTTEXTOUTW).rect(0, 0, 1000, 20).u32(1).f32(1).f32(1);
        b.pt32(10, 10 + 30 * run).u32(32768).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
        for (int i = 0; i < 32768; ++i) b.u16('A');
    }
    put(d / "runs" / "runs.emf", b.bytes());
    r = tool({"svg", (d / "runs" / "runs.emf").string(), "-o", (d / "runs.svg").string()});
    // The whole error output is compared, so the three warnings must come out as this one line,
    // naming the first record and counting the other two.
    EXPECT_EQ(r.err, "emfilter: warning: the text run declares 32768 characters; 0 are drawn (the record at offset 108) "
                     "(and 2 more like it)\n");
    r = tool({"svg", (d / "runs").string(), "-o", (d / "runs_out").string(), "--json"});
    EXPECT_NE(r.out.find("(the record at offset 65720)\",\"offset\":65720}"), std::string::npos) << r.out;
}

TEST(ToolConventions, TextRunDrawnShortAndUnusableFrameAreTold) {
    fs::path d = scratch("told");
    EmfBuilder b;
    // Taken before the record is added, so it is the offset of the record's first byte, which the
    // warning has to name.
    size_t at = b.offset();
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, 1000, 20).u32(1).f32(1).f32(1);
    b.pt32(10, 10).u32(200000).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    for (int i = 0; i < 200000; ++i) b.u16(uint16_t('A' + i % 26));
    put(d / "long.emf", b.bytes());
    ToolRun r = tool({"svg", (d / "long.emf").string(), "-o", (d / "long.svg").string()});
    // A text run drawn short is told but leaves the status at 0, unlike the cut file in the test
    // before, which ends with 1.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the text run declares 200000 characters;"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(the record at offset " + std::to_string(at) + ")"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    emftest::HeaderOptions h;
    h.frame = {0, 0, 2147483647, 2147483647};
    EmfBuilder huge(h);
    huge.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    put(d / "huge.emf", huge.bytes());
    r = tool({"svg", (d / "huge.emf").string(), "-o", (d / "huge.svg").string()});
    EXPECT_NE(r.err.find("frame (0, 0, 2147483647, 2147483647 in 0.01 mm) could not be brought to device units"),
              std::string::npos)
        << r.err;
}

// The tool run under a limit that makes every file larger than `kib` KiB fail to grow, as a
// full disk does (the tool takes the limit's signal for the write error it also is).
ToolRun tool_on_full_disk(int kib, const std::vector<std::string>& args) {
    // Bash takes the first word after the script as $0, here the tool's path, and the rest as
    // "$@", so arguments with spaces arrive intact. exec replaces the shell with the tool, which
    // keeps the limit and hands back its own status. Bash is named outright because it counts the
    // limit in units of 1024 bytes, where other shells may use 512.
    std::vector<std::string> shell = {"-c", "ulimit -f " + std::to_string(kib) + "; exec \"$0\" \"$@\"",
                                      EMFILTER_TOOL_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    return emftest::run_program("/bin/bash", shell);
}

// After a failed write: the earlier good file unchanged, no temporary file beside it.
void expect_whole_or_nothing(const fs::path& dir, const std::vector<std::string>& files) {
    EXPECT_EQ(tree(dir), files);
}

TEST(ToolConventions, OutputsAppearWholeOrNotAtAll) {
    fs::path d = scratch("full");
    put(d / "in" / "a.emf", red_square());
    put(d / "in" / "b.emf", red_square());
    std::string in = (d / "in").string(), out = (d / "out").string();
    put(d / "out" / "a.png", std::string("earlier good picture"));
    // 4 KiB is enough for the SVG of a square, not for a 2000-pixel PNG.
    ToolRun r = tool_on_full_disk(4, {"png", in + "/a.emf", "-o", out + "/a.png", "--width", "2000"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(out + "/a.png"), "earlier good picture");
    r = tool_on_full_disk(4, {"png", in, "-o", out, "--width", "2000", "-j", "2"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("unwritten " + in + "/b.emf"), std::string::npos) << r.out;
    expect_whole_or_nothing(out, {"a.png"});
    EXPECT_EQ(slurp(out + "/a.png"), "earlier good picture");
    // The same limit lets the small SVG files through, which shows that the PNG runs above failed
    // because of their size.
    r = tool_on_full_disk(4, {"svg", in, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    expect_whole_or_nothing(out, {"a.png", "a.svg", "b.svg"});

    // A real full file system where the test may mount one (as root): filled up, then given
    // room again.
    fs::path small = d / "tmpfs";
    fs::create_directories(small);
    // The result is ignored, because normally nothing is mounted here and the call just fails.
    umount2(small.c_str(), MNT_DETACH);  // one left by an interrupted run
    if (mount("emfilter-test", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here (" << std::strerror(errno) << "): the full disk was only "
                     << "simulated";
    put(small / "a.png", std::string("earlier good picture"));
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        std::string block(4096, 'x');
        // Flushing after each block brings a full disk to light at once instead of leaving it in
        // the stream's buffer. The loop ends at the first write or flush that fails, and the
        // enclosing block closes the file before the tool runs.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    r = tool({"png", in, "-o", small.string(), "--width", "2000"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
    // The listing and the old picture are read now because the second run replaces a.png, and they
    // are kept in variables because unmounting takes the files away before the comparisons.
    std::vector<std::string> full = tree(small);
    std::string kept = slurp((small / "a.png").string());
    fs::remove(small / "filler");
    r = tool({"png", in, "-o", small.string(), "--width", "2000"});
    std::vector<std::string> after = tree(small);
    umount(small.c_str());
    EXPECT_EQ(full, (std::vector<std::string>{"a.png", "filler"}));
    EXPECT_EQ(kept, "earlier good picture");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(after, (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(ToolConventions, OneExitStatusPerFaultWhateverTheBatch) {
    fs::path d = scratch("statuses");
    put(d / "a.emf", red_square());
    put(d / "b.emf", red_square());
    // A regular file where the paths below need a folder. Nothing can be created beneath it,
    // whatever the user's rights, so this fault also works for root.
    put(d / "file", std::string("x"));
    std::string s = d.string() + "/";
    // An output that cannot be written: 1 for one file and for a batch.
    EXPECT_EQ(tool({"svg", s + "a.emf", "-o", s + "file/a.svg"}).status, 1);
    EXPECT_EQ(tool({"svg", s + "a.emf", s + "b.emf", "-o", s + "file/out"}).status, 1);
    // A folder that cannot be written into: read-only by its permissions, or (for root, whom
    // permissions do not stop) a read-only file system.
    fs::create_directories(d / "ro");
    bool read_only = geteuid() != 0;
    if (read_only) fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    else read_only = mount("emfilter-test", (d / "ro").c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    // If root may not mount here, as in many containers, this part is passed over and the rest of
    // the test still runs.
    if (read_only) {
        EXPECT_EQ(tool({"svg", s + "a.emf", "-o", s + "ro/a.svg"}).status, 1);
        EXPECT_EQ(tool({"svg", s + "a.emf", s + "b.emf", "-o", s + "ro/out"}).status, 1);
        if (geteuid() == 0) umount((d / "ro").c_str());
        else fs::permissions(d / "ro", fs::perms::owner_all);
    }
    // An input that cannot be read: 4 for one file and for a batch.
    EXPECT_EQ(tool({"svg", s + "missing.emf"}).status, 4);
    // One input converts and the other is missing, and the status is still 4, the same as for the
    // missing file alone.
    EXPECT_EQ(tool({"svg", s + "a.emf", s + "missing.emf", "-o", s + "out"}).status, 4);
}

// A stand-in for emf2svg-conv on PATH, writing a small SVG where it is told.
TEST(ToolConventions, ContactSheetKeepsPeerRenderingsInTheirOwnFolder) {
    fs::path d = scratch("sheet");
    put(d / "in" / "a.emf", red_square());
    put(d / "bin" / "emf2svg-conv", std::string("#!/bin/sh\nprintf '<svg xmlns=\"http://www.w3.org/2000/svg\"/>' > \"$4\"\n"));
    // The script needs the execute bit, or the search along PATH would pass it over.
    fs::permissions(d / "bin" / "emf2svg-conv", fs::perms::owner_all);
    std::string path = "PATH=" + (d / "bin").string() + ":/usr/bin:/bin";
    // env sets PATH for this one run, with the script's folder first so that it is found before an
    // installed program of the same name.
    ToolRun r = emftest::run_program("/usr/bin/env", {path, EMFILTER_TOOL_PATH, "svg", (d / "in").string(), "-o",
                                                      (d / "out").string(), "--sheet", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both renderings are called a.svg, so without the subfolder one would replace the other.
    EXPECT_EQ(tree(d / "out"), (std::vector<std::string>{"a.svg", "emf2svg-conv/a.svg", "index.html"}));
    EXPECT_NE(slurp((d / "out" / "index.html").string()).find("src=\"emf2svg-conv/a.svg\""), std::string::npos);
}

TEST(ToolConventions, PdfIsDrawnAsPdftoppmShowsIt) {
    fs::path d = scratch("pdf");
    put(d / "sq.emf", red_square());
    std::string pdf = (d / "sq.pdf").string();
    ToolRun r = tool({"convert", (d / "sq.emf").string(), "-o", pdf});
    // A build without the PDF writer has to refuse cleanly, with status 1 and no file left behind,
    // before the test is skipped.
    if (r.err.find("not available in this build") != std::string::npos) {
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(pdf));
        GTEST_SKIP() << "this build has no PDF writer";
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(pdf).rfind("%PDF-", 0), 0u);
    // Compares two separate runs byte for byte, so the PDF must not contain anything that changes
    // from run to run, such as the time of writing.
    EXPECT_EQ(tool({"pdf", (d / "sq.emf").string()}).out, slurp(pdf));
    if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    std::string page = (d / "page").string();
    // With -singlefile the page number is left out of the name, so the picture is page.png. Scaled
    // to 200 pixels, the square covers 40 to 80: (60, 60) is its middle, while (10, 10) and (100,
    // 100) lie on either side of it.
    ASSERT_EQ(emftest::run_program("pdftoppm", {"-png", "-scale-to", "200", "-singlefile", pdf, page}).status, 0);
    // The square spans 20 % to 40 % of the page each way.
    Picture p = decode(slurp(page + ".png"));
    ASSERT_EQ(p.width, 200);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(std::vector<uint8_t>(p.at(60, 60), p.at(60, 60) + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(p.at(10, 10), p.at(10, 10) + 3), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(p.at(100, 100), p.at(100, 100) + 3), (std::vector<uint8_t>{255, 255, 255}));
}

}  // namespace

namespace {

// cmake --install puts the manual pages and the bash completion beside the tool, and both
// know the subcommands.
TEST(ToolConventions, GdiFallbackDrawsTheGdiPartOfADualFileInEveryFormat) {
    fs::path d = scratch("fallback");
    std::string in = (d / "dual.emf").string();
    put(in, emftest::dual_sample());
    // Fatal assertions need a function that returns void, so a wrong size is recorded with EXPECT
    // and an empty vector is returned. That matches neither colour and avoids reading pixels that
    // are not there.
    auto centre = [](const std::string& png) {
        Picture p = decode(png);
        EXPECT_EQ(p.width, 20);
        return p.width == 20 ? std::vector<uint8_t>(p.at(10, 10), p.at(10, 10) + 3) : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> green{0, 255, 0}, blue{0, 0, 255};
    for (const char* cmd : {"png", "convert"}) {
        SCOPED_TRACE(cmd);
        std::vector<std::string> args{cmd, in, "--width", "20", "-o", "-"};
        // Output to "-" has no extension to tell the format from, so convert has to be given it.
        if (std::string(cmd) == "convert") args.insert(args.end(), {"-f", "png"});
        // The same file gives green without the option and blue with it, so the colour of the
        // centre pixel tells which of its two parts was drawn.
        EXPECT_EQ(centre(tool(args).out), green);
        args.push_back("--gdi-fallback");
        ToolRun r = tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(centre(r.out), blue);
    }
    ToolRun svg = tool({"svg", in}), svg_gdi = tool({"svg", in, "--gdi-fallback"});
    EXPECT_EQ(svg_gdi.status, 0) << svg_gdi.err;
    EXPECT_TRUE(is_svg(svg_gdi.out));
    EXPECT_NE(svg.out, svg_gdi.out);
    std::string pdf = (d / "dual.pdf").string();
    ToolRun r = tool({"pdf", in, "--gdi-fallback", "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    std::string page = (d / "page").string();
    ASSERT_EQ(emftest::run_program("pdftoppm", {"-png", "-scale-to", "20", "-singlefile", pdf, page}).status, 0);
    // The page was scaled to 20 pixels to suit the width that centre expects.
    EXPECT_EQ(centre(slurp(page + ".png")), blue);
}

TEST(ToolConventions, InstallBringsManualPagesAndCompletion) {
    fs::path prefix = scratch("install");
    ToolRun r = emftest::run_program("cmake", {"--install", EMFILTER_BUILD_DIR, "--prefix", prefix.string(),
                                               "--component", "runtime"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = slurp((prefix / "share/man/man1/emfilter-png.1").string());
    // An empty page is excused only where help2man is missing. Where it is installed, the test
    // goes on and the next check fails.
    if (page.empty() && std::system("command -v help2man >/dev/null") != 0) GTEST_SKIP() << "help2man is not installed";
    // Manual pages write a literal hyphen as a backslash and a hyphen, and the C++ string doubles
    // the backslash.
    EXPECT_NE(page.find(".SH NAME\nemfilter-png \\- draw EMF pictures as PNG images"), std::string::npos) << page;
    EXPECT_NE(page.find("\\-\\-background"), std::string::npos);
    EXPECT_NE(slurp((prefix / "share/man/man1/emfilter.1").string()).find("convert"), std::string::npos);
    std::string completion = (prefix / "share/bash-completion/completions/emfilter").string();
    ASSERT_TRUE(fs::exists(completion));
    // Sets the variables bash fills in when the Tab key is pressed and calls the completion
    // function directly. In the first call word 2 is the beginning "--ba", which leaves one
    // option; in the second, word 3 is empty and follows -f, so the formats are offered. The
    // unquoted echo joins the replies with single spaces, which gives the two lines compared
    // below.
    r = emftest::run_program("/bin/bash", {"-c", "source \"$0\"; COMP_WORDS=(emfilter convert --ba); COMP_CWORD=2; "
                                                 "_emfilter; echo ${COMPREPLY[@]}; COMP_WORDS=(emfilter convert -f \"\"); "
                                                 "COMP_CWORD=3; _emfilter; echo ${COMPREPLY[@]}",
                                           completion});
    EXPECT_EQ(r.out, "--background\nsvg png pdf\n") << r.err;
}

}  // namespace
