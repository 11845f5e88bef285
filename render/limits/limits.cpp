#include "render/limits/limits.h"

namespace emfrender {

const char* size_option_name(SizeOption option) {
    switch (option) {
        case SizeOption::Width: return "width";
        case SizeOption::Height: return "height";
        case SizeOption::Dpi: return "dpi";
    }
    return "";
}

int size_option_max(SizeOption option) { return option == SizeOption::Dpi ? kMaxDpi : kMaxPngSide; }

std::string size_option_message(SizeOption option) {
    return std::string(size_option_name(option)) + " needs a number from 1 to " +
           std::to_string(size_option_max(option));
}

bool size_option_accepts(SizeOption option, double value) {
    if (!(value >= 1 && value <= size_option_max(option))) return false;
    return option == SizeOption::Dpi || value == double(long(value));
}

std::string check_png_request(double width, double height, double dpi) {
    const std::pair<SizeOption, double> requests[] = {
        {SizeOption::Width, width}, {SizeOption::Height, height}, {SizeOption::Dpi, dpi}};
    for (const auto& [option, value] : requests)
        if (value != 0 && !size_option_accepts(option, value)) return size_option_message(option);
    return {};
}

}  // namespace emfrender
