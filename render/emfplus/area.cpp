/*
 * Turns paths into lists of points for the boolean operations, and integer polygons back into
 * paths. flatten() gives Area::of_path() its points in device units, which are then rounded to
 * area units. offset() and path() work on those integers, and path() divides by kAreaScale to get
 * back to device units.
 */
#include "render/emfplus/area.h"

#include <algorithm>
#include <cmath>

namespace emfrender::emfplus {

std::vector<std::vector<PointD>> flatten(const Path& path) {
    std::vector<std::vector<PointD>> out;
    size_t pi = 0;
    PointD cur;
    for (Verb v : path.verbs) {
        switch (v) {
        case Verb::Move:
            out.emplace_back();
            cur = path.points[pi++];
            out.back().push_back(cur);
            break;
        case Verb::Line:
            if (out.empty()) out.emplace_back();
            cur = path.points[pi++];
            out.back().push_back(cur);
            break;
        // A curve with no figure before it starts one at cur, since its chords need a starting
        // point.
        case Verb::Cubic: {
            if (out.empty()) out.emplace_back(1, cur);
            PointD c1 = path.points[pi], c2 = path.points[pi + 1], e = path.points[pi + 2];
            pi += 3;
            double len = std::hypot(c1.x - cur.x, c1.y - cur.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                         std::hypot(e.x - c2.x, e.y - c2.y);
            // One chord for each two units of control polygon length, from 4 to 64: length 100
            // gives 50, length 300 gives 64. NaN would pass through the clamp and make the cast
            // undefined.
            int n = std::isfinite(len) ? int(std::clamp(len / 2, 4.0, 64.0)) : 4;
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                out.back().push_back({u * u * u * cur.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
                                      u * u * u * cur.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y});
            }
            cur = e;
            break;
        }
        case Verb::Close:
            // Adds no point, as the polygon's last edge is implied.
            if (!out.empty() && !out.back().empty()) cur = out.back().front();
            break;
        }
    }
    return out;
}

void Area::offset(double dx, double dy) {
    // Rounded once, so all points shift equally and the shape holds unless the limit clamps it.
    const int64_t ox = area_units(dx), oy = area_units(dy);
    for (auto& poly : polygons_)
        for (auto& [x, y] : poly) {
            x = std::clamp<int64_t>(x + ox, int64_t(-kAreaLimit), int64_t(kAreaLimit));
            y = std::clamp<int64_t>(y + oy, int64_t(-kAreaLimit), int64_t(kAreaLimit));
        }
}

Path Area::path() const {
    Path p;
    for (const auto& poly : polygons_) {
        for (size_t i = 0; i < poly.size(); ++i) {
            PointD q{double(poly[i].first) / kAreaScale, double(poly[i].second) / kAreaScale};
            if (i == 0) p.move_to(q);
            else p.line_to(q);
        }
        p.close();
    }
    return p;
}

}  // namespace emfrender::emfplus
