#pragma once
// Extended output in tests: the extended calls of a conversion as trace lines, each
// conversion also checked against the same conversion without the request.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace xtest {

using emftest::EmfBuilder;

// A record builder of one test case.
using Records = void (*)(EmfBuilder&);

// The file of a case: the default header, the records, EMR_EOF.
std::vector<uint8_t> file_of(Records records);
// The extended calls of a conversion with extended output (record marks and the frame
// left out unless all), as trace lines; fails the test when the conversion less its
// extended calls is not the conversion without the request.
std::vector<std::string> extended_lines(const std::vector<uint8_t>& file, emftest::RunOptions opts = {},
                                        bool all = false);
// The bits of a float as the trace prints a payload word.
inline std::string bits(float f) { return std::to_string(std::bit_cast<int32_t>(f)); }

// A case of a table: name, records, the extended lines wanted.
struct Case {
    const char* name;
    Records records;
    std::vector<std::string> want;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace xtest
