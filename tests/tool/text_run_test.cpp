// The whole string of each text run, decoded in the character set of its characters and
// told after item 0x401 by the text and JSON trace outputs.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "trace/run_text.h"
#include "trace/sink.h"

namespace {

using emfhost::Call;
using emfhost::RunChar;

// Checks how the character codes of a run become one UTF-8 string. The table calls decode_run
// directly, once per row, with one character set for the whole run. The last test sends a sequence
// of calls through a TraceWriter with a text and a JSON sink attached, to see when a run starts,
// which character set it takes and where its string is told.
constexpr uint32_t kCp1252 = 0x14E40100, kCp437 = 0x11B50100, kSymbol = 0x20000100, kUtf16 = 0x14B00000;
constexpr uint32_t kCp932 = 0x13A40000, kCp936 = 0x13A80000, kCp949 = 0x13B50000, kCp950 = 0x13B60000;

// A unit is the value of one character call: a byte, a double-byte pair in one number such as
// 0x82A0, or a UTF-16 unit, of which a surrogate pair takes two.
struct RunCase {
    const char* name;
    uint32_t charset;
    std::vector<uint32_t> units;
    const char* want;
};

// What cannot be decoded becomes U+FFFD, one for each unit, and the characters around it stay.
// 0xD83D followed by 0xDE00 joins into U+1F600, while either one alone is replaced. A value too
// wide for a single-byte set, such as 0x4E2D in cp1252, is read as Unicode.
const RunCase kRuns[] = {
    {"ascii", kCp1252, {'l', 'i', 'b', 'U', 'E', 'M', 'F'}, "libUEMF"},
    {"cp1252_high_range", kCp1252, {0x80, 0x99, 0xE9, 0xFF}, "\u20AC\u2122\u00E9\u00FF"},
    {"cp1252_undefined_byte", kCp1252, {'a', 0x81, 'b'}, "a\uFFFDb"},
    {"cp437_high_range", kCp437, {0x81, 0xE1, 0xDB}, "\u00FC\u00DF\u2588"},
    {"cp932_pairs_and_half_width", kCp932, {0x82A0, 'A', 0xB1, 0x93FA}, "\u3042A\uFF71\u65E5"},
    {"cp932_lone_lead_byte", kCp932, {'x', 0x82}, "x\uFFFD"},
    {"cp936_pair", kCp936, {0xB0A1, 0xD6D0}, "\u554A\u4E2D"},
    {"cp949_pair", kCp949, {0xB0A1, 0xC7D1}, "\uAC00\uD55C"},
    {"cp950_pair", kCp950, {0xA440, 0xA4A4}, "\u4E00\u4E2D"},
    {"utf16_with_surrogate_pair", kUtf16, {0x48, 0x00E9, 0x20AC, 0xD83D, 0xDE00}, "H\u00E9\u20AC\U0001F600"},
    {"utf16_lone_surrogates", kUtf16, {0xDE00, 'a', 0xD83D}, "\uFFFDa\uFFFD"},
    {"symbol_bytes_as_latin1", kSymbol, {'a', 0xB0}, "a\u00B0"},
    {"wide_unit_in_single_byte_set", kCp1252, {0x4E2D}, "\u4E2D"},
};

class RunText : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunText, DecodesInItsCharacterSet) {
    std::vector<RunChar> chars;
    // The character set travels with each character, not with the run.
    for (uint32_t u : GetParam().units) chars.push_back({u, GetParam().charset});
    EXPECT_EQ(emfhost::decode_run(chars), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Trace, RunText, ::testing::ValuesIn(kRuns),
                         [](const auto& i) { return std::string(i.param.name); });

Call call(int routine, std::vector<uint32_t> args) {
    Call c;
    c.routine = routine;
    c.args = std::move(args);
    c.null_payload = true;
    return c;
}

// A run whose font set-up announces cp1252 and then UTF-16 is read in UTF-16; control
// codes of routine 2 stand for their characters; characters outside a run are not kept.
TEST(RunText, WriterTellsEachRunAfterItsEnd) {
    std::ostringstream text, json;
    auto ts = emfhost::make_text_sink(text);
    auto js = emfhost::make_json_sink(json);
    emfhost::TraceWriter w;
    w.add(ts.get());
    w.add(js.get());
    // The end of the run is the ninth call, hence seq 9 in the JSON. The four characters between
    // are the euro sign, a tab from code 1, a quote and a line feed from code 5.
    for (const Call& c : {call(EMF_RTN_CHAR, {'z'}), call(EMF_RTN_ITEM, {EMF_ITEM_CHARS_BEGIN, 0}),
                          call(EMF_RTN_CHARSET, {kCp1252}), call(EMF_RTN_CHARSET, {kUtf16}),
                          call(EMF_RTN_CHAR, {0x20AC}), call(EMF_RTN_TEXT_CODE, {1}), call(EMF_RTN_CHAR, {'"'}),
                          call(EMF_RTN_TEXT_CODE, {5}), call(EMF_RTN_ITEM, {EMF_ITEM_CHARS_END, 0}),
                          call(EMF_RTN_TEXT_CODE, {14}), call(EMF_RTN_CHAR, {'z'})})
        w.call(c);
    std::string t = text.str();
    // The string must stand right after chars_end and before the next call, so both neighbours are
    // part of the search.
    EXPECT_NE(t.find("38 item 0x0401 chars_end\n# text \"\u20AC\\x09\\\"\\x0A\"\n2 text_code"), std::string::npos)
        << t;
    // Looks again from one place past the first hit: neither 'z' outside the run may start a
    // second string.
    EXPECT_EQ(t.find("# text", t.find("# text") + 1), std::string::npos) << t;
    EXPECT_NE(json.str().find("\n{\"type\":\"text\",\"seq\":9,\"chars\":4,\"text\":\"\u20AC\\t\\\"\\n\"}\n"),
              std::string::npos)
        << json.str();
}

}  // namespace
