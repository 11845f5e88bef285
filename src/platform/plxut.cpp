/*
 * Keeps a process-wide map from option ids to byte strings: setting replaces or erases a value,
 * getting copies it out. One mutex covers both calls, so a reader never sees a half-written value.
 */
#include "platform/plxut.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#define PLXUT_EXPORT __attribute__((visibility("default")))

namespace {

struct Options {
    std::mutex lock;
    std::map<uint32_t, std::vector<unsigned char>> values;
};

Options& options() {
    static Options o;
    return o;
}

}  // namespace

extern "C" PLXUT_EXPORT int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size) {
    if (!size) return -1;
    Options& o = options();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.values.find(id);
    if (it == o.values.end()) return -1;
    uint32_t n = uint32_t(it->second.size());
    // With 10 bytes stored and room for 4, 4 are copied and *size becomes 10, still with result 0.
    uint32_t copy = n < *size ? n : *size;
    if (value && copy) std::memcpy(value, it->second.data(), copy);
    *size = n;
    return 0;
}

extern "C" PLXUT_EXPORT int32_t UTSetGlobalOption(uint32_t id, const void* value, uint32_t size) {
    Options& o = options();
    std::lock_guard<std::mutex> guard(o.lock);
    // An empty value is erased, so a later get returns -1.
    if (size == 0 || !value) {
        o.values.erase(id);
        return 0;
    }
    const auto* b = static_cast<const unsigned char*>(value);
    o.values[id].assign(b, b + size);
    return 0;
}
