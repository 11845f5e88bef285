#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "commands.h"
#include "driver.h"
#include "host_file.h"
#include "le32.h"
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
    "  --extended         ask for extended output (global option EMF_OPTION_EXTENDED at\n"
    "                     VwStreamOpen): the same calls plus, with codes from 0x8000 on\n"
    "                     (names x_...), a mark before every record (type, position,\n"
    "                     size) and the records' fields as the file gives them: text\n"
    "                     alignment, saved-state depths, clip regions and rectangles,\n"
    "                     mapping and world transform, the header's frame, pens, brushes\n"
    "                     and fonts as defined, text records with their characters and\n"
    "                     spacing, gradient fills, bitmap records and EMF+ comments;\n"
    "                     long data comes in pieces between a begin and an x_end\n"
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
    bool extended = false;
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
        } else if (o == "--extended") {
            a.extended = true;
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

uint32_t le32_at(emfhost::HostFileBase& f, uint64_t at) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (f.read_at(at, b, 4) < 4) return 0;
    return emfhost::le32(b);
}

// Records in the file up to EMR_EOF, by a walk of the record sizes from the start; the
// headers are read through a window, so large records are skipped without being read.
uint64_t count_records(emfhost::HostFileBase& f) {
    std::vector<uint8_t> window(1u << 16);
    uint64_t win_at = 0, win_len = 0;
    auto header = [&](uint64_t at, uint32_t& type, uint32_t& size) {
        if (at < win_at || at + 8 > win_at + win_len) {
            win_at = at;
            win_len = f.read_at(at, window.data(), uint32_t(window.size()));
            if (win_len < 8) return false;
        }
        const uint8_t* p = window.data() + (at - win_at);
        type = emfhost::le32(p);
        size = emfhost::le32(p + 4);
        return true;
    };
    uint64_t n = 0, at = 0, len = f.length();
    uint32_t type = 0, size = 0;
    while (at + 8 <= len && header(at, type, size)) {
        ++n;
        if (type == EMR_EOF || size < 8 || size > len - at) break;
        at += size;
    }
    return n;
}

// The records of the stretch [from, to) of the file, found by stepping through their
// sizes from the first; the last is the one whose end is `to` when the sizes lead there.
RecordSpan span_of(emfhost::HostFileBase& f, int64_t from, int64_t to) {
    RecordSpan s;
    if (from < 0) return s;
    s.first = s.last = from;
    s.first_type = s.last_type = le32_at(f, uint64_t(from));
    int64_t at = from;
    for (int steps = 0; steps < 4096; ++steps) {
        uint32_t size = le32_at(f, uint64_t(at) + 4);
        if (size < 8 || at + size >= to) break;
        at += size;
        s.last = at;
        s.last_type = le32_at(f, uint64_t(at));
    }
    return s;
}

uint32_t saved_position(emfhost::HostSession& s) {
    std::array<uint8_t, EMF_SAVEDATA_SIZE> save = s.get_data();
    return emfhost::le32(save.data());
}

// At most this many reads: enough for a break after every record (a record takes at
// least 8 bytes), so that a conversion that never ends still stops.
uint32_t read_cap(uint64_t file_length) {
    uint64_t cap = std::max<uint64_t>(1u << 20, file_length / 8 + 2);
    return uint32_t(std::min<uint64_t>(cap, 0xFFFFFFFFu));
}

RunOptions options_of(const Args& a, uint32_t break_every, uint64_t file_length) {
    RunOptions o;
    o.read_cap = read_cap(file_length);
    o.leaving_exit = a.leaving;
    o.break_every = break_every;
    o.host64 = a.host64;
    o.option112 = a.option112;
    o.extended = a.extended;
    o.keep_calls = false;
    return o;
}

// Makes a recorder the running one for a scope and puts the previous one back after: a
// conversion driven from inside a host call of another must not leave its recorder behind.
class RunningRecorder {
public:
    explicit RunningRecorder(emfhost::Recorder* r) : previous_(emfhost::Recorder::current()) {
        emfhost::Recorder::current() = r;
    }
    ~RunningRecorder() { emfhost::Recorder::current() = previous_; }
    RunningRecorder(const RunningRecorder&) = delete;
    RunningRecorder& operator=(const RunningRecorder&) = delete;

private:
    emfhost::Recorder* previous_;
};

