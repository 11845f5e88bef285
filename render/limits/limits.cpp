/*
 * Checks the width, height and dpi asked of a PNG and works out the picture's size in pixels. The
 * acceptance test and the refusal message take their maximum from the same function, so they
 * cannot disagree. png_size runs no such check: it keeps a positive width or height as given and
 * limits only the sides it computes.
 */
#include "render/limits/limits.h"

#include <algorithm>
#include <cmath>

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
    // Written as a negation so that NaN, which fails both comparisons, is refused; passing it also
    // keeps the cast to long below in range.
    if (!(value >= 1 && value <= size_option_max(option))) return false;
    // A width of 800.5 is refused, a dpi of 96.5 accepted.
    return option == SizeOption::Dpi || value == double(long(value));
}

std::string check_png_request(double width, double height, double dpi) {
    const std::pair<SizeOption, double> requests[] = {
        {SizeOption::Width, width}, {SizeOption::Height, height}, {SizeOption::Dpi, dpi}};
    // NaN differs from 0, so it is checked and refused, not taken as unset.
    for (const auto& [option, value] : requests)
        if (value != 0 && !size_option_accepts(option, value)) return size_option_message(option);
    return {};
}

namespace {

// The long side of a picture whose size nothing else gives.
constexpr int kLongSide = 800;

}  // namespace

void png_size(const Scene& scene, int width, int height, double dpi, int& out_w, int& out_h) {
    double fw = scene.frame_w > 0 ? scene.frame_w : 1, fh = scene.frame_h > 0 ? scene.frame_h : 1;
    // Device pixels of the reference device may not be square: the physical size decides.
    double aw = scene.width_mm > 0 ? scene.width_mm : fw, ah = scene.height_mm > 0 ? scene.height_mm : fh;
    // The lower bound keeps a very thin picture drawable: 0.3 rounds to 0 and becomes 1.
    auto clamp = [](double v) { return int(std::clamp(std::lround(v), 1L, long(kMaxPngSide))); };
    if (width > 0 && height > 0) {
        out_w = width, out_h = height;
    } else if (width > 0) {
        out_w = width, out_h = clamp(width * ah / aw);
    } else if (height > 0) {
        out_h = height, out_w = clamp(height * aw / ah);
    } else if (dpi > 0 && scene.width_mm > 0 && scene.height_mm > 0) {
        double w = scene.width_mm / 25.4 * dpi, h = scene.height_mm / 25.4 * dpi;
        // One factor for both sides keeps the proportions: 20000 x 10000 becomes 16384 x 8192.
        double k = std::max(w, h) > kMaxPngSide ? kMaxPngSide / std::max(w, h) : 1;
        out_w = clamp(w * k), out_h = clamp(h * k);
    } else {
        // The long side 800 pixels, the short side in proportion to the frame.
        double lw = scene.frame_w > 0 ? scene.frame_w : 1, lh = scene.frame_h > 0 ? scene.frame_h : 1;
        // A 300 x 600 frame gives 400 x 800.
        if (lw >= lh) out_w = kLongSide, out_h = clamp(kLongSide * lh / lw);
        else out_h = kLongSide, out_w = clamp(kLongSide * lw / lh);
    }
}

}  // namespace emfrender
