// Documents are independent: the module keeps nothing outside each document's record, so
// interleaved and concurrent conversions give what each gives alone.
#include <thread>

#include "support.h"

namespace emftest {
namespace {

// Builds a file whose colours and modes depend on the seed, so output that strays from one
// document into another shows up in the traces. Each test first converts its files alone, then
// together, either by turns on one thread or at once on several, and expects the same calls.
std::vector<uint8_t> sample(uint32_t seed) {
    EmfBuilder b;
    for (uint32_t i = 0; i < 200; ++i) {
        b.record(EMR_SETBKMODE).u32(seed + i);
        if (i % 7 == 0) b.record(EMR_SETBKCOLOR).u32(seed * 977 + i);
        // The data length runs through 0, 4, 8, 12 and 16 bytes, so comments without data occur
        // too, as at i = 0 and i = 55.
        if (i % 11 == 0) b.record(EMR_GDICOMMENT).zeros(4 * (i % 5));
    }
    return b.bytes();
}

std::vector<std::string> calls_after_preamble(const std::vector<Call>& calls, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < calls.size(); ++i) out.push_back(brief(calls[i]));
    return out;
}

TEST(Documents, InterleavedReadsOnOneThread) {
    std::vector<uint8_t> fa = sample(1), fb = sample(5000);
    RunResult alone_a = convert(fa, break_every(3));
    RunResult alone_b = convert(fb, break_every(5));
    MemoryFile a(fa), b(fb);
    HostSession sa(module(), a, break_every(3));
    HostSession sb(module(), b, break_every(5));
    ASSERT_EQ(sa.open(), 0);
    ASSERT_EQ(sb.open(), 0);
    ASSERT_EQ(sa.section(), 0);
    ASSERT_EQ(sb.section(), 0);
    // Taken between section() and the first read, to match section_end of the runs made alone;
    // only calls from the reads are compared.
    size_t pa = sa.recorder.calls.size(), pb = sb.recorder.calls.size();
    bool done_a = false, done_b = false;
    // The cap ends the loop if a document never finishes; the checks on eof_answered_stop then
    // fail. A read that gives no status also counts as done, since an empty optional differs from
    // 0.
    for (int i = 0; i < 10000 && !(done_a && done_b); ++i) {
        if (!done_a) done_a = sa.read() != 0 || sa.recorder.eof_answered_stop;
        if (!done_b) done_b = sb.read() != 0 || sb.recorder.eof_answered_stop;
    }
    EXPECT_TRUE(sa.recorder.eof_answered_stop);
    EXPECT_TRUE(sb.recorder.eof_answered_stop);
    EXPECT_EQ(calls_after_preamble(sa.recorder.calls, pa),
              calls_after_preamble(alone_a.calls, alone_a.section_end));
    EXPECT_EQ(calls_after_preamble(sb.recorder.calls, pb),
              calls_after_preamble(alone_b.calls, alone_b.section_end));
}

TEST(Documents, ConcurrentConversionsOnSeveralThreads) {
    constexpr int kThreads = 4;
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::vector<std::string>> alone;
    for (int t = 0; t < kThreads; ++t) {
        files.push_back(sample(uint32_t(t * 1000)));
        alone.push_back(trace_of(files.back(), break_every(uint32_t(t + 1))));
    }
    // run_document, not convert(): the heap's outstanding count is process-wide.
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                MemoryFile f(files[size_t(t)]);
                RunResult r = emfhost::run_document(module(), f, break_every(uint32_t(t + 1)));
                std::vector<std::string> lines = trace_lines(r);
                // Round 0 stores its trace and later rounds only a different one. A trace that
                // differs from the one made alone ends the thread and stays in got, where the
                // check after the joins reports it.
                if (round == 0 || lines != got[size_t(t)]) got[size_t(t)] = lines;
                if (lines != alone[size_t(t)]) return;
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[size_t(t)], alone[size_t(t)]) << "thread " << t;
}

}  // namespace
}  // namespace emftest
