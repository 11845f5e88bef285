// The request for extended output, and the record marks.
#include <gtest/gtest.h>

#include "extended_support.h"
#include "platform/plxut.h"

namespace {

using emftest::RunOptions;
using xtest::EmfBuilder;

std::vector<uint8_t> small_file() {
    EmfBuilder b;
    b.record(EMR_SETTEXTALIGN).u32(24);
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(2).pt16(1, 2).pt16(3, 4);
    b.record(EMR_SAVEDC);
    return b.bytes();
}

size_t extended_calls(const emftest::RunResult& r) {
    size_t n = 0;
    for (const auto& c : r.calls) n += emftest::is_extended_call(c);
    return n;
}

// The option set to bytes for the whole conversion (never by the driver).
emftest::RunResult convert_with_option(const std::vector<uint8_t>& value, RunOptions o = {}) {
    UTSetGlobalOption(EMF_OPTION_EXTENDED, value.data(), uint32_t(value.size()));
    emftest::RunResult r = emftest::convert(small_file(), o);
    UTSetGlobalOption(EMF_OPTION_EXTENDED, nullptr, 0);
    return r;
}

std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

TEST(Request, OnlyTheExactValueAsks) {
    EXPECT_EQ(extended_calls(emftest::convert(small_file())), 0u) << "no option";
    EXPECT_EQ(extended_calls(convert_with_option(le32(EMF_EXTENDED_REQUEST + 1))), 0u) << "another value";
    std::vector<uint8_t> longer = le32(EMF_EXTENDED_REQUEST);
    longer.push_back(0);
    EXPECT_EQ(extended_calls(convert_with_option(longer)), 0u) << "the value with a fifth byte";
    EXPECT_EQ(extended_calls(convert_with_option({uint8_t(EMF_EXTENDED_REQUEST)})), 0u) << "one byte";
    EXPECT_GT(extended_calls(convert_with_option(le32(EMF_EXTENDED_REQUEST))), 0u);
}

// The option counts at VwStreamOpen only: set after it, nothing; removed after it, the
// document keeps extended output through every read, break and save area set back.
TEST(Request, ReadAtOpenAndKeptByTheDocument) {
    RunOptions late = emftest::break_every(1);
    late.after_section = [](emfhost::HostSession&) {
        uint32_t on = EMF_EXTENDED_REQUEST;
        UTSetGlobalOption(EMF_OPTION_EXTENDED, &on, sizeof(on));
    };
    emftest::RunResult r = emftest::convert(small_file(), late);
    UTSetGlobalOption(EMF_OPTION_EXTENDED, nullptr, 0);
    EXPECT_EQ(extended_calls(r), 0u);

    RunOptions kept = emftest::extended(emftest::break_every(1));
    kept.between_reads = [](emfhost::HostSession& s) { s.set_data(s.get_data()); };
    r = emftest::convert(small_file(), kept);
    // header, SETTEXTALIGN, POLYLINE16, SAVEDC, EOF: a mark each, in file order.
    std::vector<uint32_t> types;
    for (const auto& c : emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_RECORD)) types.push_back(c.word(0));
    EXPECT_EQ(types, (std::vector<uint32_t>{EMR_HEADER, EMR_SETTEXTALIGN, EMR_POLYLINE16, EMR_SAVEDC, EMR_EOF}));
    EXPECT_GT(r.read_statuses.size(), 1u) << "the reads stopped after records";
}

// Each mark names its record's type, position and size, and comes before the record's calls.
TEST(RecordMarks, BeforeTheCallsOfTheirRecord) {
    EmfBuilder b;
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(1).pt16(5, 6);
    size_t line_at = b.record_start();
    b.record(EMR_MOVETOEX).pt32(7, 8);
    size_t move_at = b.record_start();
    // A record of an unknown type is marked too.
    b.record(200).u32(1);
    size_t odd_at = b.record_start();
    auto lines = xtest::extended_lines(b.bytes(), {}, true);
    std::vector<std::string> want = {"38 8101 1 0 108", "39 800A 0 0 999 999 0 0 10000 10000 1000 1000 100 100 0 0 108 65536",
                                     "38 8101 87 " + std::to_string(line_at) + " 32",
                                     "38 8101 27 " + std::to_string(move_at) + " 16",
                                     "38 8101 200 " + std::to_string(odd_at) + " 12",
                                     "38 8101 14 " + std::to_string(odd_at + 12) + " 20"};
    EXPECT_EQ(lines, want);
    // The polyline's calls follow its mark: mark, 0x307, 0x313, 0x308, then the next mark.
    emftest::RunResult r = emftest::convert(b.bytes(), emftest::extended());
    auto all = emftest::trace_lines(r);
    auto at = std::find(all.begin(), all.end(), want[2]);
    ASSERT_NE(at, all.end());
    ASSERT_GE(all.end() - at, 5);
    EXPECT_EQ(at[1], "38 0307 1 1");
    EXPECT_EQ(at[3], "38 0308");
    EXPECT_EQ(at[4], want[3]);
}

}  // namespace

