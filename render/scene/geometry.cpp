/*
 * Builds ellipses, arcs and rounded rectangles as path segments, and measures finished paths. The
 * curve work is in append_arc; append_ellipse and append_round_rect call it with their own boxes
 * and angles, then close the path. Points are computed in box coordinates and mapped just before
 * they are appended. The measuring functions walk the stored points, control points included,
 * without flattening curves.
 */
#include "render/scene/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace emfrender {

namespace {
// No arc is swept more than this many full turns (an angle arc may ask for thousands).
constexpr double kMaxTurns = 1;
}  // namespace

BoxD normalised(double l, double t, double r, double b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Dividing by the radii makes the ellipse a unit circle: in a box 20 wide and 10 high, the bottom
// right corner becomes (1, 1), so pi/4. A zero radius is left undivided.
double box_angle(const BoxD& box, double x, double y) {
    double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    double dx = x - cx, dy = y - cy;
    if (rx > 0) dx /= rx;
    if (ry > 0) dy /= ry;
    if (dx == 0 && dy == 0) return 0;
    return std::atan2(dy, dx);
}

void append_arc(Path& path, const BoxD& box, double a0, double sweep, const Affine& m, bool connect) {
    double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
    if (!std::isfinite(a0) || !std::isfinite(sweep)) return;
    sweep = std::clamp(sweep, -2 * std::numbers::pi * kMaxTurns, 2 * std::numbers::pi * kMaxTurns);
    auto at = [&](double a) { return m.apply({cx + rx * std::cos(a), cy + ry * std::sin(a)}); };
    PointD p0 = at(a0);
    if (connect && !path.empty()) path.line_to(p0);
    else path.move_to(p0);
    // One cubic covers at most a quarter turn. The 1e-9 keeps a full turn at 4 segments despite
    // rounding, and the minimum of 1 keeps a zero sweep from dividing by zero.
    int segments = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // Handle length on a unit circle, about 0.5523 for a quarter turn; a negative sweep makes it
    // negative, which reverses the handles.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < segments; ++i) {
        double b = a + step;
        double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        PointD c1{cx + rx * (ca - k * sa), cy + ry * (sa + k * ca)};
        PointD c2{cx + rx * (cb + k * sb), cy + ry * (sb - k * cb)};
        path.cubic_to(m.apply(c1), m.apply(c2), at(b));
        a = b;
    }
}

void append_ellipse(Path& path, const BoxD& box, const Affine& m) {
    append_arc(path, box, 0, 2 * std::numbers::pi, m, false);
    path.close();
}

void append_round_rect(Path& path, const BoxD& box, double cw, double ch, const Affine& m) {
    double w = box.right - box.left, h = box.bottom - box.top;
    // Corners are cut to fit: cw 30 in a box 10 wide gives rx 5.
    double rx = std::min(std::fabs(cw), w) / 2, ry = std::min(std::fabs(ch), h) / 2;
    if (rx <= 0 || ry <= 0) {
        path.move_to(m.apply({box.left, box.top}));
        path.line_to(m.apply({box.right, box.top}));
        path.line_to(m.apply({box.right, box.bottom}));
        path.line_to(m.apply({box.left, box.bottom}));
        path.close();
        return;
    }
    auto corner = [&](double x, double y, double a0, bool connect) {
        append_arc(path, {x - rx, y - ry, x + rx, y + ry}, a0, std::numbers::pi / 2, m, connect);
    };
    // The order matters: each connecting line draws the side between two corners, and close()
    // draws the top one.
    corner(box.right - rx, box.top + ry, -std::numbers::pi / 2, false);
    corner(box.right - rx, box.bottom - ry, 0, true);
    corner(box.left + rx, box.bottom - ry, std::numbers::pi / 2, true);
    corner(box.left + rx, box.top + ry, std::numbers::pi, true);
    path.close();
}

bool point_bounds(const Path& path, BoxD& box) {
    if (path.points.empty()) return false;
    box = {path.points[0].x, path.points[0].y, path.points[0].x, path.points[0].y};
    for (const PointD& q : path.points) {
        box.left = std::min(box.left, q.x), box.right = std::max(box.right, q.x);
        box.top = std::min(box.top, q.y), box.bottom = std::max(box.bottom, q.y);
    }
    return true;
}

// Here k advances as verbs use points: one for a move or line, three for a cubic, none for a
// close. A closed 3 by 4 rectangle gives 14.
double outline_length(const Path& path) {
    double total = 0;
    PointD at{}, start{};
    size_t k = 0;
    for (Verb v : path.verbs) {
        switch (v) {
        case Verb::Move:
            if (k >= path.points.size()) return total;
            at = start = path.points[k++];
            break;
        case Verb::Line:
        case Verb::Cubic:
            for (int n = v == Verb::Line ? 1 : 3; n > 0 && k < path.points.size(); --n) {
                PointD q = path.points[k++];
                total += std::hypot(q.x - at.x, q.y - at.y);
                at = q;
            }
            break;
        case Verb::Close:
            total += std::hypot(start.x - at.x, start.y - at.y);
            at = start;
            break;
        }
    }
    return total;
}

bool dashes_drawable(const std::vector<double>& dashes, double length) {
    double period = 0;
    for (double d : dashes) period += d;
    // The negated test also rejects a NaN period. Length 100 with dashes 3 and 2 gives 100 / 5 * 2
    // = 40.
    if (!(period > 0) || !std::isfinite(length)) return false;
    return length / period * double(dashes.size()) <= kMaxDashesPerOutline;
}

}  // namespace emfrender
