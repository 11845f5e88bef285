// Converts one input: the bytes but the last are the file, in an exact-size block behind
// a memory host file; the last byte chooses option 112, the break answers and the error
// exit. Reads are capped; close, local-down and free always run (the driver sees to it);
// every bitmap announced is read back through its image stream.
#include "harness.h"

namespace emffuzz {

int fuzz_read_one(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    convert_checked(data, size - 1, options_from(data[size - 1], 1u << 14));
    return 0;
}

}  // namespace emffuzz

#ifndef EMF_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return emffuzz::fuzz_read_one(data, size);
}
#endif
