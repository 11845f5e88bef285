// Converts one input: the bytes but the last are the file, in an exact-size block behind
// a memory host file; the last byte chooses option 112, the break answers and the error
// exit. Reads are capped; close, local-down and free always run (the driver sees to it);
// every bitmap announced is read back through its image stream. The same conversion with
// extended output follows; less its extended calls it must be the first, call for call.
#include <cstdio>
#include <cstdlib>

#include "harness.h"

namespace emffuzz {
namespace {

bool extended_call(const emfhost::Call& c) {
    return (c.routine == EMF_RTN_ITEM || c.routine == EMF_RTN_ATTR) && (c.code() & EMF_X_CODE_BIT) != 0;
}

bool same_call(const emfhost::Call& a, const emfhost::Call& b) {
    return a.routine == b.routine && a.args == b.args && a.payload == b.payload && a.text == b.text &&
           a.answer == b.answer && a.null_payload == b.null_payload;
}

void check_default_calls(const emfhost::RunResult& plain, const emfhost::RunResult& extended) {
    size_t i = 0;
    for (const emfhost::Call& c : extended.calls) {
        if (extended_call(c)) continue;
        if (i >= plain.calls.size() || !same_call(plain.calls[i], c)) {
            std::fprintf(stderr, "fuzz: extended output less its extended calls differs at call %zu\n", i);
            std::abort();
        }
        ++i;
    }
    if (i != plain.calls.size() || plain.read_statuses != extended.read_statuses || plain.errors != extended.errors) {
        std::fprintf(stderr, "fuzz: extended output less its extended calls ends differently\n");
        std::abort();
    }
}

}  // namespace

int fuzz_read_one(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    emfhost::RunOptions o = options_from(data[size - 1], 1u << 14);
    emfhost::RunResult plain = convert_checked(data, size - 1, o);
    o.extended = true;
    check_default_calls(plain, convert_checked(data, size - 1, o));
    return 0;
}

}  // namespace emffuzz

#ifndef EMF_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return emffuzz::fuzz_read_one(data, size);
}
#endif
