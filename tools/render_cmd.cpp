#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "host_file.h"
#include "module_api.h"
#include "render/scene/markup.h"
#include "render/render.h"
#include "render/text/text.h"

namespace {

namespace fs = std::filesystem;

enum class Format { Svg, Png };

const char kSvgHelp[] =
    "usage: emfilter svg [OPTIONS] FILE.emf [-o OUT.svg]\n"
    "       emfilter svg [OPTIONS] FILE.emf|DIR... -o OUTDIR\n"
    "\n"
    "Converts EMF pictures to SVG 1.1: the filter module is driven as a host engine drives\n"
    "it and its drawing calls are drawn. The document is self-contained; its width and\n"
    "height are the physical size of the picture's frame in millimetres and its viewBox\n"
    "the frame in device units.\n"
    "\n"
    "One file goes to OUT.svg, or to standard output without -o; '-' reads standard input.\n"
    "Several files, or a folder (its *.emf files), go to OUTDIR/NAME.svg, converted in\n"
    "parallel, with one summary line per file.\n";

const char kPngHelp[] =
    "usage: emfilter png [OPTIONS] FILE.emf [-o OUT.png]\n"
    "       emfilter png [OPTIONS] FILE.emf|DIR... -o OUTDIR\n"
    "\n"
    "Converts EMF pictures to PNG: the frame of the picture fills the whole image, on white.\n"
    "Size: --width and --height both give exactly that size; one of them keeps the\n"
    "frame's aspect ratio; --dpi N makes N pixels per inch of the frame's physical size;\n"
    "otherwise the long side is 800 pixels. Anti-aliased unless --aliased.\n"
    "\n"
    "One file goes to OUT.png, or to standard output without -o; '-' reads standard input.\n"
    "Several files, or a folder (its *.emf files), go to OUTDIR/NAME.png, converted in\n"
    "parallel, with one summary line per file.\n";

const char kCommonHelp[] =
    "\n"
    "options:\n"
    "  -o, --output PATH  the output file (one input) or folder (several, or a folder)\n"
    "  -j, --jobs N       conversions at once in a batch (default: one per core)\n"
    "  --json             summaries as JSON Lines: file, output, status, exit, warnings,\n"
    "                     milliseconds\n"
    "  -q, --quiet        no summary lines and no progress line\n"
    "  --sheet            with an output folder: also OUTDIR/index.html, a contact sheet of\n"
    "                     every picture with its file name, status and warnings, beside\n"
    "                     the rendering of emf2svg-conv when it is installed\n"
    "  --module PATH      load this module instead of the libemfilter.so beside the tool\n"
    "                     (or the one named by the EMFILTER_MODULE environment variable)\n"
    "  -h, --help         this text\n"
    "\n"
    "Warnings (errors the filter reported, with the offset of their record, and what was\n"
    "approximated) go to stderr for a single file and into the summary lines of a batch;\n"
    "a summary line is 'STATUS FILE -> OUTPUT (N warnings, T ms)'. On a terminal a batch\n"
    "also shows a progress line on stderr. The output does not depend on -j.\n"
    "\n"
    "exit status (of a batch: the highest of its files):\n"
    "  0  converted without error reports\n"
    "  1  the filter reported errors (what came before them is drawn), or the output\n"
    "     could not be written\n"
    "  2  usage error, or the module cannot be loaded\n"
    "  3  the file is not an EMF file\n"
    "  4  the file cannot be read\n";

const char kPngOptions[] =
    "\n"
    "PNG options:\n"
    "  --width N, --height N   picture size in pixels (1 to 16384)\n"
    "  --dpi N                 pixels per inch of the frame's physical size\n"
    "  --aliased               hard pixel edges, as GDI draws, instead of anti-aliasing\n";

struct Args {
    Format format = Format::Svg;
    std::vector<std::string> inputs;
    std::string out;
    std::string module;
    int width = 0, height = 0;
    double dpi = 0;
    bool aliased = false;
    bool json = false;
    bool quiet = false;
    bool sheet = false;
    unsigned jobs = 0;
};

const char* name_of(Format f) { return f == Format::Svg ? "svg" : "png"; }

bool parse_int(const char* s, long lo, long hi, long& out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

int parse(int argc, char** argv, Args& a) {
    const char* cmd = name_of(a.format);
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emfilter %s: %s needs a value\n", cmd, o.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](long hi, long& n) {
            const char* v = value();
            if (v && parse_int(v, 1, hi, n)) return true;
            std::fprintf(stderr, "emfilter %s: %s needs a number from 1 to %ld\n", cmd, o.c_str(), hi);
            return false;
        };
        if (o == "-h" || o == "--help") {
            std::fputs(a.format == Format::Svg ? kSvgHelp : kPngHelp, stdout);
            std::fputs(kCommonHelp, stdout);
            if (a.format == Format::Png) std::fputs(kPngOptions, stdout);
            return kExitOk;
        } else if (o == "--json") {
            a.json = true;
        } else if (o == "-q" || o == "--quiet") {
            a.quiet = true;
        } else if (o == "--sheet") {
            a.sheet = true;
        } else if (o == "-o" || o == "--output" || o == "--module") {
            const char* v = value();
            if (!v) return kExitUsage;
            (o == "--module" ? a.module : a.out) = v;
        } else if (o == "-j" || o == "--jobs") {
            long n = 0;
            if (!number(1024, n)) return kExitUsage;
            a.jobs = unsigned(n);
        } else if (a.format == Format::Png && (o == "--width" || o == "--height")) {
            long n = 0;
            if (!number(emfrender::kMaxPngSide, n)) return kExitUsage;
            (o == "--width" ? a.width : a.height) = int(n);
        } else if (a.format == Format::Png && o == "--dpi") {
            long n = 0;
            if (!number(10000, n)) return kExitUsage;
            a.dpi = double(n);
        } else if (a.format == Format::Png && o == "--aliased") {
            a.aliased = true;
        } else if (o.size() > 1 && o[0] == '-') {
            std::fprintf(stderr, "emfilter %s: unknown option '%s' (see emfilter %s --help)\n", cmd, o.c_str(), cmd);
            return kExitUsage;
        } else {
            a.inputs.push_back(o);
        }
    }
    if (a.inputs.empty()) {
        std::fprintf(stderr, "emfilter %s: no file given (see emfilter %s --help)\n", cmd, cmd);
        return kExitUsage;
    }
    return -1;
}

