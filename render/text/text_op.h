#pragma once
// Text runs of a scene, laid out in device units.

#include <cstdint>
#include <string>
#include <vector>

#include "render/scene/basic.h"

namespace emfrender {

// One run of text: characters placed along a baseline.
struct TextOp {
    // The run's characters as Unicode code points, one per placed character.
    std::u32string chars;
    // Baseline origin of each character in device units, along the run's baseline
    // (before the rotation below is applied about `origin_x, origin_y`).
    std::vector<double> x;
    // Reference point on the baseline in device units; the run is turned about it.
    double origin_x = 0, origin_y = 0;
    // Baseline y in device units (before rotation).
    double baseline_y = 0;
    // Counter-clockwise angle of the baseline in degrees as seen on the page.
    double angle = 0;
    // Extra linear map applied about the origin after the rotation (world-transform shear
    // and mirror; e and f unused), identity for plain runs.
    Affine glyph_map;
    // The em size in device units (the size a CSS font-size takes).
    double size = 12;
    // CSS font-family list: the file's face name first, then the stand-in, then a generic family.
    std::string css_family;
    // The stand-in font that the PNG writer draws with (file and face index), and its family.
    std::string font_file;
    int32_t font_index = 0;
    std::string family;
    int32_t weight = 400;
    bool italic = false, underline = false, strike = false;
    Rgba colour{0, 0, 0, 255};
    // Opaque background box (device units, before rotation) when `box_w, box_h` are not 0.
    double box_x = 0, box_y = 0, box_w = 0, box_h = 0;
    Rgba box_colour{255, 255, 255, 0};
    // What the PNG writer looks up in the stand-in where it differs from `chars` (Wine's Symbol
    // font holds its glyphs at the 8-bit codes, not at the Unicode characters); empty: `chars`.
    std::u32string glyph_chars;
    // The stand-in is a font no browser has (a symbol face, a file drawn directly): the SVG
    // draws the run's glyphs as outlines of it rather than as text.
    bool outlined_in_svg = false;
    // The x positions came from the file's spacing values (else from the stand-in's advances).
    bool explicit_x = false;
    // Where the run's alignment holds it: 0 its start, 1 its middle, 2 its end (the SVG's
    // text-anchor when the browser lays the run out with its own font).
    uint8_t anchor = 0;
    // Sum of the advances in device units: the run spans x.front() to x.front() + width.
    double width = 0;
    // The stand-in's line ascent and descent in device units (the cell around the baseline
    // that top and bottom alignment and the opaque box use).
    double ascent = 0, descent = 0;
    // How far the run moves the current position along its baseline, in device units (runs
    // of the update-current-position mode drawn from extended output).
    double advance = 0;
    // Underline and strike-out: offsets below and above the baseline, and their thickness.
    double underline_offset = 0, strike_offset = 0, line_thickness = 0;
};

}  // namespace emfrender
