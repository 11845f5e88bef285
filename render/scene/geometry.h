#pragma once
// Curves of the drawing items as path segments: ellipses, elliptic arcs, rounded corners.

#include "render/scene/basic.h"
#include "render/scene/scene.h"

namespace emfrender {

// An axis-aligned box in logical units (normalised: left <= right, top <= bottom).
struct BoxD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The box with its corners in order.
BoxD normalised(double l, double t, double r, double b);

// Appends the arc of the ellipse inscribed in `box` from angle a0 sweeping by `sweep`
// (radians, in the box's own coordinates: 0 along +x, positive towards +y), mapped by `m`.
// Starts with a line to the arc's first point when `connect`, else with a move.
void append_arc(Path& path, const BoxD& box, double a0, double sweep, const Affine& m, bool connect);

// The angle of a point seen from the centre of `box`, with the box taken as a circle.
double box_angle(const BoxD& box, double x, double y);

// Appends the closed ellipse inscribed in `box`, mapped by `m`.
void append_ellipse(Path& path, const BoxD& box, const Affine& m);

// Appends the closed rectangle with corners of ellipse width cw and height ch, mapped by `m`.
void append_round_rect(Path& path, const BoxD& box, double cw, double ch, const Affine& m);

// The smallest box holding every point of `path`; false when it has no points.
bool point_bounds(const Path& path, BoxD& box);

// The length of a path's outline (curves along their control polygons, an upper bound).
double outline_length(const Path& path);

// Dashes a writer draws at most along one outline; past that, the outline is drawn solid
// (a dash pattern far finer than its outline's length, as damaged files give, would take a
// rasteriser minutes and shows as a solid line anyway).
constexpr double kMaxDashesPerOutline = 1e6;

// True when `dashes` (lengths in the units of `length`) along an outline of `length` stay
// within kMaxDashesPerOutline dashes.
bool dashes_drawable(const std::vector<double>& dashes, double length);

}  // namespace emfrender
