#include "render/emfplus/area.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace emfrender::emfplus {

namespace {

// Clipper works in integers: a device unit is kScale of them, and coordinates are held
// within kLimit so that its products cannot overflow.
constexpr double kScale = 64;
constexpr double kLimit = 4e15;

ClipperLib::cInt to_int(double v) {
    if (!std::isfinite(v)) return 0;
    return ClipperLib::cInt(std::llround(std::clamp(v * kScale, -kLimit, kLimit)));
}

ClipperLib::Paths to_paths(const std::vector<std::vector<std::pair<int64_t, int64_t>>>& polys) {
    ClipperLib::Paths out;
    out.reserve(polys.size());
    for (const auto& poly : polys) {
        ClipperLib::Path p;
        p.reserve(poly.size());
        for (const auto& [x, y] : poly) p.push_back({x, y});
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::vector<std::pair<int64_t, int64_t>>> from_paths(const ClipperLib::Paths& paths) {
    std::vector<std::vector<std::pair<int64_t, int64_t>>> out;
    for (const auto& p : paths) {
        if (p.size() < 3) continue;
        std::vector<std::pair<int64_t, int64_t>> poly;
        poly.reserve(p.size());
        for (const auto& q : p) poly.push_back({q.X, q.Y});
        out.push_back(std::move(poly));
    }
    return out;
}

}  // namespace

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
        case Verb::Cubic: {
            if (out.empty()) out.emplace_back(1, cur);
            PointD c1 = path.points[pi], c2 = path.points[pi + 1], e = path.points[pi + 2];
            pi += 3;
            double len = std::hypot(c1.x - cur.x, c1.y - cur.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                         std::hypot(e.x - c2.x, e.y - c2.y);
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
            if (!out.empty() && !out.back().empty()) cur = out.back().front();
            break;
        }
    }
    return out;
}

Area Area::of_path(const Path& path, FillRule rule) {
    Area a(false);
    ClipperLib::Paths in;
    for (const auto& poly : flatten(path)) {
        if (poly.size() < 3) continue;
        ClipperLib::Path p;
        for (const PointD& q : poly) p.push_back({to_int(q.x), to_int(q.y)});
        in.push_back(std::move(p));
    }
    ClipperLib::Paths out;
    ClipperLib::SimplifyPolygons(in, out, rule == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
    a.polygons_ = from_paths(out);
    return a;
}

Area Area::combined(const Area& other, Combine how, const Path& universe) const {
    if (how == Combine::Replace) return other;
    // Everything stands for the universe where the operation needs it finite.
    auto finite = [&](const Area& x) { return x.infinite_ ? of_path(universe, FillRule::NonZero) : x; };
    switch (how) {
    case Combine::Intersect:
        if (infinite_) return other;
        if (other.infinite_) return *this;
        break;
    case Combine::Union:
        if (infinite_ || other.infinite_) return everything();
        break;
    case Combine::Exclude:
        if (other.infinite_) return nothing();
        break;
    case Combine::Complement:
        if (infinite_) return nothing();
        break;
    default: break;
    }
    Area a = finite(*this), b = finite(other);
    ClipperLib::ClipType type = how == Combine::Intersect ? ClipperLib::ctIntersection
                                : how == Combine::Union   ? ClipperLib::ctUnion
                                : how == Combine::Xor     ? ClipperLib::ctXor
                                                          : ClipperLib::ctDifference;
    ClipperLib::Clipper clipper;
    ClipperLib::Paths subject = to_paths(how == Combine::Complement ? b.polygons_ : a.polygons_);
    ClipperLib::Paths clip = to_paths(how == Combine::Complement ? a.polygons_ : b.polygons_);
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Area r(false);
    r.polygons_ = from_paths(out);
    return r;
}

void Area::offset(double dx, double dy) {
    ClipperLib::cInt ox = to_int(dx), oy = to_int(dy);
    for (auto& poly : polygons_)
        for (auto& [x, y] : poly) {
            x = std::clamp<int64_t>(x + ox, int64_t(-kLimit), int64_t(kLimit));
            y = std::clamp<int64_t>(y + oy, int64_t(-kLimit), int64_t(kLimit));
        }
}

Path Area::path() const {
    Path p;
    for (const auto& poly : polygons_) {
        for (size_t i = 0; i < poly.size(); ++i) {
            PointD q{double(poly[i].first) / kScale, double(poly[i].second) / kScale};
            if (i == 0) p.move_to(q);
            else p.line_to(q);
        }
        p.close();
    }
    return p;
}

}  // namespace emfrender::emfplus
