#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "driver.h"
#include "host_file.h"
#include "module_api.h"
#include "trace/sink.h"

namespace {

using emfhost::Call;
using emfhost::RecordSpan;
using emfhost::RunOptions;
using emfhost::RunResult;

const char kHelp[] =
    "usage: emfilter trace [OPTIONS] FILE.emf\n"
    "\n"
    "Loads the filter module as a host engine does (dlopen, VwGetRtns, then VwAllocProc,\n"
    "VwLocalUp, VwSetSoRtn, VwSetUser, VwStreamOpen, VwStreamSection, VwStreamRead until\n"
    "EMR_EOF, VwStreamClose, VwLocalDown, VwFreeProc), converts FILE.emf and prints one\n"
    "line per host routine call: the routine's number and name and, for drawing items\n"
    "(routine 38) and attributes (routine 39), the code, its name and every payload field\n"
    "(coordinates, colours as 0x00BBGGRR, flags and styles by name, ratios as n/d). Lines\n"
    "starting with '#' give the results of the entry points and, after each text run, its\n"
    "whole string decoded ('# text \"...\"'; an object of type \"text\" with --json).\n"
    "\n"
    "options:\n"
    "  --json             JSON Lines: one object per call and per entry-point result\n"
    "  --summary          print counts per routine and code, errors, records and time\n"
    "                     instead of the calls (a single JSON object with --json)\n"
    "  --break-every N    routine 5 answers 'stop' to every Nth record question; the tool\n"
    "                     then calls VwStreamRead again, so the trace shows resumption\n"
    "  --resume-check     convert twice, once with a break after every record and once\n"
    "                     without, and report any difference in the call sequence\n"
    "  --option112 N      set global option 112 (input buffer size in KiB) to N\n"
    "  --host64           the host file offers the 64-bit seek and tell\n"
    "  --leaving-exit     routine 20 (the error exit) leaves by longjmp instead of returning\n"
    "  --module PATH      load this module instead of the libemfilter.so beside the tool\n"
    "                     (or the one named by the EMFILTER_MODULE environment variable)\n"
    "  -h, --help         this text\n"
    "\n"
    "Errors reported to routine 20 are also listed on stderr with the file positions of\n"
    "the records they came from.\n"
    "\n"
    "exit status:\n"
    "  0  converted without error reports (with --resume-check: and no difference)\n"
    "  1  errors were reported to routine 20, the conversion failed, or --resume-check\n"
    "     found a difference\n"
    "  2  usage error, or the module cannot be loaded\n"
    "  3  the file is not an EMF file\n"
    "  4  the file cannot be read\n";

struct Args {
    std::string file;
    std::string module;
    bool json = false;
    bool summary = false;
    bool resume_check = false;
    uint32_t break_every = 0;
    std::optional<uint32_t> option112;
    bool host64 = false;
    bool leaving = false;
};

bool parse_u32(const char* s, uint32_t& out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 0);
    if (errno || *end || v > 0xFFFFFFFFull || *s == '-') return false;
    out = uint32_t(v);
    return true;
}

// Parses the options; returns -1 to go on, else the exit status.
int parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emfilter trace: %s needs %s\n", o.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (o == "-h" || o == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (o == "--json") {
            a.json = true;
        } else if (o == "--summary") {
            a.summary = true;
        } else if (o == "--resume-check") {
            a.resume_check = true;
        } else if (o == "--host64") {
            a.host64 = true;
        } else if (o == "--leaving-exit") {
            a.leaving = true;
        } else if (o == "--break-every" || o == "--option112") {
            const char* v = value("a number");
            uint32_t n = 0;
            if (!v) return kExitUsage;
            if (!parse_u32(v, n)) {
                std::fprintf(stderr, "emfilter trace: %s needs a number from 0 to 4294967295, not '%s'\n", o.c_str(),
                             v);
                return kExitUsage;
            }
            if (o == "--break-every") a.break_every = n;
            else a.option112 = n;
        } else if (o == "--module") {
            const char* v = value("a path");
            if (!v) return kExitUsage;
            a.module = v;
        } else if (o.size() > 1 && o[0] == '-') {
            std::fprintf(stderr, "emfilter trace: unknown option '%s' (see emfilter trace --help)\n", o.c_str());
            return kExitUsage;
        } else if (a.file.empty()) {
            a.file = o;
        } else {
            std::fprintf(stderr, "emfilter trace: one file at a time ('%s' and '%s' given)\n", a.file.c_str(),
                         o.c_str());
            return kExitUsage;
        }
    }
    if (a.file.empty()) {
        std::fprintf(stderr, "emfilter trace: no file given (see emfilter trace --help)\n");
        return kExitUsage;
    }
    return -1;
}

