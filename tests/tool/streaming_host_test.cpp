// The pieces a streaming host is made of: a recorder that keeps no calls, host files that
// read through a file on disk or a cut of another host file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host_file.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;

// Counts what a sink is told and keeps the brief form of each call.
struct Collect : emfhost::CallSink {
    std::vector<std::string> briefs;
    void on_call(const emfhost::Call& c) override { briefs.push_back(emftest::brief(c)); }
};

std::vector<uint8_t> polyline_with_a_bad_record() {
    EmfBuilder b;
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(3).pt16(1, 2).pt16(3, 4).pt16(5, 6);
    b.record(EMR_POLYLINE16).rect(0, 0, 9, 9).u32(70000).pt16(1, 2);
    b.record(EMR_LINETO).pt32(7, 8);
    return b.bytes();
}

// A run that keeps nothing tells the sink the same calls and counts the same totals.
TEST(StreamingHost, RecorderWithoutKeepingTellsAndCountsTheSame) {
    std::vector<uint8_t> bytes = polyline_with_a_bad_record();
    for (uint32_t every : {0u, 1u}) {
        Collect kept, streamed;
        emfhost::RunOptions o = emftest::break_every(every);
        o.sink = &kept;
        emfhost::RunResult a = emftest::convert(bytes, o);
        o.sink = &streamed;
        o.keep_calls = false;
        emfhost::RunResult b = emftest::convert(bytes, o);
        EXPECT_EQ(streamed.briefs, kept.briefs);
        EXPECT_TRUE(b.calls.empty());
        EXPECT_TRUE(b.errors.empty());
        EXPECT_EQ(b.call_count, a.calls.size());
        EXPECT_EQ(b.error_count, a.errors.size());
        EXPECT_EQ(a.error_count, a.errors.size());
        EXPECT_GE(b.error_count, 1u);
        EXPECT_EQ(b.read_ends, a.read_ends);
        EXPECT_EQ(b.section_end, a.section_end);
        EXPECT_EQ(b.reached_eof, a.reached_eof);
        EXPECT_EQ(b.foreign_user_pairs, 0u);
    }
}

std::string on_disk(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = ::testing::TempDir() + "emfilter_stream_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// A file on disk converts as the same bytes in memory, read in the pieces the module asks.
TEST(StreamingHost, DiskFileConvertsAsTheBytesInMemory) {
    std::vector<uint8_t> bytes = polyline_with_a_bad_record();
    std::string path = on_disk("disk.emf", bytes);
    emfhost::DiskFile disk(path);
    ASSERT_TRUE(disk.ok());
    EXPECT_TRUE(disk.regular());
    EXPECT_EQ(disk.length(), bytes.size());
    emfhost::RunResult from_disk = emfhost::run_document(emftest::module(), disk);
    EXPECT_EQ(emftest::trace_lines(from_disk), emftest::trace_lines(emftest::convert(bytes)));
    EXPECT_EQ(disk.error(), 0);
    std::vector<uint8_t> tail(8);
    EXPECT_EQ(disk.read_at(bytes.size() - 3, tail.data(), 8), 3u);
    EXPECT_EQ(disk.read_at(bytes.size(), tail.data(), 8), 0u);

    emfhost::DiskFile missing(path + ".missing");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error(), 0);
    emfhost::DiskFile folder(::testing::TempDir());
    EXPECT_TRUE(folder.directory());
    std::remove(path.c_str());
}

// A cut serves the first bytes of its source, then the tail, across the seam and past it.
TEST(StreamingHost, PrefixFileServesTheCutThenTheTail) {
    emfhost::MemoryFile source({1, 2, 3, 4, 5, 6, 7, 8});
    emfhost::PrefixFile cut(source, 5, {9, 10});
    EXPECT_EQ(cut.length(), 7u);
    struct Case {
        uint64_t at;
        uint32_t n;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {0, 3, {1, 2, 3}}, {3, 4, {4, 5, 9, 10}}, {5, 1, {9}}, {6, 9, {10}}, {7, 4, {}}, {0, 99, {1, 2, 3, 4, 5, 9, 10}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got(c.n);
        got.resize(cut.read_at(c.at, got.data(), c.n));
        EXPECT_EQ(got, c.want) << c.at << "+" << c.n;
    }
    emfhost::PrefixFile longer(source, 99);
    EXPECT_EQ(longer.length(), 8u);
}

}  // namespace
