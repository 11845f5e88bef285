/*
 * Carries host calls from the trace writer to its sinks, which write text lines, JSON lines or a
 * closing summary. For each call TraceWriter sets a sequence number, asks the describing sinks
 * whether they need a description, decodes at most once for all of them, and then hands the same
 * TracedCall to every sink. Frequent calls skip decoding: a line sink composes a quick line
 * straight from the raw arguments and payload, and that line has to match what the description
 * would give. Characters are gathered on the side and delivered as one decoded run when the run
 * ends.
 */
#include "trace/sink.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "emfilter/emfilter.h"
#include "le32.h"
#include "trace/number.h"

namespace emfhost {

// The view owns nothing: its spans point into args and into c, so it is usable only while both
// stay alive and unchanged. The caller passes args in so that its storage can be reused from call
// to call.
CallView view_of(const Call& c, std::vector<uint64_t>& args) {
    args.assign(c.args.begin(), c.args.end());
    CallView v;
    v.routine = c.routine;
    v.args = args;
    // For this routine the bytes are the characters of the call's text, not its payload.
    if (c.routine == EMF_RTN_FONT_FACE) {
        v.data = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    } else {
        v.data = c.payload;
    }
    // The answer is copied for every call, but only these two routines mark it as meaningful.
    v.has_answer = c.routine == EMF_RTN_BREAK || c.routine == EMF_RTN_PATTERN;
    v.answer = c.answer;
    return v;
}

namespace {

void append_hex4(std::string& out, uint16_t v) {
    // Exactly "0x" and four digits; there is no terminator, so the length comes from put_hex.
    char buf[6];
    out.append(buf, size_t(put_hex(buf, v, 4) - buf));
}

// "<routine> <name>[ <code> <code name>]": the head of a text line and a summary key.
void append_call_key(std::string& out, const Description& d) {
    append_int(out, d.routine);
    out += ' ';
    out += d.routine_name;
    if (d.has_code) {
        out += ' ';
        append_hex4(out, d.code);
        out += ' ';
        out += d.code_name.empty() ? std::string_view("unknown") : std::string_view(d.code_name);
    }
}

std::string call_key(const Description& d) {
    std::string key;
    append_call_key(key, d);
    return key;
}

// Reads four bytes without a bounds check. The callers rely on quick_form having accepted the
// payload size first.
int32_t word_at(const std::vector<uint8_t>& p, size_t i) {
    return int32_t(le32(p.data() + i));
}

// Writes "<open>x,y<close>" of the two words at `at` into q; returns the end.
char* put_pair(char* q, const std::vector<uint8_t>& p, size_t at, char open, char close) {
    *q++ = open;
    q = put_int(q, word_at(p, at));
    *q++ = ',';
    q = put_int(q, word_at(p, at + 4));
    *q++ = close;
    return q;
}

// The first part of a quick line in each form, up to the fields.
struct QuickForm {
    const char* text;
    const char* json;
};

// For the calls with a quick form, its first part; null for every other call. A quick
// form is taken only where the description shows the same fields: known values and
// well-formed sizes.
[[gnu::always_inline]] inline const QuickForm* quick_form(const Call& c) {
    // The break forms already contain the field "question", so a field after them starts with a
    // comma. The item forms stop right after the opening brace, so their first field has none.
    // append_quick_fields depends on this difference.
    static constexpr QuickForm kRecord = {"5 break question=record",
                                          ",\"routine\":5,\"name\":\"break\",\"fields\":{\"question\":\"record\""};
    static constexpr QuickForm kEof = {"5 break question=eof",
                                       ",\"routine\":5,\"name\":\"break\",\"fields\":{\"question\":\"eof\""};
    static constexpr QuickForm kMoveTo = {"38 item 0x0317 move_to",
        ",\"routine\":38,\"name\":\"item\",\"code\":\"0x0317\",\"code_name\":\"move_to\",\"fields\":{"};
    static constexpr QuickForm kLineTo = {"38 item 0x0318 line_to",
        ",\"routine\":38,\"name\":\"item\",\"code\":\"0x0318\",\"code_name\":\"line_to\",\"fields\":{"};
    static constexpr QuickForm kPoints = {"38 item 0x0313 points",
        ",\"routine\":38,\"name\":\"item\",\"code\":\"0x0313\",\"code_name\":\"points\",\"fields\":{"};
    static constexpr QuickForm kPointsBegin = {"38 item 0x0307 points_begin",
        ",\"routine\":38,\"name\":\"item\",\"code\":\"0x0307\",\"code_name\":\"points_begin\",\"fields\":{"};
    static constexpr QuickForm kPointsEnd = {"38 item 0x0308 points_end",
        ",\"routine\":38,\"name\":\"item\",\"code\":\"0x0308\",\"code_name\":\"points_end\",\"fields\":{"};
    if (c.routine == EMF_RTN_BREAK) {
        if (c.args.size() != 2) return nullptr;
        // A break asking any other question goes through the full description.
        return c.args[0] == EMF_BREAK_RECORD ? &kRecord : c.args[0] == EMF_BREAK_EOF ? &kEof : nullptr;
    }
    // The size passed as the second argument has to equal the bytes actually held. On a mismatch
    // the call takes the described path, which can show it as raw bytes.
    if (c.routine != EMF_RTN_ITEM || c.args.size() != 2 || c.args[1] != c.payload.size()) return nullptr;
    size_t n = c.payload.size();
    switch (c.args[0]) {
    case EMF_ITEM_MOVE_TO: return n == 8 ? &kMoveTo : nullptr;
    case EMF_ITEM_LINE_TO: return n == 8 ? &kLineTo : nullptr;
    // The limit of 1024 bytes is 128 points of 8 bytes, which is what the fixed buffer in
    // append_quick_fields holds. Raise both together. Larger, empty or uneven payloads are
    // described instead.
    case EMF_ITEM_POINTS: return n >= 8 && n <= 1024 && n % 8 == 0 ? &kPoints : nullptr;
    case EMF_ITEM_POINTS_BEGIN:
        // A kind without a name would leave append_quick_fields a null pointer to append, so it is
        // turned away here.
        return n == 8 && points_kind_name(uint32_t(word_at(c.payload, 0))) ? &kPointsBegin : nullptr;
    case EMF_ITEM_POINTS_END: return n == 0 ? &kPointsEnd : nullptr;
    default: return nullptr;
    }
}

// Writes a whole line through the stream's buffer (a line per call: the stream's sentry
// would cost more than the copy).
void put(std::ostream& out, const std::string& line) {
    std::streambuf* b = out.rdbuf();
    // A missing buffer or a short write sets badbit, so the caller can still see the failure on
    // the stream although its formatted output is bypassed.
    if (!b || b->sputn(line.data(), std::streamsize(line.size())) != std::streamsize(line.size()))
        out.setstate(std::ios::badbit);
}

// Appends the fields of a call that has a quick form, after its first part, in the text
// form (" key=value", points as "(x,y)") or the JSON form (",\"key\":value", points as
// "[x,y]"; the caller closes the line).
template <bool json> [[gnu::always_inline]] inline void append_quick_fields(const Call& c, std::string& out) {
    // The text and the JSON form of a field's key, each appended in one piece.
    auto key = [&]<size_t t, size_t j>(const char (&text)[t], const char (&js)[j]) {
        // The array lengths are known at compile time and include the terminating zero, hence the
        // minus one.
        if constexpr (json) out.append(js, j - 1);
        else out.append(text, t - 1);
    };
    auto name = [&](const char* n) {
        if (json) out += '"';
        out += n;
        if (json) out += '"';
    };
    char open = json ? '[' : '(', close = json ? ']' : ')';
    const std::vector<uint8_t>& p = c.payload;
    if (c.routine == EMF_RTN_BREAK) {
        // A zero second argument is left out of the line. The described form has to do the same
        // for the two to agree.
        if (c.args[1] != 0) {
            key(" second=", ",\"second\":");
            append_int(out, c.args[1]);
        }
        // Only the low 16 bits of the answer count: 1 is a stop, while 0x10000 reads as go_on.
        bool stop = (c.answer & 0xFFFFu) != 0;
        if constexpr (json) out += stop ? ",\"answer\":\"stop\"" : ",\"answer\":\"go_on\"";
        else out += stop ? " answer=stop" : " answer=go_on";
        return;
    }
    switch (c.args[0]) {
    case EMF_ITEM_MOVE_TO:
    case EMF_ITEM_LINE_TO: {
        // Room for two numbers of the longest length plus the opening sign, the comma and the
        // closing sign: 43 characters.
        char buf[2 * kIntChars + 3];
        key(" to=", "\"to\":");
        out.append(buf, size_t(put_pair(buf, p, 0, open, close) - buf));
        break;
    }
    case EMF_ITEM_POINTS: {
        key(" n=", "\"n\":");
        // Whole points, as quick_form accepted only multiples of 8: a payload of 24 bytes gives
        // n=3.
        append_int(out, int64_t(p.size() / 8));
        key(" points=", ",\"points\":");
        // At most 128 points of "(x,y)" with 32-bit x and y (25 characters) and a separator.
        char buf[128 * 26 + 2];
        char* q = buf;
        *q++ = '[';
        for (size_t at = 0; at < p.size(); at += 8) {
            // The separator goes before every point but the first, giving [(1,2) (3,4)] in text
            // and [[1,2],[3,4]] in JSON.
            if (at) *q++ = json ? ',' : ' ';
            q = put_pair(q, p, at, open, close);
        }
        *q++ = ']';
        out.append(buf, size_t(q - buf));
        break;
    }
    case EMF_ITEM_POINTS_BEGIN:
        key(" kind=", "\"kind\":");
        name(points_kind_name(uint32_t(word_at(p, 0))));
        key(" count=", ",\"count\":");
        // word_at returns a signed number; the cast makes the count unsigned again, so 0xFFFFFFFF
        // is shown as 4294967295 and not -1.
        append_int(out, uint32_t(word_at(p, 4)));
        break;
    default: break;
    }
}

}  // namespace

// Appends without a line end; CallLineSink adds that for described and quick lines alike.
void append_text_line(std::string& out, const Description& d) {
    append_call_key(out, d);
    for (const auto& [key, value] : d.fields) {
        out += ' ';
        out += key;
        out += '=';
        append_text(out, value);
    }
}

std::string text_line(const Description& d) {
    std::string line;
    append_text_line(line, d);
    return line;
}

// Returns false with out untouched when the call has no quick form. Otherwise it appends a line
// that should equal the one append_text_line makes, so a change to either layout has to be made in
// both.
bool quick_text_line(const Call& c, std::string& out) {
    const QuickForm* form = quick_form(c);
    if (!form) return false;
    out += form->text;
    append_quick_fields<false>(c, out);
    return true;
}

void append_json_call(std::string& l, uint64_t seq, const Description& d) {
    l += "{\"type\":\"call\",\"seq\":";
    append_int(l, int64_t(seq));
    l += ",\"routine\":";
    append_int(l, d.routine);
    l += ",\"name\":";
    append_json_string(l, d.routine_name);
    if (d.has_code) {
        l += ",\"code\":\"";
        append_hex4(l, d.code);
        l += "\",\"code_name\":";
        // An unknown code keeps its empty name here, where the text form writes "unknown".
        append_json_string(l, d.code_name);
    }
    l += ",\"fields\":{";
    for (size_t i = 0; i < d.fields.size(); ++i) {
        if (i) l += ',';
        append_json_string(l, d.fields[i].first);
        l += ':';
        append_json(l, d.fields[i].second);
    }
    // Closes the fields and then the call object. quick_json_call ends the same way.
    l += "}}";
}

// The sequence number is written here, ahead of the fixed part, because form->json begins with the
// comma that follows it.
bool quick_json_call(const Call& c, uint64_t seq, std::string& out) {
    const QuickForm* form = quick_form(c);
    if (!form) return false;
    out += "{\"type\":\"call\",\"seq\":";
    append_int(out, int64_t(seq));
    out += form->json;
    append_quick_fields<true>(c, out);
    out += "}}";
    return true;
}

void TraceWriter::begin(const TraceBegin& b) {
    for (TraceSink* s : sinks_) s->begin(b);
}

void TraceWriter::entry(const EntryResult& e) {
    for (TraceSink* s : sinks_) s->entry(e);
}

// The order of the steps matters: the number and raw call are set before the sinks are asked, the
// description is filled before they are called, and a finished run is delivered after the line of
// the call that ended it.
void TraceWriter::call_described(const Call& c, const RecordSpan& record) {
    // One object is reused for all calls, so a sink must not keep a reference to it after call()
    // returns. If no sink wants a description, its what still holds that of an earlier call.
    TracedCall& t = traced_;
    t.seq = ++seq_;
    t.raw = &c;
    t.record = record;
    bool wanted = false;
    // The question stands left of the || so that every describing sink is asked, even after one
    // has said yes. CallLineSink composes its quick line while answering; skipping it would make
    // it fall back to the description without having prepared anything.
    for (TraceSink* s : describing_) wanted = s->wants_description(t) || wanted;
    if (wanted) {
        CallView v = view_of(c, args_);
        v.charset = charset_;
        describe(v, t.what);
        // Errors have no quick form, so these extra fields cannot be missing from a quick line. A
        // negative first record means there is no record to name.
        if (c.routine == EMF_RTN_ERROR && record.first >= 0) {
            // An error within one record gets that record's number and type. One spanning several,
            // say 4 to 7, gets both ends but only the type of the last.
            if (record.first == record.last) {
                t.what.fields.emplace_back("record_at", Value::integer(record.first));
                t.what.fields.emplace_back("record", Value::name(record_name(record.first_type)));
            } else {
                t.what.fields.emplace_back("records_from", Value::integer(record.first));
                t.what.fields.emplace_back("records_to", Value::integer(record.last));
                t.what.fields.emplace_back("last_record", Value::name(record_name(record.last_type)));
            }
        }
    }
    // Updated after the description is made, so the call that changes the character set is itself
    // described with the code in force before it.
    if (c.routine == EMF_RTN_CHARSET && !c.args.empty()) charset_ = c.args[0];
    for (TraceSink* s : sinks_) s->call(t);
    if (gather_runs_) gather_run(c, t.seq);
}

// A small state machine: the begin item opens a run, character and control calls add to it, and
// the end item decodes and delivers it.
void TraceWriter::gather_run(const Call& c, uint64_t seq) {
    constexpr uint32_t kTab = 1, kLineBreak = 5;
    if (c.routine == EMF_RTN_ITEM && c.code() == EMF_ITEM_CHARS_BEGIN) {
        in_run_ = true;
        // A begin inside an open run discards what was gathered so far, without delivering it.
        run_.clear();
    } else if (!in_run_ || c.args.empty()) {
        // Characters outside a run are not collected, and without arguments there is no unit to
        // read.
        return;
    } else if (c.routine == EMF_RTN_CHAR) {
        // The character set is stored with each character because it may change in the middle of a
        // run.
        run_.push_back({c.args[0], charset_});
    } else if (c.routine == EMF_RTN_TEXT_CODE && (c.args[0] == kTab || c.args[0] == kLineBreak)) {
        // Tab and line feed become units 9 and 10. Both are below 0x80, so decode_run writes them
        // as they are and the set code 0 plays no part. Other control codes are dropped.
        run_.push_back({c.args[0] == kTab ? 9u : 10u, 0});
    } else if (c.routine == EMF_RTN_ITEM && c.code() == EMF_ITEM_CHARS_END) {
        TextRun r;
        r.seq = seq;
        // Counts units before decoding, so a surrogate pair counts as two although it becomes one
        // character in the text.
        r.chars = run_.size();
        r.text = decode_run(run_);
        in_run_ = false;
        run_.clear();
        for (TraceSink* s : sinks_) s->text_run(r);
    }
}

void TraceWriter::end(const TraceEnd& e) {
    for (TraceSink* s : sinks_) s->end(e);
}

namespace {

// Optional parts are left out: a read count of zero and a negative resume position. A negative
// status means the entry did not return normally, so no number is shown.
std::string entry_text(const EntryResult& e) {
    std::string line = "# " + e.entry;
    if (e.read) line += " " + std::to_string(e.read);
    line += e.status < 0 ? std::string(" left by the error exit") : " -> " + std::to_string(e.status);
    if (e.resume_at >= 0) line += ", resumes at " + std::to_string(e.resume_at);
    return line;
}

// A sink writing a line per call, in the text or the JSON form. A call the writer asks
// about first gets its line made right away when the quick form covers it; call() then
// writes that line instead of one from the description.
template <bool json> class CallLineSink : public TraceSink {
public:
    // Leaves state behind for call(): the finished line and the flag that says it is valid. The
    // writer therefore has to ask and then call for the same TracedCall, with nothing in between.
    bool wants_description(const TracedCall& t) const override {
        line_.clear();
        if constexpr (json) quick_ = t.raw && quick_json_call(*t.raw, t.seq, line_);
        else quick_ = t.raw && quick_text_line(*t.raw, line_);
        return !quick_;
    }
    void call(const TracedCall& c) override {
        // Reached when the quick form did not cover the call. The answer was then true, so the
        // writer has filled c.what for this very call.
        if (!quick_) {
            line_.clear();
            if constexpr (json) append_json_call(line_, c.seq, c.what);
            else append_text_line(line_, c.what);
        }
        // Cleared after use, so a later call() that was not preceded by the question cannot write
        // this line again.
        quick_ = false;
        line_ += '\n';
        put(out_, line_);
    }

protected:
    explicit CallLineSink(std::ostream& out) : out_(out) {}
    std::ostream& out_;

private:
    // Mutable because the line is composed inside the const wants_description. Clearing keeps the
    // string's storage, which avoids an allocation per line.
    mutable std::string line_;
    mutable bool quick_ = false;
};

class TextSink : public CallLineSink<false> {
public:
    explicit TextSink(std::ostream& out) : CallLineSink(out) {}
    void begin(const TraceBegin& b) override { out_ << "# trace of " << b.file << " (" << b.file_size << " bytes)\n"; }
    void entry(const EntryResult& e) override { out_ << entry_text(e) << '\n'; }
    void text_run(const TextRun& r) override { out_ << "# text " << to_text(Value::text(r.text)) << '\n'; }
    void end(const TraceEnd& e) override {
        out_ << "# end: " << e.calls << " calls, " << e.errors << " errors, " << e.reads << " reads, "
             << (e.reached_eof ? "EMR_EOF reached" : "EMR_EOF not reached") << '\n';
    }
};

class JsonSink : public CallLineSink<true> {
public:
    explicit JsonSink(std::ostream& out) : CallLineSink(out) {}
    void begin(const TraceBegin& b) override {
        out_ << "{\"type\":\"begin\",\"file\":" << json_string(b.file) << ",\"size\":" << b.file_size << "}\n";
    }
    void entry(const EntryResult& e) override {
        out_ << "{\"type\":\"entry\",\"entry\":" << json_string(e.entry);
        if (e.read) out_ << ",\"read\":" << e.read;
        // An entry left by the error exit has no status to report, so "left" takes the place of
        // "status".
        if (e.status < 0) out_ << ",\"left\":true";
        else out_ << ",\"status\":" << e.status;
        if (e.resume_at >= 0) out_ << ",\"resume_at\":" << e.resume_at;
        out_ << "}\n";
    }
    void text_run(const TextRun& r) override {
        out_ << "{\"type\":\"text\",\"seq\":" << r.seq << ",\"chars\":" << r.chars
             << ",\"text\":" << json_string(r.text) << "}\n";
    }
    void end(const TraceEnd& e) override {
        out_ << "{\"type\":\"end\",\"calls\":" << e.calls << ",\"errors\":" << e.errors << ",\"reads\":" << e.reads
             << ",\"reached_eof\":" << (e.reached_eof ? "true" : "false") << "}\n";
    }
};

// Only counts while the calls come, working from the raw call, and leaves names and formatting to
// end(). That keeps the cost per call to an increment or a map lookup.
class SummarySink : public TraceSink {
public:
    SummarySink(std::ostream& out, bool json) : out_(out), json_(json) {}
    void begin(const TraceBegin& b) override { begin_ = b; }
    void entry(const EntryResult& e) override {
        // Stays at -1 when no such entry is reported; if there are several, the last one counts.
        if (e.entry == "VwStreamOpen") open_status_ = e.status;
    }
    // Opts out of descriptions, so call() must not read c.what.
    bool wants_descriptions() const override { return false; }
    bool wants_text_runs() const override { return false; }
    void call(const TracedCall& c) override {
        if (!c.raw) return;
        const Call& raw = *c.raw;
        int r = raw.routine;
        if (r == EMF_RTN_ITEM || r == EMF_RTN_ATTR) {
            uint16_t code = raw.args.empty() ? 0 : uint16_t(raw.args[0]);
            // Items fill the first 65536 counters and attributes the second: attribute 0x0010
            // lands at 65552. A call without arguments is counted under code 0.
            ++by_code_[size_t(r == EMF_RTN_ATTR) * 65536 + code];
        } else if (r >= 0 && r < 256) {
            ++by_routine_[size_t(r)];
            if (r == EMF_RTN_ERROR && !raw.args.empty()) ++error_codes_[raw.args[0]];
        } else {
            // Routine numbers outside 0 to 255 would not fit the flat table, so they go to a map.
            ++other_[r];
        }
    }
    void end(const TraceEnd& e) override {
        // Has to come first, since counts_ is empty until the flat counters have been gathered
        // into it.
        collect();
        if (json_) {
            out_ << "{\"type\":\"summary\",\"file\":" << json_string(begin_.file) << ",\"size\":" << begin_.file_size
                 << ",\"open_status\":" << open_status_ << ",\"calls\":" << e.calls << ",\"reads\":" << e.reads
                 << ",\"records\":" << e.records << ",\"records_with_output\":" << e.records_with_output
                 << ",\"reached_eof\":" << (e.reached_eof ? "true" : "false") << ",\"errors\":{";
            bool first = true;
            for (const auto& [code, n] : error_codes_) {
                // JSON object keys must be strings, so the numeric code is quoted.
                out_ << (first ? "" : ",") << json_string(std::to_string(code)) << ':' << n;
                first = false;
            }
            out_ << "},\"counts\":{";
            first = true;
            for (const auto& [k, v] : counts_) {
                out_ << (first ? "" : ",") << json_string(v.first) << ':' << v.second;
                first = false;
            }
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.6f", e.seconds);
            out_ << "},\"seconds\":" << buf << "}\n";
            return;
        }
        out_ << "file: " << begin_.file << " (" << begin_.file_size << " bytes)\n";
        out_ << "open status: " << open_status_ << "\n";
        out_ << "records: " << e.records << " in the file, " << e.records_with_output << " with output\n";
        out_ << "reads: " << e.reads << (e.reached_eof ? ", EMR_EOF reached" : ", EMR_EOF not reached") << "\n";
        out_ << "calls: " << e.calls << "\n";
        for (const auto& [k, v] : counts_) {
            char buf[24];
            std::snprintf(buf, sizeof buf, "%10llu  ", static_cast<unsigned long long>(v.second));
            out_ << buf << v.first << "\n";
        }
        out_ << "errors: " << e.errors;
        for (const auto& [code, n] : error_codes_) out_ << "  " << code << " (" << error_meaning(code) << ") x" << n;
        out_ << "\n";
        char buf[48];
        std::snprintf(buf, sizeof buf, "time: %.3f ms\n", e.seconds * 1000.0);
        out_ << buf;
    }

private:
    std::ostream& out_;
    bool json_;
    TraceBegin begin_;
    // Counts per routine, and per code for items and attributes, kept flat while the calls
    // come; put in order with their names at the end.
    void collect() {
        auto add = [this](int routine, uint16_t code, uint64_t n) {
            if (n == 0) return;
            // Builds a call with just the routine and code, and no payload, to get its name from
            // the same decoder the line sinks use. The fields that decoding produces are ignored.
            Call c;
            c.routine = routine;
            c.args = {code, 0};
            std::vector<uint64_t> args;
            // The map orders the output by routine and then by code. Items and attributes are kept
            // out of by_routine_, so no entry here replaces another.
            counts_[{routine, code}] = {call_key(describe(view_of(c, args))), n};
        };
        // The reverse of the index made in call(): the half gives the routine and the low 16 bits
        // give the code, so 65552 is attribute 0x0010 again.
        for (size_t i = 0; i < by_code_.size(); ++i)
            if (by_code_[i]) add(i < 65536 ? EMF_RTN_ITEM : EMF_RTN_ATTR, uint16_t(i & 0xFFFFu), by_code_[i]);
        for (size_t r = 0; r < by_routine_.size(); ++r)
            if (by_routine_[r]) add(int(r), 0, by_routine_[r]);
        for (const auto& [r, n] : other_) add(r, 0, n);
    }
    int32_t open_status_ = -1;
    std::map<std::pair<int, uint16_t>, std::pair<std::string, uint64_t>> counts_;
    // One 64-bit counter for each possible 16-bit code of both routines, 1 MiB in all, so counting
    // needs neither a lookup nor a range check.
    std::vector<uint64_t> by_code_ = std::vector<uint64_t>(2 * 65536);
    std::vector<uint64_t> by_routine_ = std::vector<uint64_t>(256);
    std::map<int, uint64_t> other_;
    std::map<uint32_t, uint64_t> error_codes_;
};

}  // namespace

// Each sink made here keeps a reference to the stream, which has to outlive it.
std::unique_ptr<TraceSink> make_text_sink(std::ostream& out) { return std::make_unique<TextSink>(out); }
std::unique_ptr<TraceSink> make_json_sink(std::ostream& out) { return std::make_unique<JsonSink>(out); }
std::unique_ptr<TraceSink> make_summary_sink(std::ostream& out, bool json) {
    return std::make_unique<SummarySink>(out, json);
}

}  // namespace emfhost
