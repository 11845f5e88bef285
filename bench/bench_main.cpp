// Conversion speed of the filter: every corpus file in one process and the builder-made
// stress inputs, each behind a null host (every routine the module's do-nothing routine)
// and behind the recording host. Each benchmark reports bytes/s, records/s, its time as a
// multiple of a bare walk of the record chain over the same bytes, and the module's peak
// heap; a summary after the runs puts each input's time per byte beside the corpus's.
//
// Extra flags (before the Google Benchmark ones):
//   --emf_small       the stress inputs at test scale (what ctest's smoke run uses)
//   --emf_huge=PATH   also writes a 1 GiB polyline file at PATH and streams it from disk
//   --emf_once=WHAT   no benchmark: converts or walks once, for callgrind (WHAT: corpus,
//                     corpus_extended, walk, buffer_walk, load; heavy, heavy_extended,
//                     heavy_walk, heavy_buffer_walk, heavy_load for the corpus's text- and
//                     image-heavy files)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "emf_builder.h"
#include "emfilter/emfilter.h"
#include "harness.h"
#include "host_file.h"
#include "platform/heap.h"
#include "platform/plxut.h"
#include "recorder.h"
#include "stress_inputs.h"

namespace {

using Clock = std::chrono::steady_clock;

// One input: its bytes in memory (or a path on disk), the records a walk finds in it.
struct Input {
    std::string name;
    std::vector<std::vector<uint8_t>> files;
    std::string disk_path;
    uint64_t bytes = 0;
    uint64_t records = 0;
};

uint32_t load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The floor of any EMF reader: read each record's type and size and jump to the next.
uint64_t walk(const std::vector<uint8_t>& b) {
    const uint8_t* data = b.data();
    size_t size = b.size(), pos = 0;
    uint64_t n = 0;
    while (size - pos >= 8) {
        uint32_t type = load_u32(data + pos), rec = load_u32(data + pos + 4);
        ++n;
        if (type == EMR_EOF || rec < 8 || rec > size - pos) break;
        pos += rec;
    }
    return n;
}

// The floor of a reader that, as the filter must, takes every byte of the file through a
// buffer of 2 KiB (the filter's default) filled by the host file's read operation: each
// record's type and size from the buffer (byte by byte where they cross its end), the rest
// of the record passed over in the buffer and in the buffers read after it.
uint64_t buffer_walk(HostFile* file) {
    constexpr uint32_t kBuffer = 2048;
    auto read = reinterpret_cast<HostRead>(file->ops[EMF_FILE_OP_READ]);
    reinterpret_cast<HostSeek>(file->ops[EMF_FILE_OP_SEEK])(file, 0, 0);
    uint8_t buffer[kBuffer];
    uint32_t filled = 0, at = 0;
    auto refill = [&] {
        uint32_t got = 0;
        if (read(file, buffer, kBuffer, &got) != 0) got = 0;
        filled = got < kBuffer ? got : kBuffer;
        at = 0;
        return filled != 0;
    };
    uint64_t n = 0;
    for (;;) {
        uint8_t head[8];
        if (filled - at >= 8) {
            std::memcpy(head, buffer + at, 8);
            at += 8;
        } else {
            for (uint8_t& b : head) {
                if (at == filled && !refill()) return n;
                b = buffer[at++];
            }
        }
        uint32_t type = load_u32(head), rest = load_u32(head + 4);
        ++n;
        if (type == EMR_EOF || rest < 8) return n;
        rest -= 8;
        while (rest > filled - at) {
            rest -= filled - at;
            if (!refill()) return n;
        }
        at += rest;
    }
}

uint64_t walk_all(const Input& in) {
    uint64_t n = 0;
    for (const auto& f : in.files) n += walk(f);
    return n;
}

// One conversion with every routine the module's do-nothing routine: routine 5 never asks
// for a stop, so one read runs to the end of the input.
void convert_null(emfhost::HostFileBase& file) {
    const emfhost::ModuleApi& api = emffuzz::module();
    FilterProc* p = api.AllocProc();
    InputBlock* in = nullptr;
    api.LocalUp(file.file(), &in, p);
    for (int id : emfhost::Recorder::routine_ids()) api.SetSoRtn(int16_t(id), reinterpret_cast<VwProc>(api.Dummy), p);
    uint8_t info[EMF_FILEINFO_SIZE];
    if (in && api.StreamOpen(in, 0, "bench.emf", info, p) == EMF_STATUS_OK) {
        api.StreamSection(in, p);
        for (int i = 0; i < 4 && api.StreamRead(in, p) == EMF_STATUS_OK; ++i) {
        }
    }
    api.StreamClose(in, p);
    HostFile* back = nullptr;
    if (in) api.LocalDown(in, &back);
    api.FreeProc(p);
}

// One conversion on the recording host: every call kept with its payload.
size_t convert_recording(emfhost::HostFileBase& file) {
    return emfhost::run_document(emffuzz::module(), file).calls.size();
}

enum class Host { Null, Recording };

// Seconds per pass of fn, over at least min_seconds.
template <class Fn> double seconds_per_pass(Fn fn, double min_seconds) {
    uint64_t passes = 0;
    auto t0 = Clock::now();
    double spent = 0;
    do {
        fn();
        ++passes;
        spent = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (spent < min_seconds);
    return spent / double(passes);
}

struct Figure {
    uint64_t bytes, records;
    double seconds, walk_seconds;
    uint64_t peak_heap;
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

void run(benchmark::State& state, const Input& in, Host host) {
    std::vector<std::unique_ptr<emfhost::HostFileBase>> files;
    if (!in.disk_path.empty()) {
        files.push_back(std::make_unique<emfhost::DiskFile>(in.disk_path));
    } else {
        for (const auto& f : in.files) files.push_back(std::make_unique<emfhost::MemoryFile>(f));
    }
    emf::heap_test::reset_peak();
    double spent = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (auto& f : files) {
            if (host == Host::Null) {
                convert_null(*f);
            } else {
                benchmark::DoNotOptimize(convert_recording(*f));
            }
        }
        spent += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    uint64_t peak = emf::heap_test::peak_bytes();
    double per_pass = spent / double(state.iterations());
    double walk_seconds = 0;
    if (in.disk_path.empty()) {
        walk_seconds = seconds_per_pass([&] { benchmark::DoNotOptimize(walk_all(in)); }, std::min(0.05, per_pass * 4 + 1e-3));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.bytes));
    state.SetItemsProcessed(int64_t(state.iterations() * in.records));
    state.counters["x_walk"] = walk_seconds > 0 ? per_pass / walk_seconds : 0;
    state.counters["ns_per_record"] = in.records ? per_pass * 1e9 / double(in.records) : 0;
    state.counters["peak_heap"] = double(peak);
    figures()[in.name + (host == Host::Null ? "/null" : "/recording")] = {in.bytes, in.records, per_pass, walk_seconds, peak};
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::vector<uint8_t> out;
    emfhost::read_file(p.string(), out);
    return out;
}

// Text and bitmap records: EMR_EXTTEXTOUTA/W, EMR_POLYTEXTOUTA/W, EMR_SMALLTEXTOUT and the
// bitmap records.
bool text_or_image(uint32_t type) {
    switch (type) {
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: case EMR_POLYTEXTOUTA: case EMR_POLYTEXTOUTW:
    case EMR_SMALLTEXTOUT: case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_MASKBLT: case EMR_PLGBLT:
    case EMR_SETDIBITSTODEVICE: case EMR_STRETCHDIBITS: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT:
        return true;
    default:
        return false;
    }
}

// A text- and image-heavy file: at least 1 record in 20 is a text or bitmap record (the
// corpus as a whole has 1 in 62).
bool heavy(const std::vector<uint8_t>& b) {
    size_t size = b.size(), pos = 0;
    uint64_t n = 0, heavy = 0;
    while (size - pos >= 8) {
        uint32_t type = load_u32(b.data() + pos), rec = load_u32(b.data() + pos + 4);
        ++n;
        if (text_or_image(type)) ++heavy;
        if (type == EMR_EOF || rec < 8 || rec > size - pos) break;
        pos += rec;
    }
    return heavy * 20 >= n && n > 0;
}

// Every real corpus file, sorted by name; an empty input when the corpus is absent.
Input corpus_input() {
    namespace fs = std::filesystem;
    Input in{"corpus", {}, "", 0, 0};
    std::error_code ec;
    fs::path dir = fs::path(EMF_CORPUS_DIR) / "real";
    if (!fs::is_directory(dir, ec)) return in;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".emf") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) in.files.push_back(read_bytes(p));
    for (const auto& f : in.files) in.bytes += f.size();
    in.records = walk_all(in);
    return in;
}

