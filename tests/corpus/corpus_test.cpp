// Every file of the shared corpus converts to a clean end under both error exits:
// real files reach EMR_EOF, damaged ones end with their errors reported, no conversion
// runs on beyond a number of records in proportion to the file's size, and nothing leaks
// (convert() checks the heap, the user pair and the null payloads of every call).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "support.h"

namespace {

using emftest::convert;
using emftest::Exit;

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each record moves the input on by at least 8 bytes, so a conversion with a break after
// every record makes at most one read per 8 bytes, plus the reads around the ends.
uint32_t read_bound(size_t size) { return uint32_t(size / 8 + 16); }

// The calls a file of this size may cause: a handful per 8-byte step, and the preamble.
size_t call_bound(size_t size) { return 4 * size + 2000; }

std::string test_name(const std::string& path) {
    std::string n = std::filesystem::path(path).stem().string();
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

void check_bounded(const emftest::RunResult& r, size_t size) {
    EXPECT_FALSE(r.hit_read_cap) << "the conversion did not end within " << read_bound(size) << " reads";
    EXPECT_LE(r.calls.size(), call_bound(size)) << "more host calls than the file's size can explain";
}

// Converts with a break after every record and no more reads than the bound allows.
emftest::RunResult convert_stepwise(const std::vector<uint8_t>& bytes, Exit exit) {
    emftest::RunOptions o = emftest::with_exit(exit);
    o.break_every = 1;
    o.read_cap = read_bound(bytes.size());
    emftest::RunResult r = convert(bytes, o);
    check_bounded(r, bytes.size());
    return r;
}

// The canonical form of a call, for comparing two conversions.
std::string key_of(const emftest::Call& c) {
    std::string k = emftest::brief(c);
    k += c.null_payload ? " null" : "";
    k += " " + c.text;
    return k;
}

std::vector<std::string> without_breaks(const emftest::RunResult& r) {
    std::vector<std::string> out;
    for (const emftest::Call& c : r.calls)
        if (c.routine != EMF_RTN_BREAK) out.push_back(key_of(c));
    return out;
}

class RealFile : public ::testing::TestWithParam<std::tuple<std::string, Exit>> {};
class DamagedFile : public ::testing::TestWithParam<std::tuple<std::string, Exit>> {};
class Resumption : public ::testing::TestWithParam<std::string> {};

TEST(Corpus, IsPresent) {
    if (emftest::corpus_dir().empty()) GTEST_SKIP() << "../shared/corpus is absent: the corpus checks do not run";
    EXPECT_FALSE(emftest::corpus_files("real").empty());
    EXPECT_FALSE(emftest::corpus_files("corrupted").empty());
}

TEST_P(RealFile, ReachesEofWithinBound) {
    const auto& [path, exit] = GetParam();
    emftest::RunResult r = convert_stepwise(read_all(path), exit);
    EXPECT_EQ(r.open_status, EMF_STATUS_OK);
    if (exit == Exit::Returning || r.errors.empty()) {
        EXPECT_TRUE(r.reached_eof) << "EMR_EOF was not reached; " << r.errors.size() << " errors reported";
    } else {
        EXPECT_TRUE(r.left_by_longjmp) << "errors were reported but the leaving exit did not leave";
    }
}

TEST_P(DamagedFile, EndsCleanlyWithinBound) {
    const auto& [path, exit] = GetParam();
    std::vector<uint8_t> bytes = read_all(path);
    emftest::RunResult r = convert_stepwise(bytes, exit);
    if (exit == Exit::Leaving && !r.errors.empty()) {
        EXPECT_EQ(r.errors.size(), 1u) << "the leaving exit must end the conversion at the first error";
    }
    // Without breaks the same file ends the same way.
    emftest::RunOptions plain = emftest::with_exit(exit);
    plain.read_cap = 4;
    emftest::RunResult q = convert(bytes, plain);
    EXPECT_FALSE(q.hit_read_cap) << "without breaks one read should reach the end";
    EXPECT_EQ(q.errors, r.errors);
}

// A break after every record, resumed from the module's own save area, gives the calls of
// a conversion without breaks.
TEST_P(Resumption, BreaksDoNotChangeTheCalls) {
    std::vector<uint8_t> bytes = read_all(GetParam());
    emftest::RunOptions broken;
    broken.break_every = 1;
    broken.read_cap = read_bound(bytes.size());
    emftest::RunResult a = convert(bytes, {});
    emftest::RunResult b = convert(bytes, broken);
    ASSERT_TRUE(a.reached_eof);
    EXPECT_GT(b.read_statuses.size(), 1u);
    std::vector<std::string> x = without_breaks(a), y = without_breaks(b);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], y[i]) << "first difference at call " << i;
}

std::vector<std::string> spread(std::vector<std::string> files, size_t n) {
    if (files.size() <= n) return files;
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(files[i * (files.size() - 1) / (n - 1)]);
    return out;
}

auto file_exit_name = [](const auto& info) {
    return test_name(std::get<0>(info.param)) + "_" + emftest::exit_name(std::get<1>(info.param));
};

INSTANTIATE_TEST_SUITE_P(Corpus, RealFile,
                         ::testing::Combine(::testing::ValuesIn(emftest::corpus_files("real")), emftest::both_exits()),
                         file_exit_name);
INSTANTIATE_TEST_SUITE_P(Corpus, DamagedFile,
                         ::testing::Combine(::testing::ValuesIn(emftest::corpus_files("corrupted")),
                                            emftest::both_exits()),
                         file_exit_name);
INSTANTIATE_TEST_SUITE_P(Corpus, Resumption, ::testing::ValuesIn(spread(emftest::corpus_files("real"), 6)),
                         [](const auto& info) { return test_name(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealFile);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DamagedFile);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Resumption);

}  // namespace
