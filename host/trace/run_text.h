#pragma once
// The characters of a text run, as the host received them, turned back into readable text.

#include <cstdint>
#include <string>
#include <vector>

namespace emfhost {

// Appends one code point as UTF-8.
void append_utf8(std::string& out, uint32_t cp);

// One character of a run: a host routine 1 value (or a tab or line feed for the control
// codes of routine 2) and the character-set code of routine 90 in force when it came.
struct RunChar {
    uint32_t unit = 0;
    uint32_t charset = 0;
};

// The run as UTF-8: UTF-16 units (surrogate pairs joined), double-byte pairs and the
// bytes of 8-bit code pages decoded by their code page; U+FFFD for what does not decode.
std::string decode_run(const std::vector<RunChar>& chars);

}  // namespace emfhost