// One file to convert and where its output goes ("" for standard output).
struct Job {
    std::string input;
    std::string output;
    // Where emf2svg-conv's rendering goes for the contact sheet ("" for none).
    std::string peer;
};

struct Outcome {
    int exit = kExitOk;
    std::string status;
    std::vector<emfrender::Warning> warnings;
    std::string message;
    double ms = 0;
    bool peer_done = false;
};

constexpr const char* kPeer = "emf2svg-conv";
constexpr int kPeerSeconds = 60;

// True when the program is an executable file in a folder of PATH.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Runs emf2svg-conv on one file, with its arguments passed as they are (no shell), its
// output discarded and a time limit; true when it wrote the file.
bool run_peer(const std::string& input, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {kPeer, "-i", input, "-o", output};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, kPeer, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPeerSeconds);
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::error_code ec;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::file_size(output, ec) > 0 && !ec;
}

bool read_input(const std::string& path, std::vector<uint8_t>& bytes) {
    if (path == "-") {
        std::istreambuf_iterator<char> it(std::cin), end;
        std::string all(it, end);
        bytes.assign(all.begin(), all.end());
        return !std::cin.bad();
    }
    return emfhost::read_file(path, bytes);
}

bool write_output(const std::string& path, const std::string& data, std::string& why) {
    if (path.empty()) {
        size_t n = std::fwrite(data.data(), 1, data.size(), stdout);
        std::fflush(stdout);
        if (n != data.size()) why = "standard output could not be written";
        return n == data.size();
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(data.data(), std::streamsize(data.size()));
    if (out) out.close();
    if (!out) why = path + " could not be written: " + std::strerror(errno);
    return bool(out);
}

Outcome convert(const emfhost::ModuleApi& api, const Args& a, const Job& job) {
    Outcome o;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    if (!read_input(job.input, bytes)) {
        o.exit = kExitUnreadable;
        o.status = "unreadable";
        o.message = "cannot read " + job.input + ": " + std::strerror(errno);
        return o;
    }
    emfrender::Scene scene;
    emfrender::BuildInfo info = emfrender::build_scene(api, bytes, scene);
    o.warnings = scene.warnings;
    if (info.status == emfrender::Status::NotEmf) {
        o.exit = kExitNotEmf;
        o.status = "not-emf";
        o.message = job.input + " is not an EMF file";
    } else if (info.status == emfrender::Status::Failed) {
        o.exit = kExitErrors;
        o.status = "failed";
        o.message = "the module could not convert " + job.input;
    } else {
        std::string data, why;
        bool made = true;
        if (a.format == Format::Svg) {
            data = emfrender::write_svg(scene);
        } else {
            int w = 0, h = 0;
            emfrender::png_size(scene, a.width, a.height, a.dpi, w, h);
            made = emfrender::write_png(scene, w, h, !a.aliased, data, why);
        }
        if (!made || !write_output(job.output, data, why)) {
            o.exit = kExitErrors;
            o.status = "unwritten";
            o.message = why;
        } else {
            o.exit = info.status == emfrender::Status::Errors ? kExitErrors : kExitOk;
            o.status = info.status == emfrender::Status::Errors ? "damaged" : "ok";
        }
    }
    o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!job.peer.empty()) o.peer_done = run_peer(job.input, job.peer);
    return o;
}

