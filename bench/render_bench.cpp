// Time and memory of the renderer's writers on the stress patterns (a wide pen over very many
// tiny figures, a poly-polygon of a million triangles, the largest PNG), each as PNG at 800
// pixels (16384 for the largest), SVG and PDF.
//
// Extra flags (before the Google Benchmark ones):
//   --emf_scale=N          the patterns N times larger (1 or 10; default 1)
//   --emf_measure          no benchmark: each pattern and format once in a child process of
//                          its own, printing seconds and peak resident megabytes
//   --emf_once=NAME:FORMAT no benchmark: converts one pattern once (what --emf_measure runs)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/text/text.h"
#include "render_patterns.h"
#include "static_module.h"

namespace {

const char* const kFormats[] = {"png", "svg", "pdf"};

// One conversion: the scene built and written; false when the writer failed.
bool convert(const emfbench::Pattern& p, const std::vector<uint8_t>& emf, const std::string& format, size_t& bytes) {
    emfrender::Scene scene;
    emfrender::build_scene(emfhost::static_module(), emf, scene);
    std::string out, error;
    bool ok = true;
    if (format == "svg") {
        out = emfrender::write_svg(scene);
    } else if (format == "pdf") {
        ok = emfrender::write_pdf(scene, out, error);
    } else {
        int w = 0, h = 0;
        emfrender::png_size(scene, p.png_side, 0, 0, w, h);
        ok = emfrender::write_png(scene, w, h, true, out, error);
    }
    if (!ok) std::fprintf(stderr, "%s %s: %s\n", p.name.c_str(), format.c_str(), error.c_str());
    bytes = out.size();
    return ok;
}

const emfbench::Pattern* find(const std::vector<emfbench::Pattern>& all, const std::string& name) {
    for (const auto& p : all)
        if (p.name == name) return &p;
    return nullptr;
}

int run_once(const std::vector<emfbench::Pattern>& all, const std::string& what) {
    size_t colon = what.find(':');
    const emfbench::Pattern* p = find(all, what.substr(0, colon));
    if (!p || colon == std::string::npos) return 2;
    std::vector<uint8_t> emf = p->make();
    auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    bool ok = convert(*p, emf, what.substr(colon + 1), bytes);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%-22s %-4s %8.2f s %8.1f MB peak %10zu bytes out (input %zu bytes)\n", p->name.c_str(),
                what.substr(colon + 1).c_str(), s, double(u.ru_maxrss) / 1024, bytes, emf.size());
    return ok ? 0 : 1;
}

int measure(const std::vector<emfbench::Pattern>& all, const char* self, const std::string& scale) {
    int worst = 0;
    for (const auto& p : all)
        for (const char* f : kFormats) {
            std::fflush(stdout);
            pid_t child = fork();
            if (child == 0) {
                std::string once = "--emf_once=" + p.name + ":" + f;
                execl(self, self, scale.c_str(), once.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) worst = 1;
        }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t scale = 1;
    std::string scale_flag = "--emf_scale=1", once;
    bool measuring = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--emf_scale=", 0) == 0) {
            scale = uint32_t(std::stoul(a.substr(12)));
            scale_flag = a;
        } else if (a == "--emf_measure") {
            measuring = true;
        } else if (a.rfind("--emf_once=", 0) == 0) {
            once = a.substr(11);
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::vector<emfbench::Pattern> all = emfbench::render_patterns(scale);
    if (!once.empty()) return run_once(all, once);
    if (measuring) return measure(all, argv[0], scale_flag);
    for (const auto& p : all)
        for (const char* f : kFormats)
            benchmark::RegisterBenchmark((p.name + "/" + f).c_str(), [&p, f](benchmark::State& st) {
                std::vector<uint8_t> emf = p.make();
                size_t bytes = 0;
                for (auto _ : st)
                    if (!convert(p, emf, f, bytes)) st.SkipWithError("the writer failed");
                st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(emf.size()));
            })->Unit(benchmark::kMillisecond);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    emfrender::text::release_process_fonts();
    return 0;
}
