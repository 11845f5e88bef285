#pragma once
// Trace outputs as plug-ins behind one small interface: a text sink (one line per host
// call), a JSON Lines sink (one object per line) and a summary sink (counts). A
// TraceWriter decodes each call once and hands the description to every sink.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "emfilter/emfilter.h"
#include "recorder.h"
#include "trace/describe.h"
#include "trace/run_text.h"

namespace emfhost {

// What is traced.
struct TraceBegin {
    std::string file;
    uint64_t file_size = 0;
};

// The result of one entry point of the host sequence.
struct EntryResult {
    // "VwStreamOpen", "VwStreamSection", "VwStreamRead".
    std::string entry;
    // 1-based count of the reads; 0 for the other entry points.
    uint32_t read = 0;
    // The status returned, or -1 when routine 20 left by longjmp.
    int32_t status = 0;
    // Where the next read resumes (reads only), or -1 when not known.
    int64_t resume_at = -1;
};

// Where the record of a call lies, when the tool could find it.
struct RecordSpan {
    // First and last record start of the stretch the call came from (-1: unknown).
    int64_t first = -1, last = -1;
    uint32_t first_type = 0, last_type = 0;
};

// Totals at the end of a trace.
struct TraceEnd {
    uint64_t calls = 0;
    uint64_t errors = 0;
    uint64_t reads = 0;
    // Records in the file up to EMR_EOF by a walk of the record headers.
    uint64_t records = 0;
    // Records after which the module asked whether to stop.
    uint64_t records_with_output = 0;
    bool reached_eof = false;
    double seconds = 0;
};

// One decoded call as the sinks receive it.
struct TracedCall {
    uint64_t seq = 0;
    const Call* raw = nullptr;
    Description what;
    RecordSpan record;
};

// The whole string of one text run, told after its item 0x401.
struct TextRun {
    // Sequence number of the 0x401 call.
    uint64_t seq = 0;
    // Characters sent (host routines 1 and 2) between 0x400 and 0x401.
    uint64_t chars = 0;
    // The string decoded, UTF-8.
    std::string text;
};

// A trace output.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Before the first call.
    virtual void begin(const TraceBegin& b) = 0;
    // After an entry point returned.
    virtual void entry(const EntryResult& e) = 0;
    // One host call.
    virtual void call(const TracedCall& c) = 0;
    // After the call that ended a text run.
    virtual void text_run(const TextRun&) {}
    // After the last call.
    virtual void end(const TraceEnd& e) = 0;
    // False when call() needs only the raw call (TracedCall::what is then left as it
    // was); the writer decodes a call only when some sink wants it. Asked of every sink
    // that may want descriptions, once per call, right before call(), with the seq, raw
    // and record of t set.
    virtual bool wants_description(const TracedCall& t) const {
        (void)t;
        return true;
    }
    // False when the sink never wants a description (asked when it is added; the writer
    // then never asks wants_description for it).
    virtual bool wants_descriptions() const { return true; }
    // False when the sink never wants text runs (asked when it is added); the writer
    // gathers them only for sinks that do.
    virtual bool wants_text_runs() const { return true; }
};

// One line per call: "<routine> <name>[ <code> <code name>] field=value ...", and after
// each text run "# text "<the run's string>"".
std::unique_ptr<TraceSink> make_text_sink(std::ostream& out);
// One JSON object per line, of type "begin", "entry", "call" and "end".
std::unique_ptr<TraceSink> make_json_sink(std::ostream& out);
// Counts per routine and code, errors, records and time, written at the end (text or JSON).
std::unique_ptr<TraceSink> make_summary_sink(std::ostream& out, bool json);

// The text form of one described call (what the text sink prints for it).
std::string text_line(const Description& d);
// The same, appended to out.
void append_text_line(std::string& out, const Description& d);
// Appends the text line of the commonest calls (routine 5, move_to, line_to and the
// points items of a well-formed size) straight from the raw call, as text_line would
// give it from the description; false, with nothing appended, for any other call.
bool quick_text_line(const Call& c, std::string& out);
// The JSON line (without its newline) of a described call, as the JSON sink writes it.
void append_json_call(std::string& out, uint64_t seq, const Description& d);
// The same straight from the raw call, for the calls quick_text_line covers; false,
// with nothing appended, for any other call.
bool quick_json_call(const Call& c, uint64_t seq, std::string& out);

// Decodes calls once, keeps the character set of routine 90, gathers the characters of
// each text run, and feeds every sink.
class TraceWriter {
public:
    // Adds a sink (not owned).
    void add(TraceSink* sink) {
        sinks_.push_back(sink);
        if (sink->wants_descriptions()) describing_.push_back(sink);
        gather_runs_ = gather_runs_ || sink->wants_text_runs();
        plain_ = describing_.empty() && !gather_runs_;
    }
    void begin(const TraceBegin& b);
    void entry(const EntryResult& e);
    // One call; record tells where its record lies (errors), when known.
    void call(const Call& c, const RecordSpan& record = {}) {
        if (!plain_ || c.routine == EMF_RTN_CHARSET) {
            call_described(c, record);
            return;
        }
        traced_.seq = ++seq_;
        traced_.raw = &c;
        traced_.record = record;
        for (TraceSink* s : sinks_) s->call(traced_);
    }
    void end(const TraceEnd& e);

private:
    // call() when some sink may want descriptions or text runs, or the call sets the
    // character set.
    void call_described(const Call& c, const RecordSpan& record);
    // Keeps the characters of the open text run; tells the sinks its string at item 0x401.
    void gather_run(const Call& c, uint64_t seq);
    std::vector<TraceSink*> sinks_;
    // The sinks that may want descriptions.
    std::vector<TraceSink*> describing_;
    uint64_t seq_ = 0;
    uint32_t charset_ = 0;
    // Some sink wants text runs.
    bool gather_runs_ = false;
    // No sink wants descriptions nor text runs.
    bool plain_ = true;
    TracedCall traced_;
    std::vector<uint64_t> args_;
    // Inside a text run: the characters so far.
    bool in_run_ = false;
    std::vector<RunChar> run_;
};

// The decoder's view of a recorded call; args receives the widened arguments.
CallView view_of(const Call& c, std::vector<uint64_t>& args);

}  // namespace emfhost