// A conversion driven one entry point at a time (open, section, then one read per step),
// so that it can go along with another; its calls go to the sink in the options.
class Stepper {
public:
    Stepper(const emfhost::ModuleApi& api, emfhost::HostFileBase& source, const RunOptions& o)
        : file_(source, source.length()), session_(make(api, o)), cap_(o.read_cap) {}
    ~Stepper() {
        RunningRecorder running(&session_->recorder);
        session_.reset();
    }
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;

    // Runs the next entry point; false when the conversion is over (nothing ran).
    bool step() {
        if (over_) return false;
        emfhost::HostSession& s = *session_;
        RunningRecorder running(&s.recorder);
        read_from_ = resume_at_;
        if (stage_ == 0) {
            stage_ = 1;
            if (!s.proc || !s.input) return !(over_ = true);
            std::optional<uint16_t> st = s.open();
            over_ = !st || *st != EMF_STATUS_OK;
            return true;
        }
        if (stage_ == 1) {
            stage_ = 2;
            std::optional<uint16_t> st = s.section();
            over_ = !st;
            return true;
        }
        if (s.reads_done >= cap_) return !(over_ = true);
        std::optional<uint16_t> st = s.read();
        if (st) ++reads_;
        resume_at_ = -1;
        if (!st || *st != EMF_STATUS_OK || s.recorder.eof_answered_stop) over_ = true;
        else resume_at_ = saved_position(s);
        return true;
    }
    // 0 before the first step, 1 after open, 2 after section and the reads.
    int stage() const { return stage_; }
    bool over() const { return over_; }
    // Reads that returned (one left by the error exit is not counted).
    uint64_t reads() const { return reads_; }
    // Where the last read started (0 for the first) and where the next one resumes (-1:
    // there is none).
    int64_t read_from() const { return read_from_; }
    int64_t resume_at() const { return resume_at_; }

private:
    std::unique_ptr<emfhost::HostSession> make(const emfhost::ModuleApi& api, const RunOptions& o) {
        RunningRecorder keep(emfhost::Recorder::current());
        return std::make_unique<emfhost::HostSession>(api, file_, o);
    }
    emfhost::PrefixFile file_;
    std::unique_ptr<emfhost::HostSession> session_;
    uint32_t cap_;
    int stage_ = 0;
    bool over_ = false;
    uint64_t reads_ = 0;
    int64_t read_from_ = 0, resume_at_ = 0;
};

