// Conversion speed of the filter alone: a lean host registers routines that only count,
// so that the numbers are the filter's, not a recorder's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emf_builder.h"
#include "emfilter/emfilter.h"
#include "harness.h"
#include "host_file.h"

namespace {

using emftest::EmfBuilder;

struct Counts {
    uint64_t items = 0, attrs = 0, chars = 0, errors = 0;
};

Counts* counts_of(uint64_t user1) { return reinterpret_cast<Counts*>(user1); }

void on_item(uint16_t, uint16_t, const void*, uint64_t u1, uint64_t) { ++counts_of(u1)->items; }
void on_attr(uint16_t, uint16_t, const void*, uint64_t u1, uint64_t) { ++counts_of(u1)->attrs; }
void on_char(uint16_t, uint64_t u1, uint64_t) { ++counts_of(u1)->chars; }
void on_error(uint32_t, uint64_t u1, uint64_t) { ++counts_of(u1)->errors; }
int32_t on_break(uint16_t code, uint32_t, uint64_t, uint64_t) { return code == EMF_BREAK_EOF ? 1 : 0; }

template <class Fn> VwProc proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

// A do-nothing routine of exactly the type the module calls it through.
template <class F> struct Noop;
template <class R, class... A> struct Noop<R (*)(A...)> {
    static R call(A...) { return R(); }
};

template <class F> void set_noop(const emfhost::ModuleApi& api, int id, FilterProc* p) {
    F f = &Noop<F>::call;
    api.SetSoRtn(int16_t(id), proc(f), p);
}

void register_noops(const emfhost::ModuleApi& api, FilterProc* p) {
    set_noop<EmfRtnTextCode>(api, EMF_RTN_TEXT_CODE, p);
    set_noop<EmfRtnSection>(api, EMF_RTN_SECTION, p);
    set_noop<EmfRtnPaletteBegin>(api, EMF_RTN_PALETTE_BEGIN, p);
    set_noop<EmfRtnPaletteEntry>(api, EMF_RTN_PALETTE_ENTRY, p);
    set_noop<EmfRtnPaletteEnd>(api, EMF_RTN_PALETTE_END, p);
    set_noop<EmfRtnFontFace>(api, EMF_RTN_FONT_FACE, p);
    set_noop<EmfRtnGraphicHeader>(api, EMF_RTN_GRAPHIC_HEADER, p);
    set_noop<EmfRtnPatternDesc>(api, EMF_RTN_PATTERN_DESC, p);
    set_noop<EmfRtnImageDesc>(api, EMF_RTN_IMAGE_DESC, p);
    set_noop<EmfRtnImageBegin>(api, EMF_RTN_IMAGE_BEGIN, p);
    set_noop<EmfRtnImageEnd>(api, EMF_RTN_IMAGE_END, p);
    set_noop<EmfRtnImagePlace>(api, EMF_RTN_IMAGE_PLACE, p);
    set_noop<EmfRtnCharset>(api, EMF_RTN_CHARSET, p);
    set_noop<EmfRtnPattern>(api, EMF_RTN_PATTERN, p);
    set_noop<EmfRtnImageTail>(api, EMF_RTN_IMAGE_TAIL, p);
    set_noop<EmfRtnTagged>(api, EMF_RTN_TAGGED, p);
    set_noop<EmfRtnFontStyle>(api, EMF_RTN_FONT_STYLE, p);
}

// One whole conversion on the lean host; returns what the routines counted.
Counts convert(const std::vector<uint8_t>& bytes) {
    const emfhost::ModuleApi& api = emffuzz::module();
    emfhost::MemoryFile file(bytes);
    Counts c;
    FilterProc* p = api.AllocProc();
    InputBlock* in = nullptr;
    api.LocalUp(file.file(), &in, p);
    register_noops(api, p);
    api.SetSoRtn(EMF_RTN_ITEM, proc(&on_item), p);
    api.SetSoRtn(EMF_RTN_ATTR, proc(&on_attr), p);
    api.SetSoRtn(EMF_RTN_CHAR, proc(&on_char), p);
    api.SetSoRtn(EMF_RTN_ERROR, proc(&on_error), p);
    api.SetSoRtn(EMF_RTN_BREAK, proc(&on_break), p);
    api.SetUser(reinterpret_cast<uint64_t>(&c), 0, p);
    uint8_t info[EMF_FILEINFO_SIZE];
    if (in && api.StreamOpen(in, 0, "bench.emf", info, p) == EMF_STATUS_OK) {
        api.StreamSection(in, p);
        api.StreamRead(in, p);
    }
    api.StreamClose(in, p);
    HostFile* back = nullptr;
    if (in) api.LocalDown(in, &back);
    api.FreeProc(p);
    return c;
}

void run(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    Counts last;
    for (auto _ : state) {
        last = convert(bytes);
        benchmark::DoNotOptimize(last.items);
    }
    uint64_t per_run = last.items + last.attrs + last.chars;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(per_run));
    state.counters["calls_per_run"] = double(per_run);
    if (last.errors) state.SkipWithError("the conversion reported errors");
}

