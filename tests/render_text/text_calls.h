#pragma once
// Feeds a TextBuilder the calls that the filter makes for one text record.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "render/scene/scene.h"
#include "render/text/text.h"

namespace emfrender::text::testing {

// One text record as the filter sends it.
struct Record {
    int32_t x = 0, y = 0;
    uint32_t align = 24;
    // Minus the orientation (tenths of a degree) for a rotated run, which starts with item 0x324.
    std::optional<int32_t> minus_orientation;
    std::string face = "Arial";
    uint16_t family = 3;
    uint32_t height = 20;
    uint32_t charset = 0x14E40100;
    bool utf16 = false;
    bool bold = false, italic = false, underline = false, strike = false;
    std::vector<uint16_t> units;
    std::vector<uint32_t> dx;
};

// The run the builder makes of the record's calls, or nothing.
std::optional<TextOp> run_of(TextBuilder& b, const Record& r, const TextContext& ctx = {},
                             std::vector<Warning>* warnings = nullptr);

// ASCII text as 16-bit units.
std::vector<uint16_t> units_of(const char* s);

// The process-wide font caches released when the tests end.
class FontEnvironment : public ::testing::Environment {
public:
    void TearDown() override { release_process_fonts(); }
};

}  // namespace emfrender::text::testing