// Reads the whole file; sets why in plain words when that fails.
bool load_file(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    uint8_t buf[65536];
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) break;
    }
    bool bad = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (bad) why = err == EISDIR ? "it is a directory" : std::strerror(err);
    return !bad;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    if (at > b.size() || b.size() - at < 4) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Records in the file up to EMR_EOF, by a walk of the record sizes from the start.
uint64_t count_records(const std::vector<uint8_t>& b) {
    uint64_t n = 0;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        ++n;
        uint32_t type = le32(b, at), size = le32(b, at + 4);
        if (type == EMR_EOF || size < 8 || size > b.size() - at) break;
        at += size;
    }
    return n;
}

// The records of the stretch [from, to) of the file, found by stepping through their
// sizes from the first; the last is the one whose end is `to` when the sizes lead there.
RecordSpan span_of(const std::vector<uint8_t>& b, int64_t from, int64_t to) {
    RecordSpan s;
    if (from < 0) return s;
    s.first = s.last = from;
    s.first_type = s.last_type = le32(b, size_t(from));
    int64_t at = from;
    for (int steps = 0; steps < 4096; ++steps) {
        uint32_t size = le32(b, size_t(at) + 4);
        if (size < 8 || at + size >= to) break;
        at += size;
        s.last = at;
        s.last_type = le32(b, size_t(at));
    }
    return s;
}

uint32_t saved_position(emfhost::HostSession& s) {
    std::array<uint8_t, EMF_SAVEDATA_SIZE> save = s.get_data();
    return uint32_t(save[0]) | uint32_t(save[1]) << 8 | uint32_t(save[2]) << 16 | uint32_t(save[3]) << 24;
}

struct Conversion {
    RunResult result;
    // Where each read after the first resumes (the saved position after each read).
    std::vector<uint32_t> resume;
    double seconds = 0;
};

Conversion convert(const emfhost::ModuleApi& api, const std::vector<uint8_t>& bytes, const Args& a,
                   uint32_t break_every) {
    Conversion c;
    emfhost::MemoryFile file(bytes);
    RunOptions o;
    o.leaving_exit = a.leaving;
    o.break_every = break_every;
    o.host64 = a.host64;
    o.option112 = a.option112;
    o.between_reads = [&c](emfhost::HostSession& s) { c.resume.push_back(saved_position(s)); };
    auto t0 = std::chrono::steady_clock::now();
    c.result = emfhost::run_document(api, file, o);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return c;
}

// For each error of a conversion with a break after every record, the stretch of records
// of the read it came from.
std::vector<RecordSpan> error_spans(const Conversion& c, const std::vector<uint8_t>& bytes) {
    std::vector<RecordSpan> out;
    const RunResult& r = c.result;
    for (size_t i = 0; i < r.calls.size(); ++i) {
        if (r.calls[i].routine != EMF_RTN_ERROR) continue;
        if (i < r.section_end) {
            out.push_back(span_of(bytes, 0, 1));
            continue;
        }
        size_t k = 0;
        while (k < r.read_ends.size() && r.read_ends[k] <= i) ++k;
        int64_t from = k == 0 ? 0 : k - 1 < c.resume.size() ? int64_t(c.resume[k - 1]) : -1;
        int64_t to = k < c.resume.size() ? int64_t(c.resume[k]) : int64_t(bytes.size());
        out.push_back(span_of(bytes, from, to > from ? to : from + 1));
    }
    return out;
}