std::string html_escape(const std::string& s) {
    std::string out;
    emfrender::append_xml_escaped(out, s, true);
    return out;
}

// A file name as a relative URL: everything but unreserved characters percent-encoded.
std::string url_of(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
        else out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    }
    return out;
}

// OUTDIR/index.html: every picture with its name, status and warnings, and emf2svg-conv's
// rendering beside it when there is one.
bool write_sheet(const std::string& dir, const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes,
                 bool with_peer) {
    std::string h =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>emfilter contact sheet</title>\n<style>"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}td,th{border:1px solid #ccc;"
        "padding:6px;vertical-align:top}img{max-width:360px;max-height:360px;background:#fff;"
        "border:1px solid #eee}.bad{color:#b00}.warn{font-size:small;color:#850}</style></head><body>\n"
        "<h1>emfilter contact sheet</h1>\n<p>" +
        std::to_string(jobs.size()) + " files.";
    if (!with_peer) h += " emf2svg-conv is not installed: no comparison column.";
    h += "</p>\n<table><tr><th>file</th><th>emfilter</th>";
    if (with_peer) h += "<th>emf2svg-conv</th>";
    h += "</tr>\n";
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        const Outcome& o = outcomes[i];
        std::string ours = fs::path(j.output).filename().string();
        h += "<tr><td><b>" + html_escape(fs::path(j.input).filename().string()) + "</b><br><span class=\"" +
             std::string(o.exit ? "bad" : "ok") + "\">" + html_escape(o.status) + "</span>";
        if (!o.message.empty()) h += "<br>" + html_escape(o.message);
        for (const emfrender::Warning& w : o.warnings) h += "<div class=\"warn\">" + html_escape(w.text) + "</div>";
        h += "</td><td>";
        if (o.status == "ok" || o.status == "damaged")
            h += "<img src=\"" + url_of(ours) + "\" alt=\"emfilter: " + html_escape(ours) + "\" loading=\"lazy\">";
        h += "<br>emfilter</td>";
        if (with_peer) {
            std::string peer = fs::path(j.peer).filename().string();
            h += "<td>";
            if (o.peer_done) h += "<img src=\"" + url_of(peer) + "\" alt=\"emf2svg-conv\" loading=\"lazy\">";
            else h += "<span class=\"bad\">no picture</span>";
            h += "<br>emf2svg-conv</td>";
        }
        h += "</tr>\n";
    }
    h += "</table></body></html>\n";
    std::string why;
    return write_output((fs::path(dir) / "index.html").string(), h, why);
}

void json_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += char(c);
    }
    out += '"';
}

std::string summary(const Args& a, const Job& job, const Outcome& o) {
    std::string line;
    std::string output = job.output.empty() ? "-" : job.output;
    if (a.json) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.2f", o.ms);
        line += "{\"file\":", json_string(line, job.input);
        line += ",\"output\":", json_string(line, output);
        line += ",\"status\":", json_string(line, o.status);
        line += ",\"exit\":" + std::to_string(o.exit);
        line += ",\"warnings\":[";
        for (size_t i = 0; i < o.warnings.size(); ++i) {
            if (i) line += ',';
            line += "{\"text\":", json_string(line, o.warnings[i].text);
            line += ",\"offset\":" + std::to_string(o.warnings[i].offset) + "}";
        }
        line += "]";
        if (!o.message.empty()) line += ",\"message\":", json_string(line, o.message);
        line += ",\"ms\":", line += ms, line += "}\n";
        return line;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu warning%s, %.1f ms", o.warnings.size(), o.warnings.size() == 1 ? "" : "s",
                  o.ms);
    line = o.status + " " + job.input + " -> " + output + " (" + buf + ")";
    if (!o.message.empty()) line += ": " + o.message;
    line += '\n';
    for (const emfrender::Warning& w : o.warnings) line += "  warning: " + w.text + "\n";
    return line;
}

