#pragma once
// Areas of the device for clips and regions: polygons (curves flattened) combined exactly by
// Clipper's boolean operations, and turned back into scene paths.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/scene/scene.h"

namespace emfrender::emfplus {

// Areas are held in integers: a device unit is kAreaScale of them, and coordinates are held
// within kAreaLimit so that the products of the boolean operations cannot overflow.
inline constexpr double kAreaScale = 64;
inline constexpr double kAreaLimit = 4e15;

// A device coordinate in area units.
inline int64_t area_units(double v) {
    if (!std::isfinite(v)) return 0;
    return int64_t(std::llround(std::clamp(v * kAreaScale, -kAreaLimit, kAreaLimit)));
}

// How a new area combines with the current one.
enum class Combine : uint8_t { Replace = 0, Intersect = 1, Union = 2, Xor = 3, Exclude = 4, Complement = 5 };

// An area of the device, or everything.
class Area {
public:
    static Area everything() { return Area(true); }
    static Area nothing() { return Area(false); }
    // The area a path encloses by its fill rule.
    static Area of_path(const Path& path, FillRule rule);

    bool infinite() const { return infinite_; }
    bool empty() const { return !infinite_ && polygons_.empty(); }
    // Points of its polygons (the work of combining it).
    size_t points() const {
        size_t n = 0;
        for (const auto& p : polygons_) n += p.size();
        return n;
    }
    // This area combined with `other`; `universe` bounds what everything means when an
    // operation needs a finite complement.
    Area combined(const Area& other, Combine how, const Path& universe) const;
    // Moved by (dx, dy) device units.
    void offset(double dx, double dy);
    // The area as a path with the non-zero rule (an empty path when empty).
    Path path() const;

private:
    explicit Area(bool inf) : infinite_(inf) {}
    bool infinite_ = false;
    // Integer polygons at kScale units a device unit.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> polygons_;
};

// Flattens a path into closed polygons in device units (curves into short chords).
std::vector<std::vector<PointD>> flatten(const Path& path);

}  // namespace emfrender::emfplus
