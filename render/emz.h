#pragma once
// Compressed pictures (.emz, .wmz): an EMF file inside a gzip stream, recognised by its
// content rather than its name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emfrender {

// The largest inflated picture accepted by default (a gzip stream can expand a thousandfold).
inline constexpr size_t kMaxInflatedSize = size_t(512) << 20;

// True when the bytes start as a gzip stream does (its magic and the deflate method).
inline bool is_gzip(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 8;
}
inline bool is_gzip(const std::vector<uint8_t>& bytes) { return is_gzip(bytes.data(), bytes.size()); }

// Inflates every gzip member of `in` into `out`. False, with the reason in `error`, when the
// stream is damaged or cut short, or when it inflates to more than `limit` bytes (then no
// more than `limit` bytes are ever held).
bool inflate_gzip(const uint8_t* in, size_t size, std::vector<uint8_t>& out, std::string& error,
                  size_t limit = kMaxInflatedSize);

}  // namespace emfrender