// The inputs of a batch: files as given, folders by their *.emf files in name order.
bool expand(const std::vector<std::string>& inputs, std::vector<std::string>& files, const char* cmd) {
    for (const std::string& in : inputs) {
        std::error_code ec;
        if (in != "-" && fs::is_directory(in, ec)) {
            std::vector<std::string> found;
            for (const fs::directory_entry& e : fs::directory_iterator(in, ec)) {
                std::string ext = e.path().extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                if (ext == ".emf" && e.is_regular_file(ec)) found.push_back(e.path().string());
            }
            if (ec) {
                std::fprintf(stderr, "emfilter %s: cannot list %s: %s\n", cmd, in.c_str(), ec.message().c_str());
                return false;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(in);
        }
    }
    return true;
}

int single(const emfhost::ModuleApi& api, const Args& a) {
    Job job{a.inputs[0], a.out == "-" ? "" : a.out, ""};
    Outcome o = convert(api, a, job);
    if (a.json) std::fputs(summary(a, job, o).c_str(), stderr);
    else {
        if (!o.message.empty()) std::fprintf(stderr, "emfilter: %s\n", o.message.c_str());
        if (!a.quiet)
            for (const emfrender::Warning& w : o.warnings) std::fprintf(stderr, "emfilter: warning: %s\n", w.text.c_str());
    }
    return o.exit;
}

int batch(const emfhost::ModuleApi& api, const Args& a) {
    const char* cmd = name_of(a.format);
    if (a.out.empty() || a.out == "-") {
        std::fprintf(stderr, "emfilter %s: several files or a folder need an output folder (-o OUTDIR)\n", cmd);
        return kExitUsage;
    }
    std::vector<std::string> files;
    if (!expand(a.inputs, files, cmd)) return kExitUsage;
    std::error_code ec;
    fs::create_directories(a.out, ec);
    if (!fs::is_directory(a.out, ec)) {
        std::fprintf(stderr, "emfilter %s: %s is not a folder that can be written into\n", cmd, a.out.c_str());
        return kExitUsage;
    }
    bool with_peer = a.sheet && on_path(kPeer);
    std::vector<Job> jobs;
    for (const std::string& f : files) {
        std::string stem = f == "-" ? "stdin" : fs::path(f).stem().string();
        std::string peer = with_peer && f != "-" ? (fs::path(a.out) / (stem + ".e2s.svg")).string() : "";
        jobs.push_back({f, (fs::path(a.out) / (stem + "." + cmd)).string(), peer});
    }
    unsigned threads = a.jobs ? a.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, std::max<size_t>(jobs.size(), 1)));
    std::vector<Outcome> outcomes(jobs.size());
    std::vector<bool> done(jobs.size(), false);
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t printed = 0, finished = 0;
    bool progress = !a.quiet && isatty(STDERR_FILENO);
    auto t0 = std::chrono::steady_clock::now();
    // Summaries come out in input order whatever the order the conversions end in.
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            Outcome o = convert(api, a, jobs[i]);
            std::lock_guard<std::mutex> g(lock);
            outcomes[i] = std::move(o);
            done[i] = true;
            ++finished;
            while (printed < jobs.size() && done[printed]) {
                if (progress) std::fputs("\r\033[K", stderr);
                if (!a.quiet) std::fputs(summary(a, jobs[printed], outcomes[printed]).c_str(), stdout);
                std::fflush(stdout);
                ++printed;
            }
            if (progress) {
                double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::fprintf(stderr, "\r\033[K%zu/%zu converted, %.1f s", finished, jobs.size(), s);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    if (progress) std::fputs("\r\033[K", stderr);
    if (a.sheet && !write_sheet(a.out, jobs, outcomes, with_peer))
        std::fprintf(stderr, "emfilter %s: %s/index.html could not be written\n", cmd, a.out.c_str());
    int exit = kExitOk;
    size_t failed = 0;
    for (const Outcome& o : outcomes) {
        exit = std::max(exit, o.exit);
        failed += o.exit != kExitOk;
    }
    if (!a.quiet && !a.json)
        std::fprintf(stderr, "emfilter %s: %zu file%s, %zu not converted cleanly\n", cmd, jobs.size(),
                     jobs.size() == 1 ? "" : "s", failed);
    return exit;
}

int run(Format f, int argc, char** argv) {
    Args a;
    a.format = f;
    if (int st = parse(argc, argv, a); st >= 0) return st;
    std::error_code ec;
    bool many = a.inputs.size() > 1 || (a.inputs[0] != "-" && fs::is_directory(a.inputs[0], ec));
    emfhost::LoadedModule module;
    if (load_filter_module(a.module, module).empty()) return kExitUsage;
    int status = many ? batch(module.api, a) : single(module.api, a);
    emfrender::text::release_process_fonts();
    return status;
}

}  // namespace

int run_svg(int argc, char** argv) { return run(Format::Svg, argc, argv); }
int run_png(int argc, char** argv) { return run(Format::Png, argc, argv); }