// The EMR_EOF record that closes a file cut short: type 14, size 20, no palette
// entries, offPalEntries 16, nSizeLast 20.
std::vector<uint8_t> eof_record() {
    std::vector<uint8_t> out;
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Finds the records errors come from, going along with the conversion that reports them:
// a second conversion with a break after every record is stepped until it has reported
// as many errors, and the stretch of records of the read each came from is taken. A
// stretch of several records is narrowed down to one by converting the file cut after
// each record of it (read through the file, never copied): an error belongs to the first
// record whose cut already reports it. Records that look ahead past the cut may blur
// this; the stretch is then kept. Only the errors of one read are held at a time.
class Locator : public emfhost::CallSink {
public:
    Locator(const emfhost::ModuleApi& api, emfhost::HostFileBase& source, const Args& a)
        : api_(api), source_(source), args_(a) {}

    // The record of error number k (1-based, asked in order) whose code is `code`.
    RecordSpan locate(uint64_t k, uint32_t code) {
        if (!stepper_) {
            RunOptions o = options_of(args_, 1, source_.length());
            o.sink = this;
            stepper_ = std::make_unique<Stepper>(api_, source_, o);
        }
        while (!lost_ && seen_ < k) {
            size_t before = pending_.size();
            int stage = stepper_->stage();
            if (!stepper_->step()) break;
            if (pending_.size() == before) continue;
            RecordSpan s;
            if (stage < 2) {
                s = span_of(source_, 0, 1);
            } else {
                int64_t from = stepper_->read_from(), to = stepper_->resume_at();
                if (to < 0) to = int64_t(source_.length());
                s = span_of(source_, from, to > from ? to : from + 1);
            }
            std::vector<RecordSpan> group(pending_.size() - before, s);
            narrow(group, seen_ - group.size());
            for (const RecordSpan& g : group) ready_.push_back(g);
        }
        if (lost_ || ready_.empty() || pending_.empty()) {
            lost_ = true;
            return {};
        }
        RecordSpan s = ready_.front();
        uint32_t theirs = pending_.front();
        ready_.pop_front();
        pending_.pop_front();
        if (theirs != code) lost_ = true;
        return lost_ ? RecordSpan{} : s;
    }

    void on_call(const Call& c) override {
        if (c.routine != EMF_RTN_ERROR || c.args.empty()) return;
        pending_.push_back(c.args[0]);
        ++seen_;
    }

private:
    // Narrows a group of errors of the same stretch; first is the 0-based number of the
    // group's first error in the whole conversion.
    void narrow(std::vector<RecordSpan>& group, uint64_t first) {
        RecordSpan s = group.front();
        if (s.first < 0 || s.first == s.last || cuts_ > kMaxCuts) return;
        std::vector<RecordSpan> narrowed(group.size());
        size_t assigned = 0;
        int64_t at = s.first;
        uint64_t len = source_.length();
        while (assigned < group.size() && at < s.last && cuts_ <= kMaxCuts) {
            uint32_t size = le32_at(source_, uint64_t(at) + 4);
            if (size < 8 || uint64_t(at) + size > len) break;
            ++cuts_;
            emfhost::PrefixFile cut(source_, uint64_t(at) + size, eof_record());
            uint64_t errors_here = 0;
            {
                RunningRecorder keep(emfhost::Recorder::current());
                errors_here = emfhost::run_document(api_, cut, options_of(args_, 0, len)).error_count;
            }
            uint32_t type = le32_at(source_, uint64_t(at));
            while (assigned < group.size() && first + assigned < errors_here) {
                narrowed[assigned] = {at, at, type, type};
                ++assigned;
            }
            at += size;
        }
        if (at == s.last)
            for (; assigned < group.size(); ++assigned) narrowed[assigned] = {s.last, s.last, s.last_type, s.last_type};
        if (assigned == group.size()) group = narrowed;
    }

    static constexpr size_t kMaxCuts = 256;
    const emfhost::ModuleApi& api_;
    emfhost::HostFileBase& source_;
    const Args& args_;
    std::unique_ptr<Stepper> stepper_;
    // Error codes the stepped conversion reported and their records, not yet asked for.
    std::deque<uint32_t> pending_;
    std::deque<RecordSpan> ready_;
    uint64_t seen_ = 0;
    size_t cuts_ = 0;
    bool lost_ = false;
};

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

// The same call, for comparing two conversions (routine 91: with the id written).
bool same_call(const Call& x, const Call& y) {
    return x.routine == y.routine && x.args == y.args && x.null_payload == y.null_payload && x.payload == y.payload &&
           x.text == y.text && (x.routine != EMF_RTN_PATTERN || x.answer == y.answer);
}

std::string describe_line(const Call& c) {
    std::vector<uint64_t> args;
    return emfhost::text_line(emfhost::describe(emfhost::view_of(c, args)));
}

// Compares the calls of a conversion without breaks, as they come, with those of a
// conversion with a break after every record, stepped along one read at a time; only the
// calls of one read of the second are held. Routine 5 is left out of both.
class ResumeComparer : public emfhost::CallSink {
public:
    ResumeComparer(const emfhost::ModuleApi& api, emfhost::HostFileBase& source, const Args& a) : theirs_(*this) {
        RunOptions o = options_of(a, 1, source.length());
        o.sink = &theirs_;
        broken_ = std::make_unique<Stepper>(api, source, o);
    }

    void on_call(const Call& c) override {
        if (c.routine == EMF_RTN_BREAK) return;
        ++mine_count_;
        while (queue_.empty() && broken_->step()) {
        }
        if (queue_.empty()) {
            note_difference(&c, nullptr);
            return;
        }
        if (!differs_ && !same_call(c, queue_.front())) note_difference(&c, &queue_.front());
        queue_.pop_front();
    }

    // Runs the second conversion to its end once the first is over.
    void finish() {
        while (!differs_ && queue_.empty() && broken_->step()) {
        }
        if (!differs_ && !queue_.empty()) note_difference(nullptr, &queue_.front());
        while (broken_->step()) {
        }
    }

    bool differs_ = false;
    uint64_t diff_at = 0;
    std::string mine_line, theirs_line;
    uint64_t mine_count_ = 0, theirs_count_ = 0;
    uint64_t broken_reads() const { return broken_->reads(); }

private:
    struct Theirs : emfhost::CallSink {
        explicit Theirs(ResumeComparer& o) : owner(o) {}
        void on_call(const Call& c) override {
            if (c.routine == EMF_RTN_BREAK) return;
            ++owner.theirs_count_;
            if (!owner.differs_) owner.queue_.push_back(c);
        }
        ResumeComparer& owner;
    };

    void note_difference(const Call* mine, const Call* theirs) {
        if (differs_) return;
        differs_ = true;
        diff_at = mine ? mine_count_ : theirs_count_ - queue_.size() + 1;
        mine_line = mine ? describe_line(*mine) : "(no more calls)";
        theirs_line = theirs ? describe_line(*theirs) : "(no more calls)";
        queue_.clear();
    }

    Theirs theirs_;
    std::unique_ptr<Stepper> broken_;
    std::deque<Call> queue_;
};

int resume_check(const emfhost::ModuleApi& api, emfhost::HostFileBase& source, const Args& a) {
    ResumeComparer cmp(api, source, a);
    RunOptions o = options_of(a, 0, source.length());
    o.sink = &cmp;
    emfhost::PrefixFile file(source, source.length());
    RunResult plain = emfhost::run_document(api, file, o);
    cmp.finish();
    std::printf("resume check of %s: %zu reads without breaks, %llu reads with a break after every record\n",
                a.file.c_str(), plain.read_statuses.size(), static_cast<unsigned long long>(cmp.broken_reads()));
    if (!cmp.differs_) {
        std::printf("resume check: the %llu calls (routine 5 left out) are identical\n",
                    static_cast<unsigned long long>(cmp.mine_count_));
        if (plain.error_count) {
            std::fprintf(stderr, "emfilter: %s: %llu errors were reported to routine 20\n", a.file.c_str(),
                         static_cast<unsigned long long>(plain.error_count));
            return kExitErrors;
        }
        return kExitOk;
    }
    std::printf("resume check: the call sequences differ at call %llu (routine 5 left out)\n",
                static_cast<unsigned long long>(cmp.diff_at));
    std::printf("  without breaks: %s\n", cmp.mine_line.c_str());
    std::printf("  with breaks:    %s\n", cmp.theirs_line.c_str());
    std::printf("  calls: %llu without breaks, %llu with breaks\n", static_cast<unsigned long long>(cmp.mine_count_),
                static_cast<unsigned long long>(cmp.theirs_count_));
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

// Standard output through one large buffer written with write(2). While held, nothing is
// written (the buffer grows), so that what was traced can still be dropped.
class TraceOut : public std::streambuf {
public:
    TraceOut() : buf_(kSize) { setp(buf_.data(), buf_.data() + buf_.size()); }
    ~TraceOut() override { flush(); }
    TraceOut(const TraceOut&) = delete;
    TraceOut& operator=(const TraceOut&) = delete;

    void hold(bool on) {
        held_ = on;
        if (!on && size_t(pptr() - pbase()) >= kSize) flush();
    }
    void drop() { setp(buf_.data(), buf_.data() + buf_.size()); }
    void flush() {
        const char* p = pbase();
        size_t left = size_t(pptr() - p);
        while (left && !failed_) {
            ssize_t n = ::write(1, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) failed_ = true;
            else p += n, left -= size_t(n);
        }
        drop();
    }

protected:
    int overflow(int c) override {
        if (held_) {
            size_t used = size_t(pptr() - pbase());
            buf_.resize(buf_.size() * 2);
            setp(buf_.data(), buf_.data() + buf_.size());
            pbump(int(used));
        } else {
            flush();
        }
        if (c != traits_type::eof()) {
            *pptr() = char(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            std::streamsize room = epptr() - pptr();
            if (room == 0) {
                overflow(traits_type::eof());
                continue;
            }
            std::streamsize k = std::min(room, n - done);
            std::memcpy(pptr(), s + done, size_t(k));
            pbump(int(k));
            done += k;
        }
        return n;
    }
    int sync() override {
        if (!held_) flush();
        return 0;
    }

private:
    static constexpr size_t kSize = 1u << 16;
    std::vector<char> buf_;
    bool held_ = false;
    bool failed_ = false;
};

// The errors for the listing on stderr after the trace, spooled to a temporary file so
// that their number does not weigh on memory (written straight to stderr when no
// temporary file can be made).
class ErrorListing {
public:
    explicit ErrorListing(const std::string& file) : file_(file), spool_(std::tmpfile()) {}
    ~ErrorListing() {
        if (spool_) std::fclose(spool_);
    }
    ErrorListing(const ErrorListing&) = delete;
    ErrorListing& operator=(const ErrorListing&) = delete;

    void add(uint32_t code, const RecordSpan& s) {
        std::fprintf(spool_ ? spool_ : stderr, "emfilter: %s: error %u (%s) %s\n", file_.c_str(), code,
                     emfhost::error_meaning(code).c_str(), span_words(s).c_str());
    }
    void print() {
        if (!spool_) return;
        std::rewind(spool_);
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, spool_)) > 0) std::fwrite(buf, 1, n, stderr);
    }

private:
    std::string file_;
    std::FILE* spool_;
};

