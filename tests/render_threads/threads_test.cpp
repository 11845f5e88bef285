// Conversions at once give the pictures one conversion alone gives: the C entry point on 16
// threads and the tool's batch with -j 16 against -j 1, over every corpus file, repeated.
// CI runs this executable under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emfrender.h"
#include "host_file.h"
#include "program_run.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 16;

// Rounds of the whole corpus on the threads: EMFRENDER_THREAD_ROUNDS, else 3.
int rounds() {
    const char* v = std::getenv("EMFRENDER_THREAD_ROUNDS");
    int n = v ? std::atoi(v) : 3;
    // Zero, a negative number or text that is no number (atoi gives 0) still runs one round, so
    // the test cannot pass without converting anything.
    return n > 0 ? n : 1;
}

// Damaged files are included so that failing conversions are compared too, by their status.
std::vector<std::string> corpus_files() {
    std::vector<std::string> all = emftest::corpus_files("real");
    std::vector<std::string> bad = emftest::corpus_files("corrupted");
    all.insert(all.end(), bad.begin(), bad.end());
    return all;
}

struct Result {
    int status = -1;
    std::string png;
};

Result convert_png(const std::vector<uint8_t>& emf) {
    uint8_t* out = nullptr;
    size_t n = 0;
    Result r;
    r.status = emfrender_convert(emf.data(), emf.size(), EMFRENDER_PNG, nullptr, &out, &n, nullptr);
    // The bytes are copied before the buffer is freed. Without output the string stays empty and
    // the status alone tells the results apart.
    if (out) r.png.assign(reinterpret_cast<const char*>(out), n);
    emfrender_free(out);
    return r;
}

TEST(Threads, CEntryPointOnSixteenThreadsGivesTheSamePngsAsOne) {
    std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "the shared corpus is not at ../shared/corpus beside the project";
    std::vector<std::vector<uint8_t>> inputs(files.size());
    // The reference results, made one after another before any thread starts.
    std::vector<Result> alone(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(emfhost::read_file(files[i], inputs[i])) << files[i];
        alone[i] = convert_png(inputs[i]);
    }
    const int n_rounds = rounds();
    const size_t total = files.size() * size_t(n_rounds);
    // Sized in full beforehand: each thread writes only to the element whose number it drew, so no
    // lock is needed and nothing is moved while others write.
    std::vector<Result> together(total);
    // Hands out each conversion number once. With 10 files, number 23 is the fourth file (23 % 10
    // = 3) in the third round.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&] {
            // Each thread starts at its own place so that the same file is drawn on several at once.
            for (size_t k; (k = next.fetch_add(1)) < total;) together[k] = convert_png(inputs[k % files.size()]);
        });
    // After the joins all results are visible to this thread and can be read without
    // synchronisation.
    for (std::thread& t : pool) t.join();
    size_t wrong = 0;
    for (size_t k = 0; k < total; ++k) {
        const Result& a = alone[k % files.size()];
        const Result& b = together[k];
        if (a.status != b.status || a.png != b.png) {
            ++wrong;
            ADD_FAILURE() << files[k % files.size()] << ": status " << b.status << " on threads, " << a.status
                          << " alone; " << b.png.size() << " bytes against " << a.png.size();
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << total << " conversions";
    // Called only once no conversion is running any more.
    emfrender_release();
}

#ifdef EMFILTER_TOOL_PATH
TEST(Threads, ToolBatchWithSixteenJobsWritesTheSamePngsAsWithOne) {
    std::string dir = std::string(EMF_CORPUS_DIR) + "/real";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "the shared corpus is not at ../shared/corpus beside the project";
    // The process id keeps test runs that happen at the same time out of each other's directory.
    fs::path work = fs::temp_directory_path() / ("emfilter_threads_" + std::to_string(::getpid()));
    fs::remove_all(work);
    auto batch = [&](const std::string& name, const char* jobs) {
        emftest::ToolRun r = emftest::run_program(EMFILTER_TOOL_PATH,
                                                  {"png", dir, "-o", (work / name).string(), "-j", jobs,
                                                   "--module", EMFILTER_MODULE_FILE});
        // A status of 1 is accepted, so the comparison of the pictures goes ahead in that case
        // too.
        EXPECT_LE(r.status, 1) << r.err;
    };
    batch("one", "1");
    size_t compared = 0, wrong = 0;
    for (int round = 0; round < 2; ++round) {
        std::string name = "sixteen" + std::to_string(round);
        batch(name, "16");
        // Walks the pictures of the single-job batch, so one that only the other batch wrote is
        // not noticed.
        for (const auto& e : fs::directory_iterator(work / "one")) {
            std::string a = emftest::slurp(e.path().string());
            std::string b = emftest::slurp((work / name / e.path().filename()).string());
            ++compared;
            // An empty reference counts as wrong; otherwise two empty results would pass as equal.
            if (a.empty() || a != b) {
                ++wrong;
                ADD_FAILURE() << e.path().filename() << " differs with -j 16 (round " << round << ")";
            }
        }
    }
    // Guards against a batch that wrote nothing, where the loop above would find no difference.
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(wrong, 0u) << "of " << compared << " pictures";
    fs::remove_all(work);
}
#endif

}  // namespace
