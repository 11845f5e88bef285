#pragma once
// Layout of one run: the alignment flags and the current position along the baseline.

#include <vector>

namespace emfrender::text {

// Where a run of total advance `width` starts along its baseline, relative to its reference
// point, for the alignment flags; `pen` is the current position's offset along the baseline
// (0 unless the run continues one in the update-current-position mode) and moves as GDI moves it.
double run_start(unsigned align, double width, double& pen);

// Offset of the baseline below the reference point for the vertical alignment flags.
double baseline_offset(unsigned align, double ascent, double descent);

// The counter-clockwise page angle of a run: the font orientation (tenths of a degree) on top
// of the rotation of the logical-to-device map, whose x axis maps to (a, b).
double run_angle(double orientation_tenths, double a, double b);

}  // namespace emfrender::text