// Hands each call to the trace writer as it is made, errors with their records.
class LiveTrace final : public emfhost::CallSink {
public:
    LiveTrace(emfhost::TraceWriter& w, Locator& l, ErrorListing& e) : writer_(w), locator_(l), listing_(e) {}
    void on_call(const Call& c) override {
        if (c.routine != EMF_RTN_ERROR || c.args.empty()) {
            writer_.call(c);
            return;
        }
        RecordSpan s = locator_.locate(++errors_, c.args[0]);
        listing_.add(c.args[0], s);
        writer_.call(c, s);
    }

private:
    emfhost::TraceWriter& writer_;
    Locator& locator_;
    ErrorListing& listing_;
    uint64_t errors_ = 0;
};

}  // namespace

int run_trace(int argc, char** argv) {
    Args a;
    if (int st = parse(argc, argv, a); st >= 0) return st;

    // A regular file is read through as the module asks; anything else (a pipe, say) is
    // read whole first, as its length is not known before.
    emfhost::DiskFile disk(a.file);
    std::unique_ptr<emfhost::MemoryFile> whole;
    emfhost::HostFileBase* source = &disk;
    if (!disk.ok() || disk.directory()) {
        std::fprintf(stderr, "emfilter: cannot read %s: %s\n", a.file.c_str(),
                     disk.ok() ? "it is a directory" : std::strerror(disk.error()));
        return kExitUnreadable;
    }
    if (!disk.regular()) {
        std::vector<uint8_t> bytes;
        if (!emfhost::read_file(a.file, bytes)) {
            std::fprintf(stderr, "emfilter: cannot read %s: %s\n", a.file.c_str(), std::strerror(errno));
            return kExitUnreadable;
        }
        whole = std::make_unique<emfhost::MemoryFile>(std::move(bytes));
        source = whole.get();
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

    auto unreadable = [&]() {
        if (disk.error() == 0) return false;
        std::fprintf(stderr, "emfilter: cannot read %s: %s\n", a.file.c_str(), std::strerror(disk.error()));
        return true;
    };

    if (a.resume_check) {
        int st = resume_check(module.api, *source, a);
        return unreadable() ? kExitUnreadable : st;
    }

    TraceOut out;
    std::ostream os(&out);
    std::unique_ptr<emfhost::TraceSink> sink =
        a.summary ? emfhost::make_summary_sink(os, a.json)
                  : a.json ? emfhost::make_json_sink(os) : emfhost::make_text_sink(os);
    emfhost::TraceWriter w;
    w.add(sink.get());
    Locator locator(module.api, *source, a);
    ErrorListing listing(a.file);
    LiveTrace live(w, locator, listing);
    RunOptions o = options_of(a, a.break_every, source->length());
    o.sink = &live;
    // The summary counts routines and codes: it needs no payload.
    o.payloads = !a.summary;

    auto t0 = std::chrono::steady_clock::now();
    emfhost::HostSession s(module.api, *source, o);
    emfhost::Recorder& rec = s.recorder;
    if (!s.proc || !s.input) {
        std::fprintf(stderr, "emfilter: %s: the module could not allocate its %s\n", a.file.c_str(),
                     !s.proc ? "document record" : "input block");
        return kExitErrors;
    }
    out.hold(true);
    w.begin({a.file, source->length()});
    std::optional<uint16_t> opened = s.open();
    if (opened && *opened == EMF_STATUS_NOT_EMF) {
        out.drop();
        std::fprintf(stderr,
                     "emfilter: %s is not an EMF file (it does not start with an EMR_HEADER record "
                     "carrying the \" EMF\" signature)\n",
                     a.file.c_str());
        return kExitNotEmf;
    }
    out.hold(false);
    uint16_t open_status = opened ? *opened : 0;
    w.entry({"VwStreamOpen", 0, opened ? int32_t(*opened) : -1, -1});
    bool section_done = false;
    if (opened && *opened == EMF_STATUS_OK) {
        section_done = s.section().has_value();
        w.entry({"VwStreamSection", 0, section_done ? 0 : -1, -1});
    }
    const uint32_t cap = o.read_cap;
    bool hit_read_cap = false;
    std::optional<uint16_t> last_status;
    uint32_t reads = 0;
    while (section_done) {
        if (s.reads_done >= cap) {
            hit_read_cap = true;
            break;
        }
        std::optional<uint16_t> r = s.read();
        ++reads;
        int64_t resume = -1;
        if (r && *r == EMF_STATUS_OK && !rec.eof_answered_stop) resume = saved_position(s);
        w.entry({"VwStreamRead", reads, r ? int32_t(*r) : -1, resume});
        if (!r) break;
        last_status = *r;
        if (resume < 0) break;
    }
    s.finish();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    emfhost::TraceEnd end;
    end.calls = rec.call_count;
    end.errors = rec.error_count;
    end.reads = reads;
    end.records = a.summary ? count_records(*source) : 0;
    end.records_with_output = rec.record_questions;
    end.reached_eof = rec.eof_asked;
    end.seconds = seconds;
    w.end(end);
    os.flush();
    out.flush();

    listing.print();
    if (open_status == EMF_STATUS_NO_MEMORY)
        std::fprintf(stderr, "emfilter: %s: the module ran out of memory while opening the file\n", a.file.c_str());
    if (hit_read_cap)
        std::fprintf(stderr, "emfilter: %s: the conversion did not end within %u reads\n", a.file.c_str(), reads);
    if (last_status && *last_status == EMF_STATUS_NO_MEMORY)
        std::fprintf(stderr, "emfilter: %s: the module ran out of memory while converting\n", a.file.c_str());
    if (rec.left_by_longjmp)
        std::fprintf(stderr, "emfilter: %s: the conversion ended at the first error (leaving error exit)\n",
                     a.file.c_str());
    else if (section_done && !rec.eof_asked && last_status && *last_status != EMF_STATUS_OK)
        std::fprintf(stderr, "emfilter: %s: the conversion stopped before EMR_EOF (read status %u)\n",
                     a.file.c_str(), *last_status);
    if (unreadable()) return kExitUnreadable;

    bool failed = rec.error_count != 0 || open_status != EMF_STATUS_OK || hit_read_cap || rec.left_by_longjmp ||
                  (last_status && *last_status == EMF_STATUS_NO_MEMORY);
    return failed ? kExitErrors : kExitOk;
}