// The first `end` bytes of the file, closed by an EMR_EOF record.
std::vector<uint8_t> prefix_with_eof(const std::vector<uint8_t>& bytes, size_t end) {
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
    // EMR_EOF: type 14, size 20, no palette entries, offPalEntries 16, nSizeLast 20.
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Narrows stretches of several records down to one: the file is converted again cut
// after each record of the stretch, and an error belongs to the first record whose cut
// already reports it. Records that look ahead past the cut may blur this; the stretch
// is then kept.
void narrow_spans(std::vector<RecordSpan>& spans, const emfhost::ModuleApi& api, const std::vector<uint8_t>& bytes,
                  const Args& a) {
    size_t cuts = 0;
    for (size_t i = 0; i < spans.size();) {
        RecordSpan s = spans[i];
        size_t j = i;
        while (j < spans.size() && spans[j].first == s.first && spans[j].last == s.last) ++j;
        if (s.first < 0 || s.first == s.last || cuts > 256) {
            i = j;
            continue;
        }
        std::vector<RecordSpan> narrowed(j - i);
        size_t assigned = 0;
        int64_t at = s.first;
        while (assigned < j - i && at < s.last && cuts <= 256) {
            uint32_t size = le32(bytes, size_t(at) + 4);
            if (size < 8 || uint64_t(at) + size > bytes.size()) break;
            ++cuts;
            Conversion cut = convert(api, prefix_with_eof(bytes, size_t(at) + size), a, 0);
            size_t errors_here = cut.result.errors.size();
            while (assigned < j - i && i + assigned < errors_here) {
                narrowed[assigned] = {at, at, le32(bytes, size_t(at)), le32(bytes, size_t(at))};
                ++assigned;
            }
            at += size;
        }
        if (at == s.last) {
            for (; assigned < j - i; ++assigned) narrowed[assigned] = {s.last, s.last, s.last_type, s.last_type};
        }
        if (assigned == j - i)
            for (size_t k = 0; k < narrowed.size(); ++k) spans[i + k] = narrowed[k];
        i = j;
    }
}

std::string type_words(uint32_t type) {
    if (type == 0 || type > 122) return "record type " + std::to_string(type);
    return emfhost::record_name(type);
}

std::string span_words(const RecordSpan& s) {
    if (s.first < 0) return "at an unknown place";
    if (s.first == s.last)
        return "in the record at offset " + std::to_string(s.first) + " (" + type_words(s.first_type) + ")";
    return "in the records at offsets " + std::to_string(s.first) + " to " + std::to_string(s.last) + " (" +
           type_words(s.first_type) + " to " + type_words(s.last_type) + ")";
}

// The canonical form of a call for comparing two conversions.
std::string call_key(const Call& c) {
    std::string k = std::to_string(c.routine);
    for (uint32_t v : c.args) k += " " + std::to_string(v);
    k += c.null_payload ? " null" : " [";
    for (uint8_t b : c.payload) k += std::to_string(b) + ",";
    k += "] " + c.text;
    if (c.routine == EMF_RTN_PATTERN) k += " id=" + std::to_string(c.answer);
    return k;
}

std::string describe_line(const Call& c) {
    std::vector<uint64_t> args;
    return emfhost::text_line(emfhost::describe(emfhost::view_of(c, args)));
}

std::vector<const Call*> without_breaks(const RunResult& r) {
    std::vector<const Call*> out;
    for (const Call& c : r.calls)
        if (c.routine != EMF_RTN_BREAK) out.push_back(&c);
    return out;
}

int resume_check(const emfhost::ModuleApi& api, const std::vector<uint8_t>& bytes, const Args& a) {
    Conversion plain = convert(api, bytes, a, 0);
    Conversion broken = convert(api, bytes, a, 1);
    std::vector<const Call*> x = without_breaks(plain.result), y = without_breaks(broken.result);
    size_t n = std::min(x.size(), y.size());
    size_t diff = n;
    for (size_t i = 0; i < n && diff == n; ++i)
        if (call_key(*x[i]) != call_key(*y[i])) diff = i;
    std::printf("resume check of %s: %zu reads without breaks, %zu reads with a break after every record\n",
                a.file.c_str(), plain.result.read_statuses.size(), broken.result.read_statuses.size());
    if (diff == n && x.size() == y.size()) {
        std::printf("resume check: the %zu calls (routine 5 left out) are identical\n", x.size());
        if (!plain.result.errors.empty()) {
            std::fprintf(stderr, "emfilter: %s: %zu errors were reported to routine 20\n", a.file.c_str(),
                         plain.result.errors.size());
            return kExitErrors;
        }
        return kExitOk;
    }
    std::printf("resume check: the call sequences differ at call %zu (routine 5 left out)\n", diff + 1);
    std::printf("  without breaks: %s\n", diff < x.size() ? describe_line(*x[diff]).c_str() : "(no more calls)");
    std::printf("  with breaks:    %s\n", diff < y.size() ? describe_line(*y[diff]).c_str() : "(no more calls)");
    std::printf("  calls: %zu without breaks, %zu with breaks\n", x.size(), y.size());
    std::fprintf(stderr, "emfilter: %s: converting with breaks gives other calls than converting without\n",
                 a.file.c_str());
    return kExitErrors;
}

// Takes the entry points from the table VwGetRtns fills, as a host does; false (with the
// missing position in why) when the table lacks one the host sequence needs.
bool take_entry_table(emfhost::ModuleApi& api, std::string& why) {
    VwProc t[EMF_ROUTINE_TABLE_SIZE] = {};
    api.GetRtns(t, EMF_ROUTINE_TABLE_SIZE);
    struct Need {
        int pos;
        const char* name;
    };
    static constexpr Need kNeeded[] = {{0, "VwStreamOpen"}, {1, "VwStreamSection"}, {2, "VwStreamRead"},
                                       {6, "VwGetData"},    {7, "VwSetData"},       {8, "VwLocalUp"},
                                       {9, "VwLocalDown"},  {10, "VwAllocProc"},    {11, "VwFreeProc"},
                                       {12, "VwSetUser"},   {13, "VwSetSoRtn"},     {14, "VwStreamClose"}};
    for (const Need& n : kNeeded) {
        if (!t[n.pos]) {
            why = "position " + std::to_string(n.pos) + " (" + n.name + ") of its entry table is empty";
            return false;
        }
    }
    api.StreamOpen = reinterpret_cast<decltype(api.StreamOpen)>(t[0]);
    api.StreamSection = reinterpret_cast<decltype(api.StreamSection)>(t[1]);
    api.StreamRead = reinterpret_cast<decltype(api.StreamRead)>(t[2]);
    api.GetData = reinterpret_cast<decltype(api.GetData)>(t[6]);
    api.SetData = reinterpret_cast<decltype(api.SetData)>(t[7]);
    api.LocalUp = reinterpret_cast<decltype(api.LocalUp)>(t[8]);
    api.LocalDown = reinterpret_cast<decltype(api.LocalDown)>(t[9]);
    api.AllocProc = reinterpret_cast<decltype(api.AllocProc)>(t[10]);
    api.FreeProc = reinterpret_cast<decltype(api.FreeProc)>(t[11]);
    api.SetUser = reinterpret_cast<decltype(api.SetUser)>(t[12]);
    api.SetSoRtn = reinterpret_cast<decltype(api.SetSoRtn)>(t[13]);
    api.StreamClose = reinterpret_cast<decltype(api.StreamClose)>(t[14]);
    return true;
}

}  // namespace

