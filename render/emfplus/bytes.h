#pragma once
// A bounded little-endian cursor over bytes already in memory: every read past the end gives 0
// and marks the cursor bad, so a record's parser checks once, at its end, whether it fitted.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace emfrender::emfplus {

struct Cursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool bad = false;

    Cursor() = default;
    Cursor(const uint8_t* d, size_t n) : data(d), size(n) {}

    size_t left() const { return at <= size ? size - at : 0; }
    // True when n more bytes are there (and marks the cursor bad when not).
    bool need(uint64_t n) {
        if (n > left()) {
            bad = true;
            return false;
        }
        return true;
    }
    // True when `count` items of `each` bytes fit in what is left (division form: no wrap).
    bool fits(uint64_t count, uint64_t each) {
        if (each != 0 && count > left() / each) {
            bad = true;
            return false;
        }
        return true;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        return data[at++];
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() { return int16_t(u16()); }
    float f32() { return std::bit_cast<float>(u32()); }
    void skip(uint64_t n) {
        if (need(n)) at += size_t(n);
    }
    // A cursor over the next n bytes, which this one passes over.
    Cursor sub(uint64_t n) {
        if (!need(n)) return Cursor{};
        Cursor c(data + at, size_t(n));
        at += size_t(n);
        return c;
    }
};

}  // namespace emfrender::emfplus
