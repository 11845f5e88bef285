#pragma once
// Headless Chromium as a test oracle: screenshots of SVG documents as a browser shows them.

#include <cstdint>
#include <string>
#include <vector>

namespace emftest::browser {

// An 8-bit RGB picture.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The browser to run: the EMFILTER_CHROMIUM setting, else chromium-headless-shell or chromium
// on PATH; empty when there is none.
std::string find_chromium();

// Shows `svg` (a whole document) stretched to w x h on a white page and takes a screenshot.
// Each run has a new empty profile and HOME in a temporary folder, removed afterwards, and no
// background networking; --no-sandbox only when running as root. False with `error` set when
// the browser fails or takes longer than a minute.
bool screenshot_svg(const std::string& chromium, const std::string& svg, int w, int h, Screenshot& out,
                    std::string& error);

// rsvg-convert on PATH (a viewer without vector-effect or web fonts), or empty.
std::string find_rsvg();

// rsvg-convert draws `svg` at w x h on white; false with `error` set when it fails.
bool rsvg_svg(const std::string& rsvg, const std::string& svg, int w, int h, Screenshot& out, std::string& error);

// Reads a PNG file as RGB on white.
bool read_png(const std::string& path, Screenshot& out, std::string& error);

}  // namespace emftest::browser
