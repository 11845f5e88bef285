// Converts one input with an untrusted save area: the first 252 bytes are given to
// VwSetData after the section and between reads, the bytes after them but the last are
// the file, and the last byte chooses the host options (bit 7 here: keep the module's
// own resume position, so that the conversion still moves on).
#include <algorithm>
#include <array>
#include <vector>

#include "emfilter/emfilter.h"
#include "harness.h"

namespace emffuzz {

int fuzz_savedata_one(const uint8_t* data, size_t size) {
    if (size < EMF_SAVEDATA_SIZE + 1) return 0;
    std::array<uint8_t, EMF_SAVEDATA_SIZE> untrusted;
    std::copy(data, data + EMF_SAVEDATA_SIZE, untrusted.begin());
    uint8_t opt = data[size - 1];
    bool keep_position = (opt & 0x80u) != 0;
    emfhost::RunOptions o = options_from(uint8_t(opt & 0x7Fu), 32);
    // A save area that sends every read back over the same records makes each read
    // repeat its output; the calls of earlier reads are dropped so that the host's
    // memory stays in proportion to one read.
    auto feed = [&](emfhost::HostSession& s) {
        std::vector<emfhost::Call>().swap(s.recorder.calls);
        std::array<uint8_t, EMF_SAVEDATA_SIZE> save = untrusted;
        if (keep_position) {
            std::array<uint8_t, EMF_SAVEDATA_SIZE> own = s.get_data();
            std::copy(own.begin(), own.begin() + 4, save.begin());
        }
        s.set_data(save);
    };
    o.after_section = feed;
    o.between_reads = feed;
    convert_checked(data + EMF_SAVEDATA_SIZE, size - 1 - EMF_SAVEDATA_SIZE, o);
    return 0;
}

}  // namespace emffuzz

#ifndef EMF_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return emffuzz::fuzz_savedata_one(data, size);
}
#endif
