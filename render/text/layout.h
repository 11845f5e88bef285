#pragma once
// Layout of one run: the alignment flags and the current position along the baseline.

#include <string>
#include <vector>

#include "render/scene/basic.h"

typedef struct hb_buffer_t hb_buffer_t;
typedef struct hb_font_t hb_font_t;

namespace emfrender::text {

// Where a run of total advance `width` starts along its baseline, relative to its reference
// point, for the alignment flags; `pen` is the current position's offset along the baseline
// (0 unless the run continues one in the update-current-position mode) and moves as GDI moves it.
double run_start(unsigned align, double width, double& pen);

// Offset of the baseline below the reference point for the vertical alignment flags.
double baseline_offset(unsigned align, double ascent, double descent);

// The counter-clockwise page angle of a run: the font orientation (tenths of a degree, counter-
// clockwise on a y-down page) taken through the logical-to-device map, so that a map that turns
// the page turns the run and one that flips an axis mirrors its angle, as GDI turns escapements.
double run_angle(double orientation_tenths, const Affine& to_device);

// Shapes a run left to right with HarfBuzz: one cluster per character, control codes as spaces,
// `glyph_chars` in place of `chars` when it has one entry per character. The caller destroys
// the buffer.
hb_buffer_t* shape_run(hb_font_t* shaper, const std::u32string& chars, const std::u32string& glyph_chars);

}  // namespace emfrender::text
