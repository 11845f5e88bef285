// Whole files of the shared corpus: real files reach EMR_EOF, every file ends within a
// bound of reads proportional to its size, under both error exits, with nothing leaked.
#include "support.h"

namespace emftest {
namespace {

std::vector<uint8_t> load(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(emfhost::read_file(path, bytes)) << path;
    return bytes;
}

// Every record moves the input on by at least 8 bytes, so a host that stops after every
// record with output needs at most one read per 8 bytes, and a few more.
uint32_t read_bound(size_t bytes) { return uint32_t(bytes / 8 + 4); }

class Corpus : public ::testing::TestWithParam<Exit> {};

TEST_P(Corpus, RealFilesReachEofTheSameWayWithAndWithoutBreaks) {
    std::vector<std::string> files = corpus_files("real");
    if (files.empty()) GTEST_SKIP() << "no corpus at " << EMF_CORPUS_DIR;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> f = load(path);
        RunOptions opts = with_exit(GetParam());
        opts.read_cap = read_bound(f.size());
        RunResult whole = convert(f, opts);
        EXPECT_EQ(whole.open_status, 0);
        if (GetParam() == Exit::Returning || whole.errors.empty()) {
            EXPECT_TRUE(whole.reached_eof);
            EXPECT_FALSE(whole.hit_read_cap);
        }
        RunResult broken = convert(f, break_every(1, opts));
        EXPECT_FALSE(broken.hit_read_cap);
        EXPECT_EQ(trace_lines(broken), trace_lines(whole)) << "a break after every record changes the output";
    }
}

TEST_P(Corpus, CorruptedFilesEndCleanly) {
    std::vector<std::string> files = corpus_files("corrupted");
    if (files.empty()) GTEST_SKIP() << "no corpus at " << EMF_CORPUS_DIR;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> f = load(path);
        for (uint32_t every : {0u, 1u}) {
            RunOptions opts = break_every(every, with_exit(GetParam()));
            opts.read_cap = read_bound(f.size());
            RunResult r = convert(f, opts);
            EXPECT_FALSE(r.hit_read_cap) << "break every " << every;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, both_exits(), [](const auto& i) { return exit_name(i.param); });

}  // namespace
}  // namespace emftest
