/*
 * Runs an in-memory file through the module on the recording host and turns the recorded calls
 * into forms that tests can compare. convert() does the run and applies the checks common to all
 * files; trace_lines() then prints the calls after the preamble through brief(). The section_end
 * of a RunResult is an index into its calls, so whatever removes calls must also move it, as
 * without_extended() does.
 */
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/heap.h"
#include "static_module.h"

namespace emftest {

const emfhost::ModuleApi& module() { return emfhost::static_module(); }

namespace {

// What every conversion must keep to, whatever the file: the user pair on every call, a
// null payload exactly for size 0, and no heap block left behind.
void check_conversion(const RunResult& r, int64_t leaked) {
    EXPECT_EQ(r.foreign_user_pairs, 0u) << "host routine calls with a foreign user pair";
    for (size_t i = 0; i < r.calls.size(); ++i) {
        const Call& c = r.calls[i];
        if (c.routine != EMF_RTN_ITEM && c.routine != EMF_RTN_ATTR) continue;
        // The second argument of these two routines is the payload size. The comparison below
        // works both ways: a null payload with a size fails, and so does a non-null one with size
        // 0.
        bool empty = c.args.size() > 1 && c.args[1] == 0;
        EXPECT_EQ(c.null_payload, empty) << "call " << i << " (" << brief(c) << "): payload "
                                         << (c.null_payload ? "null with a size" : "not null with size 0");
    }
    EXPECT_EQ(leaked, 0) << "heap blocks of the module left after VwFreeProc";
}

}  // namespace

RunResult convert(const std::vector<uint8_t>& file, const RunOptions& opts) {
    MemoryFile f(file);
    // Only the difference across the run is checked, so blocks that were outstanding before it do
    // not count as leaks.
    int64_t before = heap_outstanding();
    RunResult r = emfhost::run_document(module(), f, opts);
    check_conversion(r, heap_outstanding() - before);
    return r;
}

std::string brief(const Call& c) {
    std::string s = std::to_string(c.routine);
    if (c.routine == EMF_RTN_ITEM || c.routine == EMF_RTN_ATTR) {
        char code[8];
        std::snprintf(code, sizeof(code), " %04X", c.args.empty() ? 0u : c.args[0] & 0xFFFFu);
        s += code;
        // Rounds up so that a partial last word is printed too: 6 payload bytes give (6 + 3) / 4 =
        // 2 words.
        size_t words = (c.payload.size() + 3) / 4;
        for (size_t i = 0; i < words; ++i) s += " " + std::to_string(int32_t(c.word(i)));
        return s;
    }
    for (uint32_t a : c.args) s += " " + std::to_string(a);
    if (c.routine == EMF_RTN_FONT_FACE) s += " " + c.text;
    return s;
}

std::vector<std::string> trace_lines(const RunResult& r) {
    std::vector<std::string> out;
    for (size_t i = r.section_end; i < r.calls.size(); ++i)
        if (r.calls[i].routine != EMF_RTN_BREAK) out.push_back(brief(r.calls[i]));
    return out;
}

std::vector<std::string> trace_of(const std::vector<uint8_t>& file, const RunOptions& opts) {
    return trace_lines(convert(file, opts));
}

std::vector<Call> preamble_calls(const RunResult& r) {
    return std::vector<Call>(r.calls.begin(), r.calls.begin() + std::ptrdiff_t(r.section_end));
}

std::vector<Call> section_calls(const RunResult& r) {
    return std::vector<Call>(r.calls.begin() + std::ptrdiff_t(r.section_end), r.calls.end());
}

// Code 0 means no filter, so calls whose code is 0 cannot be picked out on their own.
std::vector<Call> calls_of(const RunResult& r, int routine, uint16_t code) {
    std::vector<Call> out;
    for (const Call& c : r.calls)
        if (c.routine == routine && (code == 0 || c.code() == code)) out.push_back(c);
    return out;
}

bool is_extended_call(const Call& c) {
    return (c.routine == EMF_RTN_ITEM || c.routine == EMF_RTN_ATTR) && (c.code() & EMF_X_CODE_BIT) != 0;
}

RunResult without_extended(const RunResult& r) {
    // Copies the whole result first, so the fields that do not depend on the call list carry over
    // unchanged.
    RunResult out = r;
    out.calls.clear();
    // kept[i]: the calls kept among the first i.
    std::vector<size_t> kept(r.calls.size() + 1, 0);
    for (size_t i = 0; i < r.calls.size(); ++i) {
        // With calls kept, extended, kept, the table becomes 0, 1, 1, 2, so an end position of 2
        // turns into 1.
        kept[i + 1] = kept[i];
        if (is_extended_call(r.calls[i])) continue;
        out.calls.push_back(r.calls[i]);
        ++kept[i + 1];
    }
    // A position beyond the recorded calls maps to the total number kept, instead of reading past
    // the table.
    auto recount = [&kept](size_t n) { return n < kept.size() ? kept[n] : kept.back(); };
    out.open_end = recount(r.open_end);
    out.section_end = recount(r.section_end);
    for (size_t& e : out.read_ends) e = recount(e);
    out.call_count = out.calls.size();
    return out;
}

RunOptions extended(RunOptions opts) {
    opts.extended = true;
    return opts;
}

RunOptions with_exit(Exit e, RunOptions opts) {
    opts.leaving_exit = e == Exit::Leaving;
    return opts;
}

RunOptions break_every(uint32_t n, RunOptions opts) {
    opts.break_every = n;
    return opts;
}

std::string exit_name(Exit e) { return e == Exit::Leaving ? "leaving" : "returning"; }

int64_t heap_outstanding() { return emf::heap_test::outstanding(); }
void heap_fail_nth(uint64_t n) { emf::heap_test::fail_nth(n); }

std::string corpus_dir() {
#ifdef EMF_CORPUS_DIR
    // With an error code the check reports failure as false rather than throwing, so an absent
    // folder leads to "".
    std::error_code ec;
    if (std::filesystem::is_directory(EMF_CORPUS_DIR, ec)) return EMF_CORPUS_DIR;
#endif
    return "";
}

std::vector<std::string> corpus_files(const std::string& sub) {
    std::vector<std::string> out;
    std::string dir = corpus_dir();
    if (dir.empty()) return out;
    std::error_code ec;
    // A subfolder that cannot be opened yields an end iterator, and the list stays empty.
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + sub, ec))
        if (e.is_regular_file() && e.path().extension() == ".emf") out.push_back(e.path().string());
    // Directory iteration has no specified order; sorting gives the tests the same sequence on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace emftest
