#pragma once
// 32-bit arithmetic that the filter wraps, divides or halves: no signed overflow, no
// division fault.

#include <cstdint>

namespace emf {

constexpr int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
constexpr int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
constexpr int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }
// Magnitude of a, as an unsigned value (INT32_MIN gives 2^31).
constexpr uint32_t magnitude(int32_t a) { return a < 0 ? 0u - uint32_t(a) : uint32_t(a); }
// a / b truncating toward zero; if_zero when b is 0; INT32_MIN / -1 wraps.
constexpr int32_t div_or(int32_t a, int32_t b, int32_t if_zero) {
    return b == 0 ? if_zero : b == -1 ? wrap_neg(a) : a / b;
}
// Signed 16-bit halves of a 32-bit ratio.
constexpr int16_t ratio_num(uint32_t r) { return int16_t(uint16_t(r >> 16)); }
constexpr int16_t ratio_den(uint32_t r) { return int16_t(uint16_t(r & 0xFFFFu)); }
constexpr uint32_t make_ratio(int32_t num, int32_t den) {
    return (uint32_t(uint16_t(num)) << 16) | uint32_t(uint16_t(den));
}

// Little-endian loads and stores for bytes already in memory.
inline uint16_t load_u16le(const uint8_t* b) { return uint16_t(b[0] | (b[1] << 8)); }
inline uint32_t load_u32le(const uint8_t* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void store_u16le(uint8_t* b, uint16_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void store_u32le(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

}  // namespace emf