namespace {

// A host that reads the last announced image's stream during every extended call moves
// the document's input; the record's calls, default and extended, still read where they
// should.
class StreamReader : public emfhost::CallSink {
public:
    emfhost::HostSession* session = nullptr;
    void on_call(const emfhost::Call& c) override {
        if (c.routine == EMF_RTN_TAGGED && c.args.size() == 4 && c.args[0] == 193) {
            base_ = c.args[2];
            pos_ = c.args[3];
            announced_ = true;
        } else if (announced_ && session && emftest::is_extended_call(c)) {
            const emfhost::ModuleApi& api = session->api;
            void* stream = nullptr;
            if (api.DoSpecial(session->input, base_, &stream, pos_, 0, 0, session->proc) != 0 || !stream) return;
            uint8_t buf[64];
            uint32_t got = 0;
            do api.SpecialRead(stream, buf, sizeof(buf), &got);
            while (got != 0);
            api.SpecialClose(stream);
            ++reads;
        }
    }
    int reads = 0;

private:
    uint32_t base_ = 0, pos_ = 0;
    bool announced_ = false;
};

TEST(ExtendedCalls, AHostReadingAStreamInThemLeavesTheCalls) {
    EmfBuilder b;
    // A 1 by 1 24-bit bitmap placed by EMR_STRETCHDIBITS: header, bitmap info at 80, bits at 120.
    b.record(EMR_STRETCHDIBITS).rect(0, 0, 9, 9).i32(0).i32(0).i32(0).i32(0).i32(1).i32(1);
    b.u32(80).u32(40).u32(120).u32(4).u32(0).u32(0x00CC0020).i32(10).i32(10);
    b.u32(40).i32(1).i32(1).u16(1).u16(24).u32(0).u32(4).i32(0).i32(0).u32(0).u32(0).u32(0x00112233);
    for (int i = 0; i < 3; ++i) {
        b.record(EMR_EXTTEXTOUTW).rect(0, 0, 9, 9).u32(1).f32(1).f32(1);
        b.pt32(10, 20).u32(2).u32(76).u32(0).rect(0, 0, 0, 0).u32(80);
        b.utf16(u"AB").i32(7).i32(8);
        b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(2).pt16(1, 2).pt16(3, 4);
        // Records whose extended fields are read where the header ended, unless the input moved.
        b.record(EMR_CREATEPEN).u32(3).u32(0).i32(5).i32(0).u32(0x00FF00FF);
        b.record(EMR_SELECTOBJECT).u32(3);
        b.record(EMR_SETTEXTALIGN).u32(0x18);
        b.record(EMR_DELETEOBJECT).u32(3);
    }
    StreamReader reader;
    emftest::RunOptions o;
    o.sink = &reader;
    o.after_section = [&reader](emfhost::HostSession& s) { reader.session = &s; };
    // The extended calls themselves are those of a host that reads no stream.
    EXPECT_EQ(xtest::extended_lines(b.bytes(), o), xtest::extended_lines(b.bytes(), {}));
    EXPECT_GT(reader.reads, 5);
}

}  // namespace

namespace {

// Records that run past the end of the input buffer, at every offset from it, have the same
// calls, default and extended, as with a buffer that holds them, short host reads as well.
TEST(ExtendedCalls, RecordsAcrossTheBufferEnd) {
    EmfBuilder b;
    for (uint32_t i = 0; i < 48; ++i) {
        b.record(EMR_SETTEXTALIGN).u32(24 + (i & 1));
        b.record(EMR_EXTTEXTOUTW).rect(0, 0, 9, 9).u32(1).f32(1).f32(1);
        b.pt32(10, 20).u32(3).u32(76).u32(0).rect(0, 0, 0, 0).u32(84);
        b.utf16(u"ABC").u16(0).i32(7).i32(8).i32(9);
        b.record(EMR_CREATEPEN).u32(3).u32(0).i32(int32_t(i)).i32(0).u32(0x00FF00FF);
        b.record(EMR_SELECTOBJECT).u32(3);
    }
    const std::vector<uint8_t> file = b.bytes();
    const std::vector<std::string> whole = xtest::extended_lines(file, {});
    RunOptions small;
    small.option112 = 1;
    EXPECT_EQ(xtest::extended_lines(file, small), whole);
    small.file.max_read = 300;
    EXPECT_EQ(xtest::extended_lines(file, small), whole);
}

}  // namespace