// Writes a file of about 1 GiB: 65,535-point polylines, 512 KiB each, then EMR_EOF.
bool write_huge(const std::string& path, Input& in) {
    using emftest::EmfBuilder;
    constexpr uint32_t kPoints = 65535;
    EmfBuilder rb = EmfBuilder::raw();
    rb.record(EMR_POLYLINE).rect(0, 0, 1000, 1000).u32(kPoints);
    for (uint32_t i = 0; i < kPoints; ++i) rb.pt32(int32_t(i % 1000), int32_t(i * 7919u % 1000u));
    std::vector<uint8_t> rec = rb.no_eof().bytes();
    std::vector<uint8_t> eof = EmfBuilder::raw().bytes();
    std::vector<uint8_t> head = EmfBuilder().no_eof().bytes();
    uint64_t count = (uint64_t(1) << 30) / rec.size();
    uint64_t total = head.size() + count * rec.size() + eof.size();
    uint32_t words[2] = {uint32_t(total), uint32_t(count + 2)};
    std::memcpy(head.data() + 48, words, 8);  // nBytes, nRecords
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    for (uint64_t i = 0; i < count; ++i) out.write(reinterpret_cast<const char*>(rec.data()), std::streamsize(rec.size()));
    out.write(reinterpret_cast<const char*>(eof.data()), std::streamsize(eof.size()));
    if (!out) return false;
    in = {"polyline_1GiB_from_disk", {}, path, total, count + 2};
    return true;
}

