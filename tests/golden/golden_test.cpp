// The complete host call sequence of every corpus file and of every stress input stays the
// one recorded in golden_calls.txt: each call with its arguments and payload, the errors,
// the read statuses, the file information and the bytes of every image stream, under
// several ways of driving the reads (breaks, save areas copied out and in, a save area of
// an earlier or a later read, both error exits, a small buffer over short host reads).
// Each way is also driven with extended output asked for: without its extended calls the
// conversion is the recorded one.
//
// EMF_GOLDEN_WRITE=<path> writes the table anew instead of comparing; EMF_STRESS_DUMP=<dir>
// also writes the stress inputs there as files. EMF_GOLDEN_EXTRA=<dir> adds every file of
// dir, and EMF_GOLDEN_TABLE=<path> compares with another table: one build writes a table of
// such files, another compares with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stress_inputs.h"
#include "support.h"

namespace {

using emfhost::HostSession;
using emftest::RunOptions;
using emftest::RunResult;

using SaveArea = std::array<uint8_t, EMF_SAVEDATA_SIZE>;

// FNV-1a, 64 bits.
class Hash {
public:
    void bytes(const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001B3ull;
    }
    void u64(uint64_t v) { bytes(&v, sizeof(v)); }
    template <class T> void list(const std::vector<T>& v) {
        u64(v.size());
        for (const T& x : v) u64(uint64_t(x));
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};

constexpr uint32_t kTagImageAt = 193;
constexpr uint32_t kStreamCap = 1u << 22;

// Reads the image stream of each bitmap whole while the filter places it, as a host does,
// and hashes its bytes.
class ImageHasher : public emfhost::CallSink {
public:
    HostSession* session = nullptr;
    Hash hash;

    void on_call(const emfhost::Call& c) override {
        if (c.routine == EMF_RTN_TAGGED && c.args.size() == 4 && c.args[0] == kTagImageAt) {
            base_ = c.args[2];
            pos_ = c.args[3];
            announced_ = true;
        } else if (c.routine == EMF_RTN_IMAGE_PLACE && announced_ && session) {
            announced_ = false;
            bool armed = session->recorder.armed;
            session->recorder.armed = false;
            read_stream();
            session->recorder.armed = armed;
        }
    }

private:
    void read_stream() {
        const emfhost::ModuleApi& api = session->api;
        void* stream = nullptr;
        uint16_t st = api.DoSpecial(session->input, base_, &stream, pos_, 0, 0, session->proc);
        hash.u64(st);
        if (st != 0 || !stream) return;
        uint32_t total = 0;
        api.SpecialSeek(stream, 2, 0);
        api.SpecialTell(stream, &total);
        api.SpecialSeek(stream, 0, 0);
        hash.u64(total);
        std::vector<uint8_t> buf(4096);
        uint32_t read = 0;
        while (read < kStreamCap) {
            uint32_t got = 0;
            api.SpecialRead(stream, buf.data(), int32_t(buf.size()), &got);
            if (got == 0 || got > buf.size()) break;
            hash.bytes(buf.data(), got);
            read += got;
        }
        hash.u64(read);
        api.SpecialClose(stream);
    }

