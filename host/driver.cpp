/*
 * Drives one document conversion through the module's entry points and gathers what the host saw.
 * run_document builds a HostSession, whose constructor allocates, sets up the input and registers
 * the recorder's routines. The open, section and read steps then go through run, which makes the
 * session's recorder current and tells whether the call came back normally. The recorder fills as
 * the module calls the host, and run_document marks the stages by noting its call count after each
 * step. finish must run before the results are collected.
 */
#include "driver.h"

#include <cstring>

#include "platform/plxut.h"

namespace emfhost {

namespace {
constexpr uint32_t kBufferOption = 112;
constexpr uint8_t kSentinel = 0x88;
}  // namespace

HostSession::HostSession(const ModuleApi& a, HostFileBase& f, const RunOptions& opts) : api(a), file(f) {
    // Works on a copy so the caller's options stay unchanged. host64 can only be switched on here:
    // a true value already in opts.file survives a false opts.host64.
    FileOptions fo = opts.file;
    if (opts.host64) fo.host64 = true;
    file.set_options(fo);
    recorder.leaving_exit = opts.leaving_exit;
    recorder.breaks.every = opts.break_every;
    recorder.breaks.stop_at_eof = opts.stop_at_eof;
    recorder.next_pattern_id = opts.pattern_id_start;
    recorder.tail_fill = opts.tail_fill;
    recorder.sink = opts.sink;
    recorder.keep_calls = opts.keep_calls;
    recorder.keep_payloads = opts.payloads;
    file_info.fill(kSentinel);
    // The destructor puts this recorder back, so nested sessions must end in reverse order of
    // their construction.
    previous_ = Recorder::current();
    Recorder::current() = &recorder;

    extended_ = opts.extended;
    proc = api.AllocProc();
    // input is still null here, so finish later skips the close, the local-down and the free.
    if (!proc) return;
    if (opts.option112) {
        uint32_t v = *opts.option112;
        UTSetGlobalOption(kBufferOption, &v, sizeof(v));
    }
    api.LocalUp(file.file(), &input, proc);
    if (opts.option112) UTSetGlobalOption(kBufferOption, nullptr, 0);
    recorder.register_all(api.SetSoRtn, api.SetUser, proc);
}

HostSession::~HostSession() {
    finish();
    Recorder::current() = previous_;
}

void HostSession::finish() {
    if (finished_) return;
    finished_ = true;
    if (proc && input) api.StreamClose(input, proc);
    if (input) {
        // The order matters: the close needs both blocks, so it runs before LocalDown takes the
        // input and before proc is freed.
        HostFile* back = nullptr;
        api.LocalDown(input, &back);
        file_handed_back = back == file.file();
        input = nullptr;
    }
    if (proc) api.FreeProc(proc);
    proc = nullptr;
}

template <class Body> bool HostSession::run(Body&& body) {
    // Set again on each call, because another session may have become current since the
    // constructor ran.
    Recorder::current() = &recorder;
    return guarded(recorder, body);
}

std::optional<uint16_t> HostSession::open() {
    uint16_t status = 0;
    file_info.fill(kSentinel);
    if (extended_) {
        uint32_t on = EMF_EXTENDED_REQUEST;
        UTSetGlobalOption(EMF_OPTION_EXTENDED, &on, sizeof(on));
    }
    bool returned = run([&] { status = api.StreamOpen(input, 0, "document.emf", file_info.data(), proc); });
    // Reached after a longjmp exit too, since run returns false then, so the option does not stay
    // set for later calls.
    if (extended_) UTSetGlobalOption(EMF_OPTION_EXTENDED, nullptr, 0);
    if (!returned) return std::nullopt;
    return status;
}

std::optional<uint16_t> HostSession::section() {
    uint16_t status = 0;
    if (!run([&] { status = api.StreamSection(input, proc); })) return std::nullopt;
    return status;
}

std::optional<uint16_t> HostSession::read() {
    uint16_t status = 0;
    bool ok = run([&] { status = api.StreamRead(input, proc); });
    // Counted before the result is checked, so a read that left by longjmp also uses up one of
    // read_cap.
    ++reads_done;
    if (!ok) return std::nullopt;
    return status;
}

std::array<uint8_t, EMF_SAVEDATA_SIZE> HostSession::get_data() {
    std::array<uint8_t, EMF_SAVEDATA_SIZE> save;
    save.fill(kSentinel);
    api.GetData(save.data(), proc);
    return save;
}

void HostSession::set_data(const std::array<uint8_t, EMF_SAVEDATA_SIZE>& save) { api.SetData(save.data(), proc); }

RunResult run_document(const ModuleApi& api, HostFileBase& file, const RunOptions& opts) {
    RunResult res;
    file.reset_counts();
    {
        HostSession s(api, file, opts);
        Recorder& rec = s.recorder;
        if (!s.proc) {
            res.alloc_failed = true;
        } else if (!s.input) {
            res.no_input = true;
        } else {
            std::optional<uint16_t> st = s.open();
            res.open_end = size_t(rec.call_count);
            res.section_end = res.open_end;
            res.file_info = s.file_info;
            if (!st) {
                res.left_in = Stage::Open;
            } else {
                res.open_status = *st;
            }
            if (st && *st == EMF_STATUS_OK) {
                std::optional<uint16_t> sec = s.section();
                res.section_end = size_t(rec.call_count);
                if (!sec) res.left_in = Stage::Section;
                res.section_done = sec.has_value();
            }
            if (res.section_done && opts.after_section) opts.after_section(s);
            while (res.section_done && !s.stop) {
                // With read_cap 2 and two good reads, the third pass sets hit_read_cap without
                // reading. If the second read ends the document, the loop breaks first and the
                // flag stays false.
                if (s.reads_done >= opts.read_cap) {
                    res.hit_read_cap = true;
                    break;
                }
                std::optional<uint16_t> r = s.read();
                // Pushed before the exit check, so a read that left by longjmp gives read_ends one
                // entry more than read_statuses.
                res.read_ends.push_back(size_t(rec.call_count));
                if (!r) {
                    res.left_in = Stage::Read;
                    break;
                }
                res.read_statuses.push_back(*r);
                if (*r != EMF_STATUS_OK || rec.eof_answered_stop) break;
                if (opts.between_reads) opts.between_reads(s);
            }
        }
        // Called explicitly because it sets file_handed_back, and because calls recorded during
        // the close must be in the recorder before its lists are moved out.
        s.finish();
        res.file_handed_back = s.file_handed_back;
        res.left_by_longjmp = rec.left_by_longjmp;
        res.reached_eof = rec.eof_asked;
        res.foreign_user_pairs = size_t(rec.foreign_user_pairs);
        res.call_count = rec.call_count;
        res.error_count = rec.error_count;
        res.errors = std::move(rec.errors);
        res.calls = std::move(rec.calls);
    }
    res.file_counts = file.counts();
    res.host_reads = res.file_counts.reads;
    res.host_seeks = res.file_counts.seeks + res.file_counts.seeks64;
    res.host_tells = res.file_counts.tells + res.file_counts.tells64;
    return res;
}

}  // namespace emfhost
