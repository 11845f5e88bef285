// The emfilter tool as a user runs it: exit statuses, messages and a few trace lines, on
// files made with the record builder.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using emftest::run_program;
using emftest::slurp;
using emftest::ToolRun;

// Starts the built tool as a separate process on small files and checks its exit status, its
// standard output and its messages. Each test builds the bytes of a picture, writes them under the
// test framework's temporary folder with a common prefix and passes the path on the command line.
// File names differ from test to test, so tests running at the same time do not overwrite each
// other's input. Offsets and counts in the expected lines follow from the sizes of the records
// built here, so a changed builder function changes them too.
std::string temp_path(const std::string& name) { return ::testing::TempDir() + "emfilter_tool_" + name; }

// Gives back the full path, which tests pass to the tool and also look for in its messages.
std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    return emftest::write_bytes(temp_path(name), bytes);
}

// The arguments leave out the program name; an empty list runs the tool bare, which one of the
// usage cases relies on.
ToolRun tool(const std::vector<std::string>& args) { return run_program(EMFILTER_TOOL_PATH, args); }

// Makes four records in all, since the builder adds the header and EMR_EOF. The polyline is 36
// bytes long and the move 16; the tests of breaks and summaries count on this.
std::vector<uint8_t> two_point_polyline() {
    EmfBuilder b;
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(2).pt16(1, 2).pt16(3, -4);
    b.record(EMR_MOVETOEX).pt32(7, 8);
    return b.bytes();
}

