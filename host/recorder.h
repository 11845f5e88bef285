#pragma once
// The recording host: a recorder for every host routine, keeping each call in order (or,
// for streaming hosts, only telling a sink of each call and counting).

#include <array>
#include <csetjmp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emfilter/emfilter.h"

namespace emfhost {

// One host routine call as the module made it.
struct Call {
    // The routine ID (1, 2, 5, 18, 20, ...).
    int routine = 0;
    // The integer arguments before the user pair, widened to 32 bits (38/39: code, size).
    std::vector<uint32_t> args;
    // Bytes behind the reference argument: items and attributes `size` bytes, 37: 48,
    // 44: 1208, 45: 196, 75: 188, 91: the 40-byte block, 96: the 32-byte tail as received.
    std::vector<uint8_t> payload;
    // True when the reference argument was null (38/39 with size 0 must pass null).
    bool null_payload = false;
    // Routine 32: the face name.
    std::string text;
    // Routine 5: the answer given; routine 91: the pattern id written.
    uint32_t answer = 0;
    // False when the user pair did not match the one registered with VwSetUser.
    bool user_ok = true;

    // The item or attribute code of a 38/39 call (0 otherwise).
    uint16_t code() const { return (routine == 38 || routine == 39) && !args.empty() ? uint16_t(args[0]) : 0; }
    // Little-endian 32-bit word i of the payload (0 past its end).
    uint32_t word(size_t i) const;
};

// Receives each call as it is recorded (trace printers, JSON writers, ...).
class CallSink {
public:
    virtual ~CallSink() = default;
    // One call, right after it was recorded.
    virtual void on_call(const Call& call) = 0;
};

// How routine 5 answers.
struct BreakPolicy {
    // Code 10: 0 never stops; N stops at every Nth code-10 question (1 = every one).
    uint32_t every = 0;
    // Code 2 (EMR_EOF): stop when true.
    bool stop_at_eof = true;
};

// The routine recorders, registered for every routine ID of the interface.
class Recorder {
public:
    Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The user pair this recorder registers and expects back.
    uint64_t user1() const { return reinterpret_cast<uint64_t>(this); }
    static constexpr uint64_t kTag = 0x454D46484F535421ull;  // "EMFHOST!"

    // Registers every recorder through VwSetSoRtn and the user pair through VwSetUser.
    void register_all(decltype(&VwSetSoRtn) set_rtn, decltype(&VwSetUser) set_user, FilterProc* proc);
    // The routine IDs registered, in order.
    static const std::vector<int>& routine_ids();

    // Every call so far (empty when keep_calls is off).
    std::vector<Call> calls;
    // The error codes given to routine 20, in order (empty when keep_calls is off).
    std::vector<uint32_t> errors;
    // Keep every call and error code; when off, each call is built in one reused object,
    // told to the sink and counted, so memory stays flat however long the document.
    bool keep_calls = true;
    // Copy the bytes behind each call's reference argument and routine 32's face name;
    // when off, calls carry their arguments only (for hosts that just count).
    bool keep_payloads = true;
    // Calls and errors so far (kept or not).
    uint64_t call_count = 0;
    uint64_t error_count = 0;
    // Calls whose user pair was not the registered one.
    uint64_t foreign_user_pairs = 0;
    // Routine 5 was asked the code-2 (EMR_EOF) question.
    bool eof_asked = false;
    // Routine 5 answering policy.
    BreakPolicy breaks;
    // Set when routine 5 was asked code 2 and answered stop.
    bool eof_answered_stop = false;
    // Code-10 questions seen so far.
    uint64_t record_questions = 0;
    // Next id routine 91 writes.
    uint32_t next_pattern_id = 1;
    // Bytes written into the tail of routine 96 (nothing written when unset).
    std::optional<std::array<uint8_t, 32>> tail_fill;
    // Optional sink told of each call.
    CallSink* sink = nullptr;

    // Error exit: when leaving and armed, routine 20 leaves by longjmp to jump.
    bool leaving_exit = false;
    bool armed = false;
    bool left_by_longjmp = false;
    std::jmp_buf jump;

    // The object the next call is built in: a fresh one when calls are kept, else the
    // reused one (its vectors keep their capacity); hand it to commit() when filled.
    Call& next_call() {
        if (!keep_calls) return scratch_;
        calls.emplace_back();
        return calls.back();
    }
    // Records the call built in next_call().
    void commit(Call& c) {
        ++call_count;
        if (!c.user_ok) ++foreign_user_pairs;
        if (sink) sink->on_call(c);
    }
    // The recorder behind a user pair (the current one when the pair does not match).
    static Recorder* from_user(uint64_t user1, uint64_t user2, bool& ok) {
        Recorder* cur = current();
        ok = cur != nullptr && user2 == kTag && user1 == cur->user1();
        return cur;
    }
    // The recorder whose driver is running on this thread; set by the driver.
    static Recorder*& current() {
        thread_local Recorder* running = nullptr;
        return running;
    }

private:
    Call scratch_;
};

// Runs body with the recorder armed for a leaving error exit; false when routine 20 left.
template <class Body> bool guarded(Recorder& r, Body&& body) {
    r.armed = true;
    if (setjmp(r.jump) != 0) {
        r.armed = false;
        r.left_by_longjmp = true;
        return false;
    }
    body();
    r.armed = false;
    return true;
}

}  // namespace emfhost