    uint32_t base_ = 0, pos_ = 0;
    bool announced_ = false;
};

uint64_t hash_of(const RunResult& r, const ImageHasher& images) {
    Hash h;
    h.u64(r.calls.size());
    for (const emfhost::Call& c : r.calls) {
        h.u64(uint64_t(c.routine));
        h.list(c.args);
        h.u64(c.payload.size());
        h.bytes(c.payload.data(), c.payload.size());
        h.u64(c.null_payload);
        h.u64(c.text.size());
        h.bytes(c.text.data(), c.text.size());
        h.u64(c.answer);
        h.u64(c.user_ok);
    }
    h.list(r.errors);
    h.list(r.read_statuses);
    h.list(r.read_ends);
    h.u64(r.open_status);
    h.u64(r.open_end);
    h.u64(r.section_end);
    h.u64(r.section_done);
    h.u64(r.reached_eof);
    h.u64(r.left_by_longjmp);
    h.u64(uint64_t(r.left_in));
    h.u64(r.hit_read_cap);
    h.u64(r.alloc_failed);
    h.u64(r.no_input);
    h.bytes(r.file_info.data(), r.file_info.size());
    h.u64(images.hash.value());
    return h.value();
}

// A run mode: options, and what happens between reads.
struct Mode {
    const char* name;
    std::function<void(RunOptions&, const std::vector<SaveArea>& areas)> set;
};

// Each record takes at least 8 bytes: a break after every record cannot make more reads.
uint32_t read_cap(size_t size) { return uint32_t(size / 8 + 64); }

RunResult run(const std::vector<uint8_t>& bytes, RunOptions o, uint64_t& hash) {
    ImageHasher images;
    o.sink = &images;
    auto then = o.after_section;
    o.after_section = [&images, then](HostSession& s) {
        images.session = &s;
        if (then) then(s);
    };
    RunResult r = emftest::convert(bytes, o);
    // Extended output less its extended calls is the default output, call for call.
    if (o.extended) r = emftest::without_extended(r);
    hash = hash_of(r, images);
    return r;
}

// The save areas after each read of a conversion with a break after every record.
std::vector<SaveArea> save_areas(const std::vector<uint8_t>& bytes) {
    std::vector<SaveArea> areas;
    RunOptions o;
    o.break_every = 1;
    o.read_cap = read_cap(bytes.size());
    o.between_reads = [&areas](HostSession& s) { areas.push_back(s.get_data()); };
    emftest::convert(bytes, o);
    return areas;
}

const std::vector<Mode>& modes() {
    static const std::vector<Mode> m = {
        {"plain", [](RunOptions&, const auto&) {}},
        {"breaks", [](RunOptions& o, const auto&) { o.break_every = 1; }},
        {"breaks_every_7_host64", [](RunOptions& o, const auto&) {
             o.break_every = 7;
             o.host64 = true;
         }},
        {"save_area_out_and_in", [](RunOptions& o, const auto&) {
             o.break_every = 1;
             o.between_reads = [](HostSession& s) { s.set_data(s.get_data()); };
         }},
        // Half-way, the save area of the first read comes back: the filter reads the
        // stretch between again.
        {"rewind", [](RunOptions& o, const std::vector<SaveArea>& areas) {
             o.break_every = 1;
             size_t half = areas.size() / 2;
             if (areas.empty()) return;
             SaveArea first = areas.front();
             o.between_reads = [half, first, done = false](HostSession& s) mutable {
                 if (!done && s.reads_done == half + 1) {
                     done = true;
                     s.set_data(first);
                 }
             };
         }},
        // After the first read, the save area of a read two thirds on: the records
        // between are never read.
        {"skip", [](RunOptions& o, const std::vector<SaveArea>& areas) {
             o.break_every = 1;
             if (areas.size() < 3) return;
             SaveArea later = areas[areas.size() * 2 / 3];
             o.between_reads = [later](HostSession& s) {
                 if (s.reads_done == 1) s.set_data(later);
             };
         }},
        {"leaving", [](RunOptions& o, const auto&) { o.leaving_exit = true; }},
        {"leaving_breaks", [](RunOptions& o, const auto&) {
             o.leaving_exit = true;
             o.break_every = 1;
         }},
        {"small_buffer_short_reads", [](RunOptions& o, const auto&) {
             o.option112 = 1;
             o.file.max_read = 700;
             o.break_every = 3;
         }},
    };
    return m;
}

std::string table_path() {
    if (const char* t = std::getenv("EMF_GOLDEN_TABLE")) return t;
    return (std::filesystem::path(__FILE__).parent_path() / "golden_calls.txt").string();
}

// name mode -> hash, from the committed table.
std::map<std::string, uint64_t> load_table() {
    std::map<std::string, uint64_t> t;
    std::ifstream in(table_path());
    std::string name, mode, hex;
    while (in >> name >> mode >> hex) t[name + " " + mode] = std::stoull(hex, nullptr, 16);
    return t;
}

struct Entry {
    std::string name;
    const std::vector<uint8_t>* bytes;
};

class Golden : public ::testing::Test {
protected:
    // Converts each input in every mode; compares with the table or collects the lines.
    void check(const std::vector<Entry>& entries) {
        static const std::map<std::string, uint64_t> table = load_table();
        const char* write = std::getenv("EMF_GOLDEN_WRITE");
        for (const Entry& e : entries) {
            std::vector<SaveArea> areas = save_areas(*e.bytes);
            for (const Mode& m : modes()) {
                RunOptions o;
                o.read_cap = read_cap(e.bytes->size());
                m.set(o, areas);
                uint64_t h = 0;
                run(*e.bytes, o, h);
                std::string key = e.name + " " + m.name;
                if (write) {
                    char line[64];
                    std::snprintf(line, sizeof(line), " %016llx\n", static_cast<unsigned long long>(h));
                    std::ofstream(write, std::ios::app) << key << line;
                    continue;
                }
                auto it = table.find(key);
                if (it == table.end()) {
                    ADD_FAILURE() << key << ": not in " << table_path();
                    continue;
                }
                EXPECT_EQ(it->second, h) << key << ": the host calls differ from the recorded ones";
                // The same mode with extended output asked for, its extended calls removed.
                RunOptions x = emftest::extended();
                x.read_cap = o.read_cap;
                m.set(x, areas);
                uint64_t hx = 0;
                run(*e.bytes, x, hx);
                EXPECT_EQ(it->second, hx) << key << " extended: without its extended calls, the extended output "
                                          << "differs from the recorded default calls";
            }
        }
    }
};

TEST_F(Golden, StressInputs) {
    static const std::vector<emfstress::Input> inputs = [] {
        std::vector<emfstress::Input> v = emfstress::stress_inputs(emfstress::test_scale());
        for (auto& e : emfstress::edge_inputs()) v.push_back(std::move(e));
        return v;
    }();
    std::vector<Entry> entries;
    const char* dump = std::getenv("EMF_STRESS_DUMP");
    for (const auto& in : inputs) {
        entries.push_back({"stress/" + in.name, &in.bytes});
        if (dump) std::ofstream(std::string(dump) + "/" + in.name + ".emf", std::ios::binary)
                      .write(reinterpret_cast<const char*>(in.bytes.data()), std::streamsize(in.bytes.size()));
    }
    check(entries);
}


class GoldenCorpus : public Golden, public ::testing::WithParamInterface<std::string> {};

TEST_P(GoldenCorpus, Files) {
    if (emftest::corpus_dir().empty()) GTEST_SKIP() << "../shared/corpus is absent: the corpus calls are not compared";
    std::vector<std::string> files = emftest::corpus_files(GetParam());
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(emfhost::read_file(f, bytes)) << f;
        check({{GetParam() + "/" + std::filesystem::path(f).filename().string(), &bytes}});
    }
}

TEST_F(Golden, ExtraFiles) {
    const char* dir = std::getenv("EMF_GOLDEN_EXTRA");
    if (!dir) GTEST_SKIP() << "EMF_GOLDEN_EXTRA is not set";
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& f : paths) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(emfhost::read_file(f.string(), bytes)) << f;
        check({{"extra/" + f.filename().string(), &bytes}});
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenCorpus, ::testing::Values("real", "corrupted"));

}  // namespace
