// The boolean operations of areas, over Clipper (apart from the rest of the areas' code, so
// that a program can have them from a part of its own).
#include <clipper.hpp>

#include "render/emfplus/area.h"

namespace emfrender::emfplus {

namespace {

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

// Drops outlines of fewer than three points, which enclose nothing, so that empty() can go by the
// polygon count alone.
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

// Simplifying resolves crossings under the path's own rule. The result then reads the same under
// the non-zero rule, which combined() and path() rely on whichever rule the path came with.
Area Area::of_path(const Path& path, FillRule rule) {
    Area a(false);
    ClipperLib::Paths in;
    for (const auto& poly : flatten(path)) {
        if (poly.size() < 3) continue;
        ClipperLib::Path p;
        for (const PointD& q : poly) p.push_back({area_units(q.x), area_units(q.y)});
        in.push_back(std::move(p));
    }
    ClipperLib::Paths out;
    ClipperLib::SimplifyPolygons(in, out, rule == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
    a.polygons_ = from_paths(out);
    return a;
}

// Cases with an infinite operand whose answer is known return early, without Clipper. Those left
// (Xor, Exclude from everything, Complement within everything) put the universe's area in its
// place: everything Exclude a square becomes the universe with a square hole, and is no longer
// infinite.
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
        // Taking everything away leaves nothing, even from an infinite area.
        if (other.infinite_) return nothing();
        break;
    case Combine::Complement:
        // Complement is `other` less this area, so an infinite one here leaves nothing of it.
        if (infinite_) return nothing();
        break;
    default: break;
    }
    Area a = finite(*this), b = finite(other);
    // Exclude and Complement both fall to the difference, and differ only in the order of operands
    // below.
    ClipperLib::ClipType type = how == Combine::Intersect ? ClipperLib::ctIntersection
                                : how == Combine::Union   ? ClipperLib::ctUnion
                                : how == Combine::Xor     ? ClipperLib::ctXor
                                                          : ClipperLib::ctDifference;
    ClipperLib::Clipper clipper;
    // A difference keeps the subject outside the clip, so Complement swaps the two; for the
    // symmetric operations the order does not matter.
    ClipperLib::Paths subject = to_paths(how == Combine::Complement ? b.polygons_ : a.polygons_);
    ClipperLib::Paths clip = to_paths(how == Combine::Complement ? a.polygons_ : b.polygons_);
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    // Non-zero suits both sides, as polygons_ is only filled from Clipper's own output, where
    // holes wind against their outlines.
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Area r(false);
    r.polygons_ = from_paths(out);
    return r;
}

}  // namespace emfrender::emfplus
