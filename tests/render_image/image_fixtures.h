#pragma once
// Fixtures of the renderer's image tests: bitmaps made pixel by pixel, scenes drawn with cairo
// or rasterised from SVG, and the filter driven over an EMF file with its image calls fed to
// an ImageBuilder.

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "emf_builder.h"
#include "render/image/image.h"
#include "render/scene/scene.h"

namespace rimagetest {

// A colour as 0xRRGGBBAA.
using Pixel = uint32_t;

// The pixel (x, y) of a decoded image as 0xRRGGBBAA.
Pixel pixel(const emfrender::Image& img, int32_t x, int32_t y);

// The colours of a 4 by 2 picture, every pixel its own, as 0xRRGGBB.
uint32_t colour_at(int32_t x, int32_t y);

// A bitmap of the given format whose pixel (x, y) (top row first) has palette index or
// colour colour(x, y) as 0xRRGGBB (depth 16: 5 bits a channel; depth 32 with alpha: 0xAARRGGBB).
imagetest::Dib make_dib(int32_t width, int32_t height, uint16_t depth, bool top_down,
                        uint32_t (*colour)(int32_t x, int32_t y), uint32_t compression = 0);

// A JPEG file of w by h pixels of one colour.
std::string jpeg_of(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);

// Draws the scene's image ops onto a white canvas of w by h device pixels with draw_cairo,
// which is given each op's blend, or finds it set as the context's operator (as the PNG
// writer does) when `operator_by_caller`.
emfrender::Image draw_with_cairo(const emfrender::Scene& scene, int32_t w, int32_t h, bool operator_by_caller = false);
// The scene's image ops as a whole SVG document of w by h device units on white.
std::string svg_document(const emfrender::Scene& scene, int32_t w, int32_t h);
// Writes the scene's image ops as SVG on a white canvas and rasterises it with rsvg-convert;
// empty when rsvg-convert is not there.
emfrender::Image draw_with_rsvg(const emfrender::Scene& scene, int32_t w, int32_t h);

// What a conversion gave the image builder.
struct Converted {
    emfrender::Scene scene;
    std::vector<emfrender::ImageOp> ops;
    std::vector<emfrender::Blend> blends;
    // Pattern tiles asked for the brushes of style 3 and 8 the filter sent, in order.
    std::vector<int32_t> tiles;
};

// Converts an EMF file with the statically linked filter, asking for extended output and
// feeding every image call and every bitmap record's extended call to an ImageBuilder
// (device units equal logical units: the builder's default header).
Converted convert_images(const std::vector<uint8_t>& file);

// The header of whole-renderer fixtures: a frame of side x side device pixels (side even),
// drawn 1:1, pattern tiles included.
emftest::HeaderOptions one_to_one(int32_t side);
// The file through the whole renderer (filter, interpreter and writers) as a scene.
emfrender::Scene scene_of(const std::vector<uint8_t>& file);
// The scene as the PNG writer draws it (aliased), w by h pixels.
emfrender::Image rasterised(const emfrender::Scene& scene, int32_t w, int32_t h);

}  // namespace rimagetest
