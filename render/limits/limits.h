#pragma once
// The sizes and resolutions a PNG conversion accepts: one check for the tool's options and
// the C entry point, so that both refuse the same requests with the same words.

#include <string>
#include <utility>

#include "render/render.h"

namespace emfrender {

// Largest pixels per inch a conversion accepts.
inline constexpr int kMaxDpi = 10000;

enum class SizeOption { Width, Height, Dpi };

// The option's name as the messages give it ("width", "height", "dpi").
const char* size_option_name(SizeOption option);

// The largest value the option accepts (its smallest is 1).
int size_option_max(SizeOption option);

// Why a value of the option is refused: "dpi needs a number from 1 to 10000". The tool
// prints it after its own "--".
std::string size_option_message(SizeOption option);

// True when the option takes the value: 1 to its maximum (dpi: fractions too, not NaN).
bool size_option_accepts(SizeOption option, double value);

// Checks a request where 0 leaves an option unset: "" when every set option is accepted,
// else the message of the first one refused (width, height, dpi).
std::string check_png_request(double width, double height, double dpi);

}  // namespace emfrender
