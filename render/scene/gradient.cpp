/*
 * Collects one gradient fill at a time and turns it into shapes with gradients. A begin call sets
 * the mode and the expected counts, pieces then fill the vertex and index lists, and the end call
 * resolves indices to vertices, maps them to the device and empties the lists. The open_ flag ties
 * the calls together: pieces and ends without an accepted begin do nothing to the scene.
 */
#include "render/scene/gradient.h"

#include <algorithm>
#include <cmath>

#include "host/calls.h"

namespace emfrender {

namespace {

namespace calls = emfhost::calls;

// on_begin accepts modes up to kTriangles, so it has to stay the largest.
[[maybe_unused]] constexpr uint32_t kRectH = 0, kRectV = 1, kTriangles = 2;

}  // namespace

// A begin that cannot be read, or has an unknown mode, leaves the builder closed. Clearing comes
// first, so an earlier fill that never ended is dropped either way.
void GradientBuilder::on_begin(const uint8_t* payload, uint16_t size) {
    calls::GradientDef def;
    open_ = calls::read(calls::Payload(payload, size), def) && def.mode <= kTriangles;
    vertices_.clear(), indices_.clear();
    if (!open_) return;
    mode_ = def.mode;
    vertices_expected_ = def.vertices;
    const uint32_t per_mesh = mode_ == kTriangles ? 3 : 2;
    // The product is capped instead of wrapping: 0x60000000 triangles times 3 would wrap to
    // 0x20000000.
    indices_expected_ = def.meshes > UINT32_MAX / per_mesh ? UINT32_MAX : def.meshes * per_mesh;
}

void GradientBuilder::on_vertices(const uint8_t* payload, uint16_t size) {
    calls::Piece piece;
    if (!open_ || !calls::read_piece(calls::Payload(payload, size), 16, piece)) return;
    // Channels run 0x0000 to 0xFF00: the high byte is the colour. Alpha is not drawn on a
    // device without one, as GDI fills.
    for (size_t i = 0; i < piece.count() && vertices_.size() < vertices_expected_; ++i) {
        const calls::Vertex v = piece.vertex(i);
        vertices_.push_back({double(v.at.x), double(v.at.y),
                             {uint8_t(v.red >> 8), uint8_t(v.green >> 8), uint8_t(v.blue >> 8), 255}});
    }
}

void GradientBuilder::on_mesh(const uint8_t* payload, uint16_t size) {
    calls::Piece piece;
    if (!open_ || !calls::read_piece(calls::Payload(payload, size), 4, piece)) return;
    // Indices are stored unchecked, since vertices may still follow; on_end tests them against the
    // final list.
    for (size_t i = 0; i < piece.count() && indices_.size() < indices_expected_; ++i) indices_.push_back(piece.u32(i));
}

bool GradientBuilder::on_end(const Affine& T, Scene& scene, std::vector<ShapeOp>& out) {
    out.clear();
    if (!open_) return false;
    open_ = false;
    auto known = [this](uint32_t i) { return i < vertices_.size(); };
    auto device = [&T](const Vertex& v) { return T.apply({v.x, v.y}); };
    auto add_shape = [&](Path&& path, Gradient&& g, FillRule rule) {
        ShapeOp sh;
        sh.path = std::move(path);
        sh.rule = rule;
        sh.fill.kind = PaintKind::Gradient;
        // The index is the list's size before the push, so it must be read before the gradient is
        // added.
        sh.fill.gradient = int32_t(scene.gradients.size());
        scene.gradients.push_back(std::move(g));
        out.push_back(std::move(sh));
    };
    if (mode_ == kTriangles) {
        // All triangles of the record make one shape with one shading.
        Gradient g;
        g.kind = Gradient::Kind::Triangles;
        Path path;
        // Indices left over after the last full triple are ignored.
        for (size_t i = 0; i + 3 <= indices_.size(); i += 3) {
            if (!known(indices_[i]) || !known(indices_[i + 1]) || !known(indices_[i + 2])) continue;
            for (size_t k = 0; k < 3; ++k) {
                const Vertex& v = vertices_[indices_[i + k]];
                const PointD p = device(v);
                // Corners go in by threes, in the same order as the path's points, and a skipped
                // triangle adds to neither.
                g.corners.push_back({p, v.colour});
                if (k == 0) path.move_to(p);
                else path.line_to(p);
            }
            path.close();
        }
        if (!g.corners.empty()) add_shape(std::move(path), std::move(g), FillRule::NonZero);
    } else {
        // Each rectangle is the device box between its two vertices' mapped points, whatever
        // the transform turns (as GDI fills it), shaded from its left (or top) edge in the
        // colour of the vertex there to the other edge in the other's.
        for (size_t i = 0; i + 2 <= indices_.size(); i += 2) {
            if (!known(indices_[i]) || !known(indices_[i + 1])) continue;
            Gradient::Corner a{device(vertices_[indices_[i]]), vertices_[indices_[i]].colour};
            Gradient::Corner b{device(vertices_[indices_[i + 1]]), vertices_[indices_[i + 1]].colour};
            // Point and colour swap together, so a mirroring transform keeps each colour at its
            // vertex: red at x 50 and blue at x 10 shade from blue at 10 to red at 50.
            if (mode_ == kRectH ? a.at.x > b.at.x : a.at.y > b.at.y) std::swap(a, b);
            const double x0 = std::min(a.at.x, b.at.x), x1 = std::max(a.at.x, b.at.x);
            const double y0 = std::min(a.at.y, b.at.y), y1 = std::max(a.at.y, b.at.y);
            // The negated comparisons drop NaN coordinates along with empty boxes; the sum catches
            // infinite extents.
            if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x1 - x0 + y1 - y0)) continue;
            Path path;
            path.move_to({x0, y0});
            path.line_to({x1, y0});
            path.line_to({x1, y1});
            path.line_to({x0, y1});
            path.close();
            Gradient g;
            g.kind = Gradient::Kind::Linear;
            // The shading axis runs through the middle of the box, parallel to one pair of sides.
            const double ym = (y0 + y1) / 2, xm = (x0 + x1) / 2;
            g.from = {mode_ == kRectH ? PointD{x0, ym} : PointD{xm, y0}, a.colour};
            g.to = {mode_ == kRectH ? PointD{x1, ym} : PointD{xm, y1}, b.colour};
            add_shape(std::move(path), std::move(g), FillRule::NonZero);
        }
    }
    vertices_.clear(), indices_.clear();
    return !out.empty();
}

}  // namespace emfrender
