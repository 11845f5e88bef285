// Runs a command and measures it: wall time and peak resident memory of each run, one
// process per run (standard output and error discarded).
// usage: emf-bench-run [--runs N] [--each LIST] -- PROGRAM ARGS...
// With --each, a run is one process per line of LIST (a file name), "{}" in the arguments
// standing for it and "{name}" for its base name; the run's time is the sum over the files.
// Prints one line: runs=N median_ms=... min_ms=... peak_kib=... failed=K (processes that
// did not exit 0, or were ended by a signal), with per_file_ms=... after --each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    double ms = 0;
    long peak_kib = 0;
    bool ok = false;
};

std::string replaced(std::string arg, const std::string& file) {
    std::string name = file.substr(file.find_last_of('/') + 1);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{}", file}, {"{name}", name}}) {
        for (size_t at = arg.find(from); at != std::string::npos; at = arg.find(from, at + to.size()))
            arg.replace(at, from.size(), to);
    }
    return arg;
}

Outcome run_once(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Outcome o;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "emf-bench-run: cannot run %s: %s\n", argv[0], std::strerror(rc));
        std::exit(2);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("emf-bench-run: wait4");
            std::exit(2);
        }
    }
    o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    o.peak_kib = usage.ru_maxrss;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

int usage() {
    std::fprintf(stderr, "usage: emf-bench-run [--runs N] [--each LIST] -- PROGRAM ARGS...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1;
    std::string list;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--"); ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            char* end = nullptr;
            runs = std::strtol(argv[++i], &end, 10);
            if (*end || runs < 1 || runs > 100000) return usage();
        } else if (!std::strcmp(argv[i], "--each") && i + 1 < argc) {
            list = argv[++i];
        } else {
            return usage();
        }
    }
    if (i + 1 >= argc) return usage();
    std::vector<std::string> command(argv + i + 1, argv + argc);
    std::vector<std::string> files;
    if (!list.empty()) {
        std::ifstream in(list);
        if (!in) {
            std::fprintf(stderr, "emf-bench-run: cannot read %s\n", list.c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) files.push_back(line);
        if (files.empty()) {
            std::fprintf(stderr, "emf-bench-run: %s names no file\n", list.c_str());
            return 2;
        }
    }
    std::vector<double> totals;
    long peak = 0, failed = 0;
    for (long r = 0; r < runs; ++r) {
        double total = 0;
        for (size_t f = 0; f < std::max<size_t>(files.size(), 1); ++f) {
            std::vector<std::string> args = command;
            if (!files.empty())
                for (std::string& a : args) a = replaced(a, files[f]);
            Outcome o = run_once(args);
            total += o.ms;
            peak = std::max(peak, o.peak_kib);
            failed += !o.ok;
        }
        totals.push_back(total);
    }
    std::sort(totals.begin(), totals.end());
    size_t n = totals.size();
    double median = n % 2 ? totals[n / 2] : (totals[n / 2 - 1] + totals[n / 2]) / 2;
    std::printf("runs=%ld median_ms=%.3f min_ms=%.3f peak_kib=%ld failed=%ld", runs, median, totals[0], peak, failed);
    if (!files.empty()) std::printf(" per_file_ms=%.3f", median / double(files.size()));
    std::printf("\n");
    return 0;
}