TEST(Tool, TracesEveryCallWithDecodedFields) {
    std::string f = write_file("poly.emf", two_point_polyline());
    ToolRun r = tool({"trace", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(r.has_line("# VwStreamOpen -> 0"));
    EXPECT_TRUE(r.has_line("18 section a=6 b=0 c=0"));
    EXPECT_TRUE(r.has_line("38 item 0x0307 points_begin kind=polyline count=2"));
    EXPECT_TRUE(r.has_line("38 item 0x0313 points n=2 points=[(1,2) (3,-4)]"));
    EXPECT_TRUE(r.has_line("38 item 0x0317 move_to to=(7,8)"));
    EXPECT_TRUE(r.has_line("5 break question=eof answer=stop"));
    // Of the 273 calls 256 are palette entries, so this total also catches a set-up call gained or
    // lost that no line above looks at.
    EXPECT_TRUE(r.has_line("# end: 273 calls, 0 errors, 1 reads, EMR_EOF reached")) << r.out;
}

TEST(Tool, JsonLinesCarryTheSameFields) {
    std::string f = write_file("poly_json.emf", two_point_polyline());
    ToolRun r = tool({"trace", "--json", f});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int n = 0;
    // Checks only that each line opens and closes like an object, so a record broken over two
    // lines would fail.
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
    // Set just under the 273 calls of the text trace of the same picture, so lost calls show while
    // added lines do no harm.
    EXPECT_GT(n, 270);
    EXPECT_NE(r.out.find("\"name\":\"item\",\"code\":\"0x0307\",\"code_name\":\"points_begin\","
                         "\"fields\":{\"kind\":\"polyline\",\"count\":2}}"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"fields\":{\"n\":2,\"points\":[[1,2],[3,-4]]}"), std::string::npos);
}

// An 8-bit string in a Shift-JIS font and a UTF-16 string, each run told as one string.
std::vector<uint8_t> two_text_runs() {
    EmfBuilder b;
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(1);
    b.i32(-20).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(128).u8(0).u8(0).u8(0).u8(0);  // italic, underline, strike-out, SHIFTJIS_CHARSET, ...
    // The face name is a fixed field of 32 UTF-16 units: nine are used and 46 zero bytes fill the
    // rest.
    b.utf16(u"MS Gothic").zeros(2 * (32 - 9));
    b.record(EMR_SELECTOBJECT).u32(1);
    // Six bytes but four characters: two pairs, the letter A and one half-width katakana byte.
    const std::vector<uint8_t> sjis = {0x93, 0xFA, 0x96, 0x7B, 'A', 0xB1};
    b.record(EMR_EXTTEXTOUTA).rect(0, 0, 99, 99).u32(1).f32(1.0f).f32(1.0f);
    // The count is in bytes here and in UTF-16 units in the wide record below. The string begins
    // 76 bytes into the record: 8 for type and size, 16 for the bounds, 12 for mode and scales,
    // then 40 for the fields on this line.
    b.pt32(10, 50).u32(uint32_t(sjis.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    // Records are padded to a multiple of four, so the six bytes take eight. The count above still
    // says six, which keeps the padding out of the text.
    b.bytes(sjis).align4();
    const std::u16string_view wide = u"\u20AC \U0001F600";
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, 99, 99).u32(1).f32(1.0f).f32(1.0f);
    b.pt32(10, 80).u32(uint32_t(wide.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    b.utf16(wide).align4();
    return b.bytes();
}

TEST(Tool, TextRunsReadAsWholeStrings) {
    std::string f = write_file("runs.emf", two_text_runs());
    ToolRun r = tool({"trace", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.has_line("# text \"\u65E5\u672CA\uFF71\"")) << r.out;
    EXPECT_TRUE(r.has_line("# text \"\u20AC \U0001F600\"")) << r.out;
    ToolRun j = tool({"trace", "--json", f});
    // A double-byte pair counts as one, which makes four characters from six bytes.
    EXPECT_NE(j.out.find("\"chars\":4,\"text\":\"\u65E5\u672CA\uFF71\"}\n"), std::string::npos) << j.out;
}

TEST(Tool, BreakEveryRecordShowsResumption) {
    std::string f = write_file("poly_break.emf", two_point_polyline());
    ToolRun r = tool({"trace", "--break-every", "1", f});
    EXPECT_EQ(r.status, 0) << r.err;
    // Header (108 bytes), then the polyline (8 + 16 + 4 + 8 = 36 bytes) asks the break.
    EXPECT_TRUE(r.has_line("# VwStreamRead 1 -> 0, resumes at 144")) << r.out;
    // The move is 8 + 8 = 16 bytes long, so the second read stops at 144 + 16 = 160.
    EXPECT_TRUE(r.has_line("# VwStreamRead 2 -> 0, resumes at 160")) << r.out;
    // The third read meets EMR_EOF and so names no place to resume.
    EXPECT_TRUE(r.has_line("# VwStreamRead 3 -> 0")) << r.out;
    EXPECT_TRUE(r.has_line("5 break question=record answer=stop"));
}

TEST(Tool, ResumeCheckFindsNoDifference) {
    std::string f = write_file("poly_resume.emf", two_point_polyline());
    // Sets the other options along with the check, so that they are seen to work together in one
    // run.
    ToolRun r = tool({"trace", "--resume-check", "--option112", "1", "--host64", f});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("are identical"), std::string::npos) << r.out;
}

TEST(Tool, SummaryCountsRoutinesAndRecords) {
    std::string f = write_file("poly_summary.emf", two_point_polyline());
    ToolRun r = tool({"trace", "--summary", f});
    EXPECT_EQ(r.status, 0) << r.err;
    // The header and EMR_EOF count as records in the file but not among those with output.
    EXPECT_NE(r.out.find("records: 4 in the file, 2 with output"), std::string::npos) << r.out;
    // Counts are set to the right in ten columns, and the spaces are part of what is compared.
    EXPECT_NE(r.out.find("       256  28 palette_entry"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("         1  38 item 0x0313 points"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("errors: 0"), std::string::npos) << r.out;
}

// An error reported to routine 20 makes exit status 1, with the record named on stderr.
TEST(Tool, ErrorsNameTheRecordAndItsPosition) {
    EmfBuilder b;
    // A valid record of 12 bytes first, so the bad one starts at 108 + 12 = 120 and not directly
    // after the header.
    b.record(EMR_SETTEXTCOLOR).u32(0x00000001);
    // Claims 70000 points but holds one.
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(70000).pt16(1, 2);
    std::string f = write_file("too_many_points.emf", b.bytes());
    ToolRun r = tool({"trace", f});
    // A reported error changes the status but does not stop the trace, which is still checked on
    // standard output below.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(f + ": error 9 (bad or truncated data) in the record at offset 120 (EMR_POLYLINE16)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("20 error code=9 meaning=\"bad or truncated data\" record_at=120 record=EMR_POLYLINE16"),
              std::string::npos)
        << r.out;
}

// Several errors, each named with its own record while the trace is written, in every
// output and in the listing on stderr, in order.
TEST(Tool, EveryErrorNamesItsOwnRecordInEveryOutput) {
    EmfBuilder b;
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(70000).pt16(1, 2);
    // Gives the start of the record added last, so it has to be asked before the next one is
    // begun.
    size_t first = b.record_start();
    // Ten good records keep the two errors well apart, so an error put down to a neighbouring
    // record would show a wrong offset.
    for (int i = 0; i < 5; ++i) {
        b.record(EMR_SETTEXTCOLOR).u32(uint32_t(i));
        b.record(EMR_LINETO).pt32(i, i);
    }
    b.record(EMR_SETTEXTCOLOR).u32(7);
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(80000).pt16(1, 2);
    size_t second = b.record_start();
    b.record(EMR_LINETO).pt32(1, 1);
    std::string f = write_file("two_bad.emf", b.bytes());
    std::string listing;
    // Built in file order and compared whole below, so any other message on stderr also fails the
    // test.
    for (size_t at : {first, second})
        listing += "emfilter: " + f + ": error 9 (bad or truncated data) in the record at offset " +
                   std::to_string(at) + " (EMR_POLYLINE16)\n";
    for (const std::vector<std::string>& opts : std::vector<std::vector<std::string>>{
             {"trace", f}, {"trace", "--json", f}, {"trace", "--summary", f}, {"trace", "--break-every", "1", f}}) {
        ToolRun r = tool(opts);
        EXPECT_EQ(r.status, 1) << opts[1];
        EXPECT_EQ(r.err, listing) << opts[1];
        for (size_t at : {first, second}) {
            std::string field = opts[1] == "--json"
                                    ? "\"record_at\":" + std::to_string(at) + ",\"record\":\"EMR_POLYLINE16\""
                                    : "record_at=" + std::to_string(at) + " record=EMR_POLYLINE16";
            // The summary prints no single calls; its errors are checked through the listing
            // alone.
            if (opts[1] != "--summary") {
                EXPECT_NE(r.out.find(field), std::string::npos) << r.out;
            }
        }
    }
}

// A break after every record of a file of more records than the fixed read limit (2^20)
// still runs to EMR_EOF: the limit grows with what the file can hold.
TEST(Tool, BreakAfterEveryRecordOfALargeFileReachesTheEnd) {
    EmfBuilder b;
    // 1048576 + 1000 = 1049576 moves, 1000 beyond the fixed limit.
    const uint32_t moves = (1u << 20) + 1000;
    for (uint32_t i = 0; i < moves; ++i) b.record(EMR_MOVETOEX).pt32(int32_t(i % 1000), 5);
    std::string f = write_file("many_records.emf", b.bytes());
    ToolRun r = tool({"trace", "--summary", "--break-every", "1", f});
    EXPECT_EQ(r.status, 0) << r.err;
    // One read for each move and a last one that reaches EMR_EOF make 1049577.
    EXPECT_NE(r.out.find("reads: " + std::to_string(moves + 1) + ", EMR_EOF reached"), std::string::npos) << r.out;
    // Removed because it is large: at 16 bytes a move it takes almost 17 MB.
    std::remove(f.c_str());
}

TEST(Tool, ExitStatusesForUsageAndForFilesItCannotUse) {
    // A raw builder writes no EMF header, and no_eof leaves out the closing record, so nothing
    // marks the bytes as a metafile.
    EmfBuilder raw = EmfBuilder::raw();
    raw.record(0x474E5089).u32(0x0A1A0A0D).no_eof();  // the start of another format
    std::string not_emf = write_file("not_emf.emf", raw.bytes());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 is wrong usage, 3 a file that is not EMF and 4 one that cannot be read. Several
    // usage cases name the file that is not EMF: getting 2 and not 3 shows that the options are
    // judged before the file.
    const Case cases[] = {
        {{"trace", not_emf}, 3, not_emf + " is not an EMF file"},
        {{"trace", temp_path("missing.emf")}, 4, "cannot read " + temp_path("missing.emf") + ": No such file"},
        {{"trace", ::testing::TempDir()}, 4, "it is a directory"},
        {{}, 2, "usage: emfilter COMMAND"},
        {{"trace"}, 2, "no file given"},
        {{"trace", "--break-every", "soon", not_emf}, 2, "--break-every needs a number"},
        {{"trace", "--frobnicate", not_emf}, 2, "unknown option '--frobnicate'"},
        {{"trace", "--module", temp_path("nowhere.so"), not_emf}, 2, "does not exist"},
        {{"bogus"}, 2, "unknown command 'bogus'"},
    };
    for (const Case& c : cases) {
        ToolRun r = tool(c.args);
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << "\n" << r.err;
    }
}

// Help that was asked for goes to standard output with status 0, while the bare call above gets
// its usage on stderr with status 2.
TEST(Tool, HelpDocumentsEveryOption) {
    ToolRun r = tool({"trace", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* o : {"--json", "--summary", "--break-every", "--resume-check", "--option112", "--host64",
                          "--module", "exit status"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

// An empty slot of the entry table is listed with its number, so the numbers of the other entries
// stay readable.
TEST(Tool, InfoListsAnswersAndEntryTable) {
    ToolRun r = tool({"info", "--module", EMFILTER_MODULE_FILE});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("   1  252\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  12  0x12345678\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   0  VwStreamOpen\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  18  VwDoSpecial\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  35  (empty)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exported names: 26 of 26 resolve"), std::string::npos) << r.out;
}

// The project's own sample holds lines, shapes, text, a path and a bitmap, and converts
// without an error report, also with a break after every record.
TEST(Tool, SampleConvertsCleanly) {
    std::string f = temp_path("sample.emf");
    ToolRun made = run_program(EMFILTER_SAMPLE_MAKER, {f});
    // Stops here on failure, since without the sample the checks below would only blame the tool.
    ASSERT_EQ(made.status, 0) << made.err;
    ToolRun r = tool({"trace", f});
    EXPECT_EQ(r.status, 0) << r.err;
    // Searches for parts of lines, because most of these calls go on with further fields.
    for (const char* what : {"38 item 0x0318 line_to", "38 item 0x0303 ellipse", "38 item 0x0306 pie",
                             "38 item 0x030A group_begin", "38 item 0x030D draw_mode mode=stroke_fill",
                             "32 font_face family=swiss face=\"Arial\"", "1 char ch=0x0048 text=\"H\"",
                             "2 text_code code=tab", "45 image_desc", "75 image_place number=0 at=(700,780)"})
        EXPECT_NE(r.out.find(what), std::string::npos) << what;
    EXPECT_TRUE(r.has_line("5 break question=eof answer=stop"));
    ToolRun check = tool({"trace", "--resume-check", f});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Images land in the folder, which is made when missing; a folder that cannot be made
// or is a plain file is an image that cannot be written (status 1), as the help says.
TEST(Tool, ImagesGoIntoTheFolderOrFailWithStatusOne) {
    std::string f = temp_path("images_sample.emf");
    ASSERT_EQ(run_program(EMFILTER_SAMPLE_MAKER, {f}).status, 0);
    // Two levels deep, so the tool has to make the parent folder as well.
    std::string dir = temp_path("images_out/deeper");
    ToolRun ok = tool({"images", f, "-o", dir});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("1 image written to " + dir), std::string::npos) << ok.out;
    // Images are numbered from 0, the same number that the trace shows for the placed bitmap.
    EXPECT_FALSE(slurp(dir + "/image-0.bmp").empty());

    ToolRun help = tool({"images", "--help"});
    EXPECT_NE(help.out.find("1  errors were reported to routine 20, or an image could not be written"),
              std::string::npos);
    // A plain file stands in the way twice: as the output folder itself and as the parent of one.
    std::string plain = write_file("images_plain", {1, 2, 3});
    for (const std::string& out : {plain, plain + "/sub"}) {
        ToolRun r = tool({"images", f, "-o", out});
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find(out + " is not a folder that can be written into"), std::string::npos) << r.err;
    }
}

}  // namespace
