#pragma once
// The little-endian 32-bit word of a file, a payload or a save area.

#include <cstdint>

namespace emfhost {

// The word whose first byte is at p (four bytes must be there).
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace emfhost