std::vector<std::shared_ptr<Input>>& inputs() {
    static std::vector<std::shared_ptr<Input>> v;
    return v;
}

void register_input(std::shared_ptr<Input> in) {
    inputs().push_back(in);
    for (Host h : {Host::Null, Host::Recording}) {
        std::string name = in->name + (h == Host::Null ? "/null" : "/recording");
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [in, h](benchmark::State& s) { run(s, *in, h); });
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        if (!in->disk_path.empty()) b->Iterations(1);
    }
}

void print_summary() {
    auto& f = figures();
    if (f.empty()) return;
    std::printf("\n%-34s %12s %10s %9s %9s %8s %10s %12s\n", "input/host", "bytes", "records", "ns/rec", "ns/byte",
                "x walk", "x corpus", "peak heap");
    for (const auto& [name, g] : f) {
        std::string host = name.substr(name.rfind('/'));
        auto c = f.find("corpus" + host);
        double per_byte = g.seconds * 1e9 / double(g.bytes ? g.bytes : 1);
        double corpus_per_byte = c == f.end() ? 0 : c->second.seconds * 1e9 / double(c->second.bytes ? c->second.bytes : 1);
        std::printf("%-34s %12llu %10llu %9.1f %9.3f %8.2f %10.2f %12llu\n", name.c_str(),
                    static_cast<unsigned long long>(g.bytes), static_cast<unsigned long long>(g.records),
                    g.records ? g.seconds * 1e9 / double(g.records) : 0.0, per_byte,
                    g.walk_seconds > 0 ? g.seconds / g.walk_seconds : 0.0,
                    corpus_per_byte > 0 ? per_byte / corpus_per_byte : 0.0, static_cast<unsigned long long>(g.peak_heap));
    }
}

// The single conversions the callgrind script measures; the difference between "corpus"
// (or "walk") and "load" is the cost of the conversion (or walk) alone.
int run_once(const std::string& what) {
    Input c = corpus_input();
    // The heavy modes choose their files first; heavy_load is what they do besides.
    bool only_heavy = what.rfind("heavy", 0) == 0;
    std::string mode = only_heavy ? "corpus" + what.substr(5) : what;
    std::vector<std::unique_ptr<emfhost::MemoryFile>> files;
    uint64_t bytes = 0, records = 0;
    for (const auto& f : c.files) {
        if (only_heavy && !heavy(f)) continue;
        files.push_back(std::make_unique<emfhost::MemoryFile>(f));
        bytes += f.size();
        records += walk(f);
    }
    if (mode == "corpus") {
        for (auto& f : files) convert_null(*f);
    } else if (mode == "corpus_extended") {
        // The same with extended output asked for at each open.
        uint32_t on = EMF_EXTENDED_REQUEST;
        UTSetGlobalOption(EMF_OPTION_EXTENDED, &on, sizeof(on));
        for (auto& f : files) convert_null(*f);
        UTSetGlobalOption(EMF_OPTION_EXTENDED, nullptr, 0);
    } else if (mode == "corpus_walk" || mode == "walk") {
        uint64_t n = 0;
        for (auto& f : files) n += walk(f->bytes());
        benchmark::DoNotOptimize(n);
    } else if (mode == "corpus_buffer_walk" || mode == "buffer_walk") {
        uint64_t n = 0;
        for (auto& f : files) n += buffer_walk(f->file());
        if (n != records) {
            std::fprintf(stderr, "--emf_once: the buffer walk found %llu records, the walk %llu\n",
                         static_cast<unsigned long long>(n), static_cast<unsigned long long>(records));
            return 1;
        }
    } else if (mode != "load" && mode != "corpus_load") {
        std::fprintf(stderr, "--emf_once: corpus, corpus_extended, walk, buffer_walk or load, or heavy, "
                             "heavy_extended, heavy_walk, heavy_buffer_walk or heavy_load\n");
        return 2;
    }
    std::printf("files %zu bytes %llu records %llu\n", files.size(), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(records));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    std::string huge;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--emf_small") {
            small = true;
        } else if (a.rfind("--emf_huge=", 0) == 0) {
            huge = a.substr(11);
        } else if (a.rfind("--emf_once=", 0) == 0) {
            return run_once(a.substr(11));
        } else {
            rest.push_back(argv[i]);
        }
    }
    auto corpus = std::make_shared<Input>(corpus_input());
    if (!corpus->files.empty()) register_input(corpus);
    for (auto& s : emfstress::stress_inputs(small ? emfstress::test_scale() : emfstress::full_scale())) {
        auto in = std::make_shared<Input>();
        in->name = s.name;
        in->bytes = s.bytes.size();
        in->files.push_back(std::move(s.bytes));
        in->records = walk_all(*in);
        register_input(in);
    }
    if (!huge.empty()) {
        auto in = std::make_shared<Input>();
        if (!write_huge(huge, *in)) {
            std::fprintf(stderr, "cannot write %s\n", huge.c_str());
            return 1;
        }
        register_input(in);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
