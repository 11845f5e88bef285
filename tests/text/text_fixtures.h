#pragma once
// Writers of the text records and a hook that puts drawing state into the save area
// before the first read, for the text tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace texttest {

using emftest::EmfBuilder;
using emftest::EmfRect;

// The font fields of the save area.
struct Font {
    int32_t height = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0, underline = 0, strike_out = 0;
    uint8_t charset = 0;
    uint8_t pitch_family = 0;
    std::string face{};  // at most 32 bytes; a name of 32 has no terminator in the field
};

// Drawing state set through VwSetData after the section.
struct State {
    std::optional<Font> font{};
    std::optional<uint8_t> align{};
    std::optional<std::pair<int32_t, int32_t>> current{};
    std::optional<uint32_t> bk_colour{};
};

// Options whose after-section hook puts the state into the save area.
emftest::RunOptions with_state(const State& s, emftest::RunOptions opts = {});

// EMR_EXTTEXTOUTA/W (83, 84) or EMR_POLYTEXTOUTA/W (96, 97), string and spacing array
// after the fixed fields.
struct TextRun {
    uint32_t type = EMR_EXTTEXTOUTW;
    int32_t x = 10, y = 20;
    uint32_t options = 0;
    EmfRect rcl{1, 2, 3, 4};
    EmfRect bounds{5, 6, 55, 16};
    // String units: bytes for the 8-bit records, u16 units for the 16-bit ones.
    std::vector<uint16_t> units{};
    std::vector<uint32_t> dx{};
    // Forged fields (the real values when unset; offDx is 0 when dx is empty).
    std::optional<uint32_t> n_chars{}, off_string{}, off_dx{};
    // EMR_POLYTEXTOUTA/W: the number of strings (each one a copy of the first).
    uint32_t strings = 1;
};
void write_text(EmfBuilder& b, const TextRun& t);

// EMR_SMALLTEXTOUT (108).
struct SmallText {
    int32_t x = 10, y = 20;
    uint32_t options = 0;
    EmfRect rect{1, 2, 3, 4};
    std::vector<uint16_t> units{};
    std::optional<uint32_t> n_chars{};
};
void write_small_text(EmfBuilder& b, const SmallText& t);

// The units of an ASCII or UTF-16 literal.
std::vector<uint16_t> units(std::u16string_view s);

// Trace lines of the font set-up of an unselected font, and of the frame clip.
extern const std::vector<std::string> kNoFont;
extern const std::vector<std::string> kFrameClip;

// a followed by each b.
std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::vector<std::string>>& rest);

}  // namespace texttest