// A single-list record holds at most 65535 points, so the 100k points travel as two
// polylines of one EMR_POLYPOLYLINE.
std::vector<uint8_t> polyline_100k() {
    EmfBuilder b;
    constexpr uint32_t kPoints = 100000;
    b.record(EMR_POLYPOLYLINE).rect(0, 0, 100000, 1000).u32(2).u32(kPoints).u32(kPoints / 2).u32(kPoints / 2);
    for (uint32_t i = 0; i < kPoints; ++i) b.pt32(int32_t(i), int32_t(i * 7919u % 1000u));
    return b.bytes();
}

std::vector<uint8_t> tiny_records_50k() {
    EmfBuilder b;
    for (int i = 0; i < 50000; ++i) {
        if (i % 2) b.record(EMR_MOVETOEX).pt32(i, i);
        else b.record(EMR_SETTEXTCOLOR).u32(uint32_t(i) & 0x00FFFFFFu);
    }
    return b.bytes();
}

std::vector<uint8_t> text_runs() {
    EmfBuilder b;
    const std::u16string_view face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(1).i32(-12).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x22).utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(1);
    const std::u16string_view line = u"The quick brown fox jumps over the lazy dog, 0123456789.";
    for (int i = 0; i < 2000; ++i) {
        b.record(EMR_EXTTEXTOUTW).rect(0, 0, 1000, 20).u32(1).f32(1.0f).f32(1.0f);
        b.pt32(10, 20 * (i % 50)).u32(uint32_t(line.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
        b.utf16(line).align4();
    }
    return b.bytes();
}

void register_builder_benchmarks() {
    static const std::vector<uint8_t> poly = polyline_100k(), tiny = tiny_records_50k(), text = text_runs();
    benchmark::RegisterBenchmark("polyline_100k_points", [](benchmark::State& s) { run(s, poly); });
    benchmark::RegisterBenchmark("tiny_records_50k", [](benchmark::State& s) { run(s, tiny); });
    benchmark::RegisterBenchmark("text_runs_2000", [](benchmark::State& s) { run(s, text); });
}

// The largest real corpus files, when the corpus is there.
void register_corpus_benchmarks() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::path(EMF_CORPUS_DIR) / "real";
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".emf") files.push_back(e.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        std::error_code e1, e2;
        return fs::file_size(a, e1) > fs::file_size(b, e2);
    });
    files.resize(std::min<size_t>(files.size(), 4));
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        auto bytes = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                            std::istreambuf_iterator<char>());
        benchmark::RegisterBenchmark(("corpus/" + f.filename().string()).c_str(),
                                     [bytes](benchmark::State& s) { run(s, *bytes); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_builder_benchmarks();
    register_corpus_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