int run_trace(int argc, char** argv) {
    Args a;
    if (int st = parse(argc, argv, a); st >= 0) return st;

    std::vector<uint8_t> bytes;
    std::string why;
    if (!load_file(a.file, bytes, why)) {
        std::fprintf(stderr, "emfilter: cannot read %s: %s\n", a.file.c_str(), why.c_str());
        return kExitUnreadable;
    }

    emfhost::LoadedModule module;
    std::string module_path = load_filter_module(a.module, module);
    if (module_path.empty()) return kExitUsage;

    std::string table_error;
    if (!take_entry_table(module.api, table_error)) {
        std::fprintf(stderr, "emfilter: the filter module %s cannot be driven: %s\n", module_path.c_str(),
                     table_error.c_str());
        return kExitUsage;
    }

    if (a.resume_check) return resume_check(module.api, bytes, a);

    Conversion main = convert(module.api, bytes, a, a.break_every);
    const RunResult& r = main.result;
    if (r.alloc_failed || r.no_input) {
        std::fprintf(stderr, "emfilter: %s: the module could not allocate its %s\n", a.file.c_str(),
                     r.alloc_failed ? "document record" : "input block");
        return kExitErrors;
    }
    if (r.left_in != emfhost::Stage::Open && r.open_status == EMF_STATUS_NOT_EMF) {
        std::fprintf(stderr,
                     "emfilter: %s is not an EMF file (it does not start with an EMR_HEADER record "
                     "carrying the \" EMF\" signature)\n",
                     a.file.c_str());
        return kExitNotEmf;
    }

    std::vector<RecordSpan> spans;
    if (!r.errors.empty()) {
        if (a.break_every == 1) {
            spans = error_spans(main, bytes);
        } else {
            Conversion step = convert(module.api, bytes, a, 1);
            if (step.result.errors == r.errors) spans = error_spans(step, bytes);
        }
        narrow_spans(spans, module.api, bytes, a);
    }
    spans.resize(r.errors.size());

    std::unique_ptr<emfhost::TraceSink> sink =
        a.summary ? emfhost::make_summary_sink(std::cout, a.json)
                  : a.json ? emfhost::make_json_sink(std::cout) : emfhost::make_text_sink(std::cout);
    emfhost::TraceWriter w;
    w.add(sink.get());
    w.begin({a.file, bytes.size()});

    size_t next_error = 0;
    size_t at = 0;
    auto calls_to = [&](size_t end) {
        for (; at < end && at < r.calls.size(); ++at) {
            const Call& c = r.calls[at];
            RecordSpan s;
            if (c.routine == EMF_RTN_ERROR && next_error < spans.size()) s = spans[next_error++];
            w.call(c, s);
        }
    };
    calls_to(r.open_end);
    w.entry({"VwStreamOpen", 0, r.left_in == emfhost::Stage::Open ? -1 : int32_t(r.open_status), -1});
    if (r.open_status == EMF_STATUS_OK && r.left_in != emfhost::Stage::Open) {
        calls_to(r.section_end);
        w.entry({"VwStreamSection", 0, r.section_done ? 0 : -1, -1});
    }
    uint64_t with_output = 0;
    for (const Call& c : r.calls)
        if (c.routine == EMF_RTN_BREAK && !c.args.empty() && c.args[0] == EMF_BREAK_RECORD) ++with_output;
    for (size_t k = 0; k < r.read_ends.size(); ++k) {
        calls_to(r.read_ends[k]);
        int32_t status = k < r.read_statuses.size() ? int32_t(r.read_statuses[k]) : -1;
        int64_t resume = k < main.resume.size() ? int64_t(main.resume[k]) : -1;
        w.entry({"VwStreamRead", uint32_t(k + 1), status, resume});
    }
    calls_to(r.calls.size());

    emfhost::TraceEnd end;
    end.calls = r.calls.size();
    end.errors = r.errors.size();
    end.reads = r.read_ends.size();
    end.records = count_records(bytes);
    end.records_with_output = with_output;
    end.reached_eof = r.reached_eof;
    end.seconds = main.seconds;
    w.end(end);
    std::cout.flush();

    for (size_t i = 0; i < r.errors.size(); ++i)
        std::fprintf(stderr, "emfilter: %s: error %u (%s) %s\n", a.file.c_str(), r.errors[i],
                     emfhost::error_meaning(r.errors[i]).c_str(), span_words(spans[i]).c_str());
    if (r.open_status == EMF_STATUS_NO_MEMORY)
        std::fprintf(stderr, "emfilter: %s: the module ran out of memory while opening the file\n", a.file.c_str());
    if (r.hit_read_cap)
        std::fprintf(stderr, "emfilter: %s: the conversion did not end within %zu reads\n", a.file.c_str(),
                     r.read_ends.size());
    if (!r.read_statuses.empty() && r.read_statuses.back() == EMF_STATUS_NO_MEMORY)
        std::fprintf(stderr, "emfilter: %s: the module ran out of memory while converting\n", a.file.c_str());
    if (r.left_by_longjmp)
        std::fprintf(stderr, "emfilter: %s: the conversion ended at the first error (leaving error exit)\n",
                     a.file.c_str());
    else if (r.section_done && !r.reached_eof && !r.read_statuses.empty() && r.read_statuses.back() != EMF_STATUS_OK)
        std::fprintf(stderr, "emfilter: %s: the conversion stopped before EMR_EOF (read status %u)\n",
                     a.file.c_str(), r.read_statuses.back());

    bool failed = !r.errors.empty() || r.open_status != EMF_STATUS_OK || r.hit_read_cap || r.left_by_longjmp ||
                  (!r.read_statuses.empty() && r.read_statuses.back() == EMF_STATUS_NO_MEMORY);
    return failed ? kExitErrors : kExitOk;
}
