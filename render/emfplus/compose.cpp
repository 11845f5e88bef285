/*
 * Copies one finished scene into another under a single affine map, so that an embedded picture
 * becomes ordinary operations of its host. The image and clip tables go first and their old sizes
 * are kept as bases, because the shapes, texts and placed images copied afterwards refer to them
 * by shifted number. Operations follow in their original order, which keeps the picture's own
 * layering.
 */
#include "render/emfplus/compose.h"

#include <cmath>

namespace emfrender::emfplus {

void compose(Scene& into, const Scene& part, const Affine& m, int32_t clip, int64_t offset) {
    // The square root of the determinant's size stands for the map where a length has no
    // direction: a map of 2 across and 8 down gives 4.
    double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    auto map_path = [&](Path p) {
        for (PointD& q : p.points) q = m.apply(q);
        return p;
    };
    int32_t image_base = int32_t(into.images.size());
    for (const Image& img : part.images) into.images.push_back(img);
    auto map_paint = [&](Paint p) {
        if (p.image >= 0) p.image += image_base;
        if (p.kind == PaintKind::Pattern) p.tile_to_device = m.after(p.tile_to_device);
        return p;
    };
    int32_t clip_base = int32_t(into.clips.size());
    for (const ClipPath& c : part.clips) {
        ClipPath n;
        n.path = map_path(c.path);
        n.rule = c.rule;
        // A clip with no parent is hung under the caller's clip, so the whole chain stays inside
        // it. With a base of 5, parent 1 becomes 6.
        n.parent = c.parent >= 0 ? c.parent + clip_base : clip;
        into.clips.push_back(std::move(n));
    }
    // The part's run angle and scale along its baseline.
    PointD xa = m.apply_vector({1, 0});
    // A map that sends (1, 0) to (0, 1) gives atan2 90 and so a turn of -90 degrees.
    double turn = -std::atan2(xa.y, xa.x) * 180 / 3.14159265358979323846;
    for (const Op& op : part.ops) {
        Op n = op;
        n.clip = op.clip >= 0 ? op.clip + clip_base : clip;
        switch (op.kind) {
        case OpKind::Shape: {
            // The continue goes on with the next operation, so one that names no shape is not
            // pushed below.
            if (op.index >= part.shapes.size()) continue;
            ShapeOp s = part.shapes[op.index];
            s.path = map_path(std::move(s.path));
            s.fill = map_paint(s.fill);
            s.stroke.paint = map_paint(s.stroke.paint);
            if (s.stroke.width > 0) s.stroke.width *= scale;
            if (!s.stroke.dashes_in_pixels)
                for (double& d : s.stroke.dashes) d *= scale;
            into.shapes.push_back(std::move(s));
            n.index = uint32_t(into.shapes.size() - 1);
            break;
        }
        case OpKind::Text: {
            if (op.index >= part.texts.size()) continue;
            TextOp t = part.texts[op.index];
            PointD o = m.apply({t.origin_x, t.origin_y});
            // Advances are scaled but not rotated, since t.angle carries the turn: origin 10, x
            // 14, scale 2 and a mapped origin of 100 give 108.
            for (double& x : t.x) x = o.x + (x - t.origin_x) * scale;
            t.baseline_y = o.y + (t.baseline_y - t.origin_y) * scale;
            t.box_x = o.x + (t.box_x - t.origin_x) * scale, t.box_y = o.y + (t.box_y - t.origin_y) * scale;
            t.box_w *= scale, t.box_h *= scale;
            t.origin_x = o.x, t.origin_y = o.y;
            t.angle += turn;
            t.size *= scale, t.width *= scale, t.ascent *= scale, t.descent *= scale;
            t.underline_offset *= scale, t.strike_offset *= scale, t.line_thickness *= scale;
            into.texts.push_back(std::move(t));
            n.index = uint32_t(into.texts.size() - 1);
            break;
        }
        case OpKind::Image: {
            if (op.index >= part.placed.size()) continue;
            ImageOp im = part.placed[op.index];
            PointD o = m.apply({im.origin_x, im.origin_y});
            PointD u = m.apply_vector({im.u_x, im.u_y}), v = m.apply_vector({im.v_x, im.v_y});
            im.origin_x = o.x, im.origin_y = o.y, im.u_x = u.x, im.u_y = u.y, im.v_x = v.x, im.v_y = v.y;
            if (im.image >= 0) im.image += image_base;
            into.placed.push_back(im);
            n.index = uint32_t(into.placed.size() - 1);
            break;
        }
        }
        into.ops.push_back(n);
    }
    // The part's own offsets count within the embedded picture, so the caller's offset replaces
    // them.
    for (const Warning& w : part.warnings) into.warnings.push_back({"in an embedded picture: " + w.text, offset});
}

}  // namespace emfrender::emfplus
