#pragma once
// The host sequence: allocate, local-up, register, open, section, reads, close, local-down, free.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_file.h"
#include "module_api.h"
#include "recorder.h"

namespace emfhost {

class HostSession;

// Options of one conversion.
struct RunOptions {
    // Routine 20 leaves by longjmp instead of returning.
    bool leaving_exit = false;
    // Routine 5 answers stop at every Nth code-10 question (0: never).
    uint32_t break_every = 0;
    // Routine 5 answers stop to the code-2 (EMR_EOF) question.
    bool stop_at_eof = true;
    // The host file offers the 64-bit seek and tell.
    bool host64 = false;
    // Global option 112 during VwLocalUp (unset: the option is absent).
    std::optional<uint32_t> option112;
    // Asks for extended output: the global option EMF_OPTION_EXTENDED is set during
    // VwStreamOpen (and removed after it).
    bool extended = false;
    // At most this many VwStreamRead calls.
    uint32_t read_cap = 1u << 20;
    // First id routine 91 answers.
    uint32_t pattern_id_start = 1;
    // Bytes routine 96 writes into the tail (nothing when unset).
    std::optional<std::array<uint8_t, 32>> tail_fill;
    // Faults of the host file (host64 above is applied on top).
    FileOptions file;
    // Called after VwStreamSection succeeded, before the first read.
    std::function<void(HostSession&)> after_section;
    // Called after each read that neither failed nor reached a stop at EMR_EOF.
    std::function<void(HostSession&)> between_reads;
    // Told of every call as it is recorded.
    CallSink* sink = nullptr;
    // Keep every call and error code in the result; when off, RunResult::calls and errors
    // stay empty (the sink still sees each call, and the counts below are kept).
    bool keep_calls = true;
    // Copy payloads and face names into the calls; when off they reach the sink (and
    // the kept calls) with their arguments only, null_payload still telling whether the
    // reference was null.
    bool payloads = true;
};

// Where a leaving error exit left.
enum class Stage { None, Open, Section, Read };

// What one conversion did.
struct RunResult {
    // VwAllocProc returned null (nothing else ran).
    bool alloc_failed = false;
    // VwLocalUp stored a null input block (nothing was opened).
    bool no_input = false;
    uint16_t open_status = 0;
    // True when VwStreamSection ran to its end.
    bool section_done = false;
    std::vector<uint16_t> read_statuses;
    std::vector<Call> calls;
    std::vector<uint32_t> errors;
    // Calls and error reports, counted also when they are not kept.
    uint64_t call_count = 0;
    uint64_t error_count = 0;
    // Routine 5 was asked the code-2 question.
    bool reached_eof = false;
    bool left_by_longjmp = false;
    Stage left_in = Stage::None;
    bool hit_read_cap = false;
    // Call counts at the end of VwStreamOpen, of VwStreamSection and of each read (counts
    // of all calls, also when they are not kept).
    size_t open_end = 0;
    size_t section_end = 0;
    std::vector<size_t> read_ends;
    // The 50-byte file information record after VwStreamOpen (sentinel 0x88 elsewhere).
    std::array<uint8_t, EMF_FILEINFO_SIZE> file_info{};
    // VwLocalDown handed back the host file that was given to VwLocalUp.
    bool file_handed_back = false;
    // Calls whose user pair was not the one given to VwSetUser.
    size_t foreign_user_pairs = 0;
    // Host file operations during the conversion.
    FileCounts file_counts;
    uint64_t host_reads = 0, host_seeks = 0, host_tells = 0;
};

// One document on the recording host; tests drive the entry points one by one.
class HostSession {
public:
    // VwAllocProc, VwLocalUp (with option 112) and the registrations.
    HostSession(const ModuleApi& api, HostFileBase& file, const RunOptions& opts);
    // VwStreamClose, VwLocalDown and VwFreeProc, for whatever exists.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Each entry point under the chosen error exit; nullopt when routine 20 left by longjmp.
    std::optional<uint16_t> open();
    std::optional<uint16_t> section();
    std::optional<uint16_t> read();
    // The save area copied out (sentinel-filled first) and in.
    std::array<uint8_t, EMF_SAVEDATA_SIZE> get_data();
    void set_data(const std::array<uint8_t, EMF_SAVEDATA_SIZE>& save);
    // Runs VwStreamClose, VwLocalDown and VwFreeProc now (the destructor then does nothing).
    void finish();

    const ModuleApi& api;
    HostFileBase& file;
    Recorder recorder;
    FilterProc* proc = nullptr;
    InputBlock* input = nullptr;
    // The file information record given to VwStreamOpen, 0x88 before the call.
    std::array<uint8_t, EMF_FILEINFO_SIZE> file_info;
    // VwLocalDown handed back the host file (set by finish).
    bool file_handed_back = false;
    // Reads done so far.
    uint32_t reads_done = 0;
    // Set by a hook to end the conversion.
    bool stop = false;

private:
    template <class Body> bool run(Body&& body);
    Recorder* previous_ = nullptr;
    bool finished_ = false;
    bool extended_ = false;
};

// Converts a whole document: the full host sequence with the options.
RunResult run_document(const ModuleApi& api, HostFileBase& file, const RunOptions& opts = {});

}  // namespace emfhost
