// Replays saved fuzz inputs without libFuzzer: each file goes through both targets.
// usage: emf_fuzz_replay FILE...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "harness.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: emf_fuzz_replay FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "emf_fuzz_replay: cannot read %s\n", argv[i]);
            return 1;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Neither result is looked at: a failed check aborts the process, so the line printed
        // below means that both targets passed. Inputs too short for a target return from it at
        // once.
        emffuzz::fuzz_read_one(bytes.data(), bytes.size());
        emffuzz::fuzz_savedata_one(bytes.data(), bytes.size());
        std::printf("replayed %s (%zu bytes)\n", argv[i], bytes.size());
    }
    return 0;
}
