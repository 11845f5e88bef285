#pragma once
// Pictures that stress the renderer's writers, made with the record builder: a wide pen
// stroking one path of many tiny triangles or one long line of many tiny segments, one
// poly-polygon of very many tiny triangles, and a tiny file drawn at the largest PNG size.
// Shared by the renderer's benchmark and the fuzz seeds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace emfbench {

struct Pattern {
    std::string name;
    // Makes the file (patterns are made when used: the largest are 160 MB).
    std::function<std::vector<uint8_t>()> make;
    // Long side of the PNG (0: the default 800).
    int png_side = 0;
};

// A width-200 pen stroking one path of `n` tiny triangles spread over the frame.
std::vector<uint8_t> wide_pen_triangles(uint32_t n);
// A width-200 pen along one path of `n` points in rows of tiny zigzags.
std::vector<uint8_t> wide_pen_polyline(uint32_t n);
// One EMR_POLYPOLYGON16 of `n` tiny filled and outlined triangles.
std::vector<uint8_t> polypolygon_triangles(uint32_t n);
// A small picture, to be drawn at 16384 pixels a side.
std::vector<uint8_t> small_picture();

// The patterns at the sizes users met (scale 1) or ten times larger (scale 10).
std::vector<Pattern> render_patterns(uint32_t scale);

}  // namespace emfbench
