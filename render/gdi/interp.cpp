#include "render/gdi/interp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "emfilter/emfilter.h"
#include "render/scene/geometry.h"

namespace emfrender {

namespace calls = emfhost::calls;

namespace {

constexpr uint32_t kTagSpacing = 62;
constexpr uint32_t kPenNull = 5;
constexpr uint32_t kWinding = 2;

// 0x00BBGGRR, with the palette marker of the top byte dropped.
Rgba colour_of(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255}; }


// Logical units per inch of the metric mapping modes, whose mapping record carries the
// ratio 1 / units: inches, not device pixels, and y growing upwards.
constexpr uint32_t kMetricUnits[] = {254, 2540, 100, 1000, 1440};

// One transform record: out = origin + ratio (in - origin) + offset per axis, with the shear
// ratios adding the other axis. A mapping record of a metric mode is scaled by the device
// resolution and turned upright.
Affine record_affine(const calls::TransformRecord& r, double dpi_x, double dpi_y) {
    uint32_t flags = r.flags;
    if (flags == EMF_XF_IDENTITY) return {};
    double ox = 0, oy = 0, dx = 0, dy = 0;
    if (flags & EMF_XF_OFFSET_X) ox = r.origin.x, dx = r.offset.x;
    if (flags & EMF_XF_OFFSET_Y) oy = r.origin.y, dy = r.offset.y;
    double m11 = flags & EMF_XF_M11 ? r.m11.value() : 1;
    double m22 = flags & EMF_XF_M22 ? r.m22.value() : 1;
    double m21 = flags & EMF_XF_M21 ? r.m21.value() : 0;
    double m12 = flags & EMF_XF_M12 ? r.m12.value() : 0;
    bool mapping = (flags & (EMF_XF_M21 | EMF_XF_M12)) == 0 && (flags & (EMF_XF_M11 | EMF_XF_M22));
    bool metric = false;
    for (uint32_t units : kMetricUnits) metric |= r.m11.packed == (0x10000u | units) && r.m22.packed == r.m11.packed;
    if (mapping && metric) m11 *= dpi_x, m22 *= -dpi_y;
    Affine a;
    a.a = m11;
    a.c = m21;
    a.e = ox - m11 * ox - m21 * oy + dx;
    a.b = m12;
    a.d = m22;
    a.f = oy - m12 * ox - m22 * oy + dy;
    return a;
}

double det(const Affine& m) { return m.a * m.d - m.b * m.c; }

// Sweep from angle a0 to a1 in the box's coordinates: decreasing angles when `decreasing`,
// a whole turn when they meet.
double sweep_between(double a0, double a1, bool decreasing) {
    double s = decreasing ? a0 - a1 : a1 - a0;
    s = std::fmod(s, 2 * std::numbers::pi);
    if (s <= 1e-12) s += 2 * std::numbers::pi;
    return decreasing ? -s : s;
}

// The inverse of an affine map; the identity when it has none.
Affine inverse_of(const Affine& m) {
    double d = det(m);
    if (!(std::fabs(d) > 1e-300) || !std::isfinite(d)) return {};
    return {m.d / d, -m.b / d, -m.c / d, m.a / d, (m.c * m.f - m.d * m.e) / d, (m.b * m.e - m.a * m.f) / d};
}

// The map of an XFORM: x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
Affine xform_affine(const calls::WorldTransform& w) {
    return {w.m11.value(), w.m12.value(), w.m21.value(), w.m22.value(), w.dx.value(), w.dy.value()};
}

bool finite(const Affine& m) { return std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f); }

// A closed rectangle path through four device points.
void append_box(Path& path, PointD a, PointD b, PointD c, PointD d) {
    path.move_to(a), path.line_to(b), path.line_to(c), path.line_to(d), path.close();
}

// The axis-aligned box a path of one closed four-corner figure is, if it is one.
bool path_box(const Path& path, BoxD& box) {
    if (path.verbs.size() != 5 || path.points.size() != 4 || path.verbs[0] != Verb::Move ||
        path.verbs[4] != Verb::Close)
        return false;
    for (int i = 1; i < 4; ++i)
        if (path.verbs[size_t(i)] != Verb::Line) return false;
    const auto& q = path.points;
    bool horizontal_first = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
    bool vertical_first = q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y;
    if (!horizontal_first && !vertical_first) return false;
    box = normalised(q[0].x, q[0].y, q[2].x, q[2].y);
    return true;
}

// Deepest chain of clip areas kept: deeper clips are not added (a writer draws a chain
// by recursion).
constexpr int kMaxClipDepth = 32;

bool is_text_record(uint32_t type) {
    return type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW || type == EMR_POLYTEXTOUTA ||
           type == EMR_POLYTEXTOUTW || type == EMR_SMALLTEXTOUT;
}

constexpr uint32_t kUpdateCp = 1;

}  // namespace

Interpreter::Interpreter(Scene& scene, image::Source& source)
    : scene_(scene), fonts_(text::make_font_cache()), text_(fonts_), images_(source) {
    scene_.fonts = fonts_;
}

Interpreter::~Interpreter() = default;

void Interpreter::warn(const std::string& text, int64_t offset) { scene_.warnings.push_back({text, offset}); }

void Interpreter::on_graphic_header(const uint8_t* h) {
    calls::GraphicHeader g;
    if (!calls::read(calls::Payload(h, EMF_GRAPHIC_HEADER_SIZE), g)) return;
    int32_t l = g.frame.left, t = g.frame.top, r = g.frame.right, b = g.frame.bottom;
    int32_t rx = g.resolution.x, ry = g.resolution.y;
    double fl = std::min<double>(l, r), ft = std::min<double>(t, b);
    double fw = std::fabs(double(r) - double(l)), fh = std::fabs(double(b) - double(t));
    scene_.frame_x = fl, scene_.frame_y = ft, scene_.frame_w = fw, scene_.frame_h = fh;
    // Without resolutions the frame is in 0.01 mm, which is then the device unit.
    scene_.dpi_x = rx > 0 ? rx : 2540;
    scene_.dpi_y = ry > 0 ? ry : 2540;
    if (exact_frame_) {
        // The header's own frame and resolutions, unrounded.
        const BoxD& b = exact_frame_box_;
        scene_.frame_x = b.left, scene_.frame_y = b.top, scene_.frame_w = b.right - b.left;
        scene_.frame_h = b.bottom - b.top;
        scene_.dpi_x = exact_dpi_x_, scene_.dpi_y = exact_dpi_y_;
        fw = scene_.frame_w, fh = scene_.frame_h;
    }
    scene_.width_mm = fw * 25.4 / scene_.dpi_x;
    scene_.height_mm = fh * 25.4 / scene_.dpi_y;
}

void Interpreter::on_error(uint32_t code, int64_t offset) {
    if (offset < 0 && extended_) offset = record_.at;
    const char* what = code == EMF_ERROR_BAD_DATA    ? "bad or truncated data"
                       : code == EMF_ERROR_NO_BUFFER ? "a working buffer could not be had"
                       : code == EMF_ERROR_NO_MEMORY ? "no memory"
                                                     : "an unknown error";
    std::string text = "the filter reported error " + std::to_string(code) + " (" + what + ")";
    if (offset >= 0) text += " in the record at offset " + std::to_string(offset);
    text += "; what came before it is drawn";
    warn(text, offset);
}

Paint Interpreter::fill_paint() {
    Paint p;
    switch (brush_.style) {
    case EMF_BRUSH_SOLID:
        p.kind = PaintKind::Solid;
        p.colour = brush_.colour;
        break;
    case EMF_BRUSH_HATCHED:
        p.kind = PaintKind::Hatch;
        p.colour = brush_.colour;
        p.hatch = uint8_t(std::min<uint32_t>(brush_.extra, 5));
        if (bk_mode_ == kBkOpaque) p.background = bk_colour_;
        break;
    case EMF_BRUSH_MONO_PATTERN: {
        if (int32_t whole = images_.selected_pattern(text_colour_, bk_colour_, scene_); whole >= 0) {
            p.kind = PaintKind::Pattern, p.image = whole;
            break;
        }
        int32_t tile = images_.mono_pattern(brush_.extra, mono_second_, brush_.colour, scene_);
        if (tile >= 0) {
            p.kind = PaintKind::Pattern;
            p.image = tile;
        } else {
            // Without the pattern's bits, the even mix of its two colours.
            p.kind = PaintKind::Solid;
            p.colour = {uint8_t((brush_.colour.r + mono_second_.r) / 2), uint8_t((brush_.colour.g + mono_second_.g) / 2),
                        uint8_t((brush_.colour.b + mono_second_.b) / 2), 255};
        }
        break;
    }
    case EMF_BRUSH_IMAGE_PATTERN: {
        if (int32_t whole = images_.selected_pattern(text_colour_, bk_colour_, scene_); whole >= 0) {
            p.kind = PaintKind::Pattern, p.image = whole;
            break;
        }
        int32_t tile = images_.image_pattern(brush_.extra, scene_);
        if (tile >= 0) {
            p.kind = PaintKind::Pattern;
            p.image = tile;
        } else if (!missing_pattern_warned_) {
            missing_pattern_warned_ = true;
            warn("an image pattern brush could not be decoded; its areas are left unfilled");
        }
        break;
    }
    default:
        break;
    }
    return p;
}

Stroke Interpreter::pen_stroke() {
    Stroke s;
    uint32_t style = pen_.style;
    if (style == kPenNull) return s;
    s.paint.kind = PaintKind::Solid;
    s.paint.colour = pen_.colour;
    s.miter_limit = miter_limit_;
    double w = std::fabs(double(pen_.width));
    if (pen_.exact) {
        // The width as the record gives it, through the mapping as it is now; a pen of no
        // width (and an extended cosmetic pen) is a hairline, others keep their width.
        PointD axis = xf_.apply_vector({1, 0});
        double scale = std::hypot(axis.x, axis.y);
        w = pen_.logical_width * (std::isfinite(scale) ? scale : 0);
        s.width = pen_.logical_width > 0 && std::isfinite(w) && w > 0 ? w : 0;
    } else {
        // A pen of one device pixel or less is a hairline, as the reference device draws it.
        s.width = w <= 1 ? 0 : w;
    }
    double unit = s.width > 0 ? std::max(s.width, 1.0) : 1;
    s.dashes_in_pixels = s.width == 0;
    switch (style) {
    case 1: s.dashes = {18 * unit, 6 * unit}; break;
    case 2: s.dashes = {3 * unit, 3 * unit}; break;
    case 3: s.dashes = {9 * unit, 6 * unit, 3 * unit, 6 * unit}; break;
    case 4: s.dashes = {9 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit}; break;
    case 7: {
        // A user style: dash and gap lengths in logical units (pixels for a cosmetic pen).
        PointD axis = xf_.apply_vector({1, 0});
        double k = pen_.geometric ? std::hypot(axis.x, axis.y) : 1;
        bool any = false;
        for (double d : pen_.user_dashes) {
            double v = d * k;
            s.dashes.push_back(std::isfinite(v) ? v : 0);
            any |= v > 0;
        }
        if (s.dashes.size() % 2) s.dashes.insert(s.dashes.end(), s.dashes.begin(), s.dashes.end());
        if (!any) s.dashes.clear();
        s.dashes_in_pixels = !pen_.geometric;
        break;
    }
    case 8: s.dashes = {1, 1}, s.dashes_in_pixels = true; break;
    default: break;
    }
    if (!s.dashes.empty()) s.cap = LineCap::Flat;
    if (pen_.geometric) {
        s.cap = pen_.end_cap == 0x100 ? LineCap::Square : pen_.end_cap == 0x200 ? LineCap::Flat : LineCap::Round;
        s.join = pen_.join == 0x1000 ? LineJoin::Bevel : pen_.join == 0x2000 ? LineJoin::Miter : LineJoin::Round;
    }
    return s;
}

void Interpreter::push_op(OpKind kind, uint32_t index, Blend blend) {
    Op op;
    op.kind = kind;
    op.index = index;
    op.clip = kind == OpKind::Text && run_clip_ >= 0 ? run_clip_ : clip_;
    op.blend = blend;
    op.hidden = gate_ && !gate_();
    scene_.ops.push_back(op);
}

void Interpreter::draw(Path&& path, bool fill, bool stroke, bool box) {
    if (path.empty()) return;
    ShapeOp shape;
    shape.rule = rule_;
    shape.outline_inside = box;
    if (fill) shape.fill = fill_paint();
    if (stroke) shape.stroke = pen_stroke();
    if (shape.fill.kind == PaintKind::None && shape.stroke.paint.kind == PaintKind::None) return;
    if (rop2_ == kRop2Nop) return;
    if (!rop2_blends_exact(uint8_t(rop2_), shape)) ++approximated_rops_;
    const Blend blend = Blend::Normal;
    // An outline of a device pixel or less lies inside its box, so one of its fill's own
    // colour adds nothing to the fill: the box is drawn as its fill alone, which keeps it
    // exactly its size at any scale (table rules drawn as thin boxes stay as thin as they are).
    const Stroke& st = shape.stroke;
    if (box && shape.fill.kind == PaintKind::Solid && shape.fill.colour.a == 255 && st.paint.kind == PaintKind::Solid &&
        st.width <= 1 && st.dashes.empty() && st.paint.colour == shape.fill.colour)
        shape.stroke.paint.kind = PaintKind::None;
    // Gaps of a dashed line in the opaque background mode show the background colour.
    if (!shape.stroke.dashes.empty() && bk_mode_ == kBkOpaque && shape.stroke.paint.kind != PaintKind::None) {
        ShapeOp under;
        under.path = path;
        under.stroke = shape.stroke;
        under.stroke.dashes.clear();
        under.stroke.cap = LineCap::Flat;
        under.stroke.paint.colour = bk_colour_;
        under.outline_inside = box;
        scene_.shapes.push_back(std::move(under));
        push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), blend);
        scene_.ops.back().rop2 = uint8_t(rop2_);
    }
    shape.path = std::move(path);
    scene_.shapes.push_back(std::move(shape));
    push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), blend);
    scene_.ops.back().rop2 = uint8_t(rop2_);
}

void Interpreter::transform(const uint8_t* p, uint16_t size) {
    calls::TransformList list;
    if (!calls::read(calls::Payload(p, size), list) || list.count < 1 || list.count > 2) return;
    if (list.count == 2 && !list.has_second) return;
    if (extended_) {
        // The world transform as its records give it (the list's world record is rounded and
        // turned about the window origin); the list's mapping record as it is.
        Affine mapping;
        for (const calls::TransformRecord* r : {&list.first, &list.second}) {
            if (r == &list.second && list.count < 2) break;
            bool world = (r->flags & (EMF_XF_M21 | EMF_XF_M12)) != 0 && r->flags != EMF_XF_IDENTITY;
            if (!world) mapping = record_affine(*r, scene_.dpi_x, scene_.dpi_y);
        }
        Affine m = mapping.after(world_);
        if (!finite(m) || !finite(mapping)) return;
        mapping_ = mapping;
        xf_ = m;
        return;
    }
    Affine m = record_affine(list.first, scene_.dpi_x, scene_.dpi_y);
    if (list.count == 2) m = record_affine(list.second, scene_.dpi_x, scene_.dpi_y).after(m);
    if (!finite(m)) return;
    xf_ = m;
}

void Interpreter::begin_figure_at_cp() {
    if (!group_.figure_open || group_.path.empty()) {
        group_.path.move_to(dev(cp_.x, cp_.y));
        group_.figure_open = true;
    }
}

void Interpreter::shape_item(uint16_t code, const uint8_t* p, uint16_t size) {
    const calls::Payload payload(p, size);
    calls::BoxItem plain;
    calls::RoundRectItem round;
    calls::ArcItem arc;
    calls::AngleArcItem angle;
    const calls::Rect* r = nullptr;
    switch (code) {
    case EMF_ITEM_RECTANGLE:
    case EMF_ITEM_ELLIPSE: r = calls::read(payload, plain) ? &plain.box : nullptr; break;
    case EMF_ITEM_ROUND_RECT: r = calls::read(payload, round) ? &round.box : nullptr; break;
    case EMF_ITEM_ARC:
    case EMF_ITEM_ARC_CW:
    case EMF_ITEM_CHORD:
    case EMF_ITEM_PIE: r = calls::read(payload, arc) ? &arc.box : nullptr; break;
    case EMF_ITEM_ANGLE_ARC:
    case EMF_ITEM_ANGLE_ARC_CW: r = calls::read(payload, angle) ? &angle.box : nullptr; break;
    default: return;
    }
    if (!r) return;
    BoxD box = normalised(r->left, r->top, r->right, r->bottom);
    Path local;
    Path& path = in_group() ? group_.path : local;
    bool filled = true;
    switch (code) {
    case EMF_ITEM_RECTANGLE:
        path.move_to(dev(box.left, box.top));
        path.line_to(dev(box.right, box.top));
        path.line_to(dev(box.right, box.bottom));
        path.line_to(dev(box.left, box.bottom));
        path.close();
        break;
    case EMF_ITEM_ELLIPSE: append_ellipse(path, box, xf_); break;
    case EMF_ITEM_ROUND_RECT: append_round_rect(path, box, round.corner.x, round.corner.y, xf_); break;
    case EMF_ITEM_ARC:
    case EMF_ITEM_ARC_CW:
    case EMF_ITEM_CHORD:
    case EMF_ITEM_PIE: {
        if (in_group() && code == EMF_ITEM_ARC) {
            group_arc_move_ = int64_t(group_.path.verbs.size());
            group_arc_point_ = group_.path.points.size();
            group_arc_joins_ = group_.figure_open && !group_.path.empty();
        }
        double a0 = box_angle(box, arc.start.x, arc.start.y);
        double a1 = box_angle(box, arc.end.x, arc.end.y);
        // Counter-clockwise as seen on the page: decreasing angles in y-down logical units
        // unless the transform mirrors.
        bool ccw = code != EMF_ITEM_ARC_CW;
        bool decreasing = ccw != (det(xf_) < 0);
        double sweep = sweep_between(a0, a1, decreasing);
        if (code == EMF_ITEM_PIE) {
            path.move_to(dev((box.left + box.right) / 2, (box.top + box.bottom) / 2));
            append_arc(path, box, a0, sweep, xf_, true);
            path.close();
        } else {
            append_arc(path, box, a0, sweep, xf_, false);
            if (code == EMF_ITEM_CHORD) path.close();
        }
        filled = code == EMF_ITEM_CHORD || code == EMF_ITEM_PIE;
        break;
    }
    case EMF_ITEM_ANGLE_ARC:
    case EMF_ITEM_ANGLE_ARC_CW: {
        // Angles in tenths of a degree, counter-clockwise on the page; the arc begins with a
        // line from the current position and leaves the position at its end.
        double a0 = -double(angle.start) / 1800 * std::numbers::pi;
        double a1 = -double(angle.end) / 1800 * std::numbers::pi;
        if (!in_group()) path.move_to(dev(cp_.x, cp_.y));
        else begin_figure_at_cp();
        append_arc(path, box, a0, a1 - a0, xf_, true);
        double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        cp_ = {cx + (box.right - box.left) / 2 * std::cos(a1), cy + (box.bottom - box.top) / 2 * std::sin(a1)};
        filled = false;
        break;
    }
    default: return;
    }
    if (in_group()) {
        group_.has_members = true;
        group_.only_closed_polylines = false;
        group_.figure_open = code == EMF_ITEM_ARC || code == EMF_ITEM_ARC_CW || code == EMF_ITEM_ANGLE_ARC ||
                             code == EMF_ITEM_ANGLE_ARC_CW;
        return;
    }
    int32_t index = int32_t(scene_.shapes.size());
    size_t ops = scene_.ops.size();
    draw(std::move(local), filled, true, filled);
    if ((code == EMF_ITEM_ARC || code == EMF_ITEM_ARC_CW) && scene_.ops.size() == ops + 1) last_arc_shape_ = index;
}

void Interpreter::points_end() {
    in_list_ = false;
    uint32_t kind = list_kind_;
    bool from_cp = kind == EMF_POINTS_POLYLINE_FROM_CP || kind == EMF_POINTS_BEZIER_FROM_CP;
    bool bezier = kind == EMF_POINTS_BEZIER || kind == EMF_POINTS_BEZIER_FROM_CP;
    if (list_.empty()) return;
    Path local;
    Path& path = in_group() ? group_.path : local;
    size_t i = 0;
    if (from_cp) {
        // Inside a group a list from the current position goes on with the open figure.
        bool goes_on = in_group() && group_.figure_open && !group_.path.empty();
        if (!goes_on) path.move_to(dev(list_start_.x, list_start_.y));
        if (in_group()) group_.figure_open = true;
    } else {
        path.move_to(list_[0]);
        i = 1;
    }
    if (bezier) {
        for (; i + 3 <= list_.size(); i += 3) path.cubic_to(list_[i], list_[i + 1], list_[i + 2]);
    } else if (i < list_.size()) {
        // Lines to the rest of the points, appended whole.
        path.points.insert(path.points.end(), list_.begin() + std::ptrdiff_t(i), list_.end());
        path.verbs.insert(path.verbs.end(), list_.size() - i, Verb::Line);
    }
    bool polygon = kind == EMF_POINTS_POLYGON;
    if (polygon) path.close();
    if (in_group()) {
        group_.has_members = true;
        if (kind != EMF_POINTS_POLYLINE) group_.only_closed_polylines = false;
        group_.figure_open = !polygon;
        return;
    }
    draw(std::move(local), polygon, true);
}

void Interpreter::draw_mode(uint32_t mode) {
    if (!pending_) return;
    pending_ = false;
    bool fill = mode == EMF_DRAW_FILL || mode == EMF_DRAW_STROKE_FILL;
    bool stroke = mode == EMF_DRAW_STROKE || mode == EMF_DRAW_STROKE_FILL;
    Path path = std::move(group_.path);
    // A multi-polyline record comes as closed polylines drawn in both ways; it is drawn as
    // open lines, as its record means.
    // (With record marks the record tells it.)
    bool multi_polyline = extended_ ? record_.type == EMR_POLYPOLYLINE || record_.type == EMR_POLYPOLYLINE16
                                    : group_.only_closed_polylines && group_.has_members;
    if (mode == EMF_DRAW_STROKE_FILL && multi_polyline) {
        Path open;
        open.verbs.reserve(path.verbs.size());
        for (Verb v : path.verbs)
            if (v != Verb::Close) open.verbs.push_back(v);
        open.points = std::move(path.points);
        path = std::move(open);
        fill = false;
    }
    draw(std::move(path), fill, stroke);
}

void Interpreter::set_clip(bool on) {
    if (extended_) {
        // Only EMR_SELECTCLIPPATH's path reaches here: its group, combined by the record's mode.
        if (on && pending_ && clip_path_mode_ != 0) clip_region(clip_path_mode_, std::move(group_.path), rule_);
        pending_ = false;
        clip_path_mode_ = 0;
        return;
    }
    // Without extended output, each clip the default calls send replaces the one before.
    if (!on) {
        clip_ = -1;
        return;
    }
    if (!pending_) return;
    pending_ = false;
    scene_.clips.push_back({std::move(group_.path), rule_, -1});
    clip_ = int32_t(scene_.clips.size() - 1);
}

void Interpreter::end_of_run() {
    text_pending_ = false;
    run_clip_ = -1;
}

void Interpreter::text_item(uint16_t code, const uint8_t* p, uint16_t size) {
    text::TextContext ctx;
    ctx.to_device = xf_;
    ctx.text_colour = text_colour_;
    ctx.opaque = bk_mode_ == kBkOpaque;
    ctx.background = bk_colour_;
    ctx.has_position = true;
    ctx.position = cp_;
    if (extended_) {
        ctx.align = int32_t(align_ & 0xFFFF);
        ctx.has_font = has_font_;
        ctx.font_height = font_.height, ctx.font_width = font_.width, ctx.escapement = font_.escapement;
        ctx.charset = font_.charset;
        if (!text_pending_ && text_opaque_hint_) ctx.opaque = true;
        if (text_pending_ && code == EMF_ITEM_CHARS_END) {
            ctx.spacing = x_text_.def.spacing ? &x_text_.spacing : nullptr;
            ctx.spacing_pairs = x_text_.def.pairs();
            ctx.glyph_indices = x_text_.def.glyph_indices();
            // A clipped record's characters stay inside its rectangle.
            if (x_text_.def.clipped() && run_clip_ < 0) {
                const calls::Rect& r = x_text_.def.rectangle;
                double l = r.left, t = r.top, rr = r.right, b = r.bottom;
                Path box;
                append_box(box, dev(l, t), dev(rr, t), dev(rr, b), dev(l, b));
                scene_.clips.push_back({std::move(box), FillRule::NonZero, clip_});
                run_clip_ = int32_t(scene_.clips.size() - 1);
            }
        }
    }
    TextOp run;
    if (text_.on_item(code, p, size, ctx, run, scene_.warnings)) {
        if (extended_ && (align_ & kUpdateCp)) {
            // The current position moves along the run's baseline, as GDI moves it.
            double t = run.angle * std::numbers::pi / 180;
            PointD end{run.origin_x + run.advance * std::cos(t), run.origin_y - run.advance * std::sin(t)};
            PointD logical = inverse_of(xf_).apply(end);
            if (std::isfinite(logical.x) && std::isfinite(logical.y)) cp_ = logical, figure_start_ = logical;
        }
        scene_.texts.push_back(std::move(run));
        push_op(OpKind::Text, uint32_t(scene_.texts.size() - 1), Blend::Normal);
    }
    if (code == EMF_ITEM_TEXT_END_ROTATED) end_of_run();
}

void Interpreter::on_text_code(uint16_t code) {
    text_.on_text_code(code);
    if (code == EMF_TEXT_END_RUN) end_of_run();
}

void Interpreter::on_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2) {
    if (tag == kTagSpacing) text_.on_tagged(tag, kind, v1, v2);
    else images_.on_tagged(tag, kind, v1, v2);
}

void Interpreter::on_image_place(uint32_t number, const uint8_t* placement) {
    reset_run();
    ImageOp op;
    Blend blend = Blend::Normal;
    if (!images_.on_image_place(number, placement, xf_, scene_, op, blend)) return;
    scene_.placed.push_back(op);
    push_op(OpKind::Image, uint32_t(scene_.placed.size() - 1), blend);
}

void Interpreter::extended_item(uint16_t code, uint16_t size, const uint8_t* p) {
    if (code == EMF_XITEM_RECORD) return on_record_mark(size, p);
    if (image_item(code, size, p)) return;
    x_item(code, calls::Payload(p, size));
}


void Interpreter::move_to_item(uint16_t size, const uint8_t* p) {
    last_arc_shape_ = -1;
    group_arc_move_ = -1;
    calls::PointItem at;
    if (!calls::read(calls::Payload(p, size), at)) return;
    cp_ = {double(at.at.x), double(at.at.y)};
    figure_start_ = cp_;
    if (in_group()) {
        group_.path.move_to(dev(cp_.x, cp_.y));
        group_.figure_open = true;
        group_.has_members = true;
        group_.only_closed_polylines = false;
    }
}

[[gnu::flatten]] void Interpreter::line_to_item(uint16_t size, const uint8_t* p) {
    last_arc_shape_ = -1;
    group_arc_move_ = -1;
    calls::PointItem at;
    if (!calls::read(calls::Payload(p, size), at)) return;
    PointD to{double(at.at.x), double(at.at.y)};
    if (in_group()) {
        begin_figure_at_cp();
        group_.path.line_to(dev(to.x, to.y));
        group_.has_members = true;
        group_.only_closed_polylines = false;
    } else if (run_shape_ >= 0) {
        // Lines drawn one after the other with the same tools make one path.
        Path& path = scene_.shapes[size_t(run_shape_)].path;
        PointD from = dev(cp_.x, cp_.y);
        if (path.points.empty() || path.points.back().x != from.x || path.points.back().y != from.y)
            path.move_to(from);
        path.line_to(dev(to.x, to.y));
    } else {
        first_line(to);
    }
    cp_ = to;
}

[[gnu::noinline]] void Interpreter::first_line(PointD to) {
    Path path;
    path.move_to(dev(cp_.x, cp_.y));
    path.line_to(dev(to.x, to.y));
    size_t before = scene_.ops.size();
    draw(std::move(path), false, true);
    // Only a line drawn as one plain op is extended by the lines after it: lines that
    // combine with what is below must each be drawn alone.
    if (scene_.ops.size() == before + 1 && rop2_ == kRop2Copy) run_shape_ = int32_t(scene_.shapes.size() - 1);
}

void Interpreter::default_item(uint16_t code, uint16_t size, const uint8_t* p) {
    // A bitmap record drawn from its extended call leaves out the rectangle sent for it.
    if (code == EMF_ITEM_RECTANGLE && blit_in_record_) return;
    last_arc_shape_ = -1;
    group_arc_move_ = -1;
    if (code != EMF_ITEM_CLOSE_FIGURE && code != EMF_ITEM_STOCK_PEN) reset_run();
    switch (code) {
    case EMF_ITEM_STOCK_PEN: on_attr(EMF_ATTR_PEN, size, p); return;
    case EMF_ITEM_TRANSFORM: transform(p, size); return;
    case EMF_ITEM_POINTS_BEGIN: {
        calls::PointsBegin begin;
        if (!calls::read(calls::Payload(p, size), begin)) return;
        in_list_ = true;
        list_kind_ = begin.kind;
        list_start_ = cp_;
        list_.clear();
        return;
    }
    case EMF_ITEM_POINTS: {
        calls::PointsChunk chunk;
        if (!in_list_ || !calls::read(calls::Payload(p, size), chunk)) return;
        bool from_cp = list_kind_ == EMF_POINTS_POLYLINE_FROM_CP || list_kind_ == EMF_POINTS_BEZIER_FROM_CP;
        for (size_t i = 0; i < chunk.count(); ++i) {
            calls::Point q = chunk.at(i);
            double x = q.x, y = q.y;
            list_.push_back(dev(x, y));
            if (from_cp) cp_ = {x, y};
        }
        return;
    }
    case EMF_ITEM_POINTS_END: points_end(); return;
    case EMF_ITEM_GROUP_BEGIN:
        if (group_.depth == 0) {
            group_ = Group{};
            pending_ = false;
        }
        ++group_.depth;
        return;
    case EMF_ITEM_GROUP_END:
        if (group_.depth == 0) return;
        if (--group_.depth == 0) pending_ = true;
        return;
    case EMF_ITEM_CLOSE_FIGURE:
        if (in_group()) {
            if (!group_.path.empty()) group_.path.close();
            group_.figure_open = false;
        } else if (run_shape_ >= 0) {
            scene_.shapes[size_t(run_shape_)].path.close();
            cp_ = figure_start_;
            reset_run();
        }
        return;
    case EMF_ITEM_DRAW_MODE: {
        calls::Value mode;
        if (calls::read(calls::Payload(p, size), mode)) draw_mode(mode.value);
        return;
    }
    case EMF_ITEM_LINE: {
        calls::LineItem line;
        if (!calls::read(calls::Payload(p, size), line)) return;
        Path path;
        path.move_to(dev(line.from.x, line.from.y));
        path.line_to(dev(line.to.x, line.to.y));
        if (in_group()) {
            group_.path.move_to(path.points[0]);
            group_.path.line_to(path.points[1]);
            group_.only_closed_polylines = false;
            return;
        }
        draw(std::move(path), false, true);
        return;
    }
    case EMF_ITEM_PIXEL: {
        calls::PixelItem px;
        if (!calls::read(calls::Payload(p, size), px)) return;
        PointD c = dev(px.at.x, px.at.y);
        Path path;
        path.move_to({c.x, c.y});
        path.line_to({c.x + 1, c.y});
        path.line_to({c.x + 1, c.y + 1});
        path.line_to({c.x, c.y + 1});
        path.close();
        ShapeOp shape;
        shape.path = std::move(path);
        shape.fill.kind = PaintKind::Solid;
        shape.fill.colour = colour_of(px.colour);
        // A pixel is set as it is, whatever the raster operation.
        scene_.shapes.push_back(std::move(shape));
        push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), Blend::Normal);
        return;
    }
    case EMF_ITEM_FLOOD_FILL: ++flood_fills_; return;
    case EMF_ITEM_TEXT_BEGIN:
    case EMF_ITEM_TEXT_BEGIN_ROTATED:
    case EMF_ITEM_TEXT_END_ROTATED:
    case EMF_ITEM_CHARS_BEGIN:
    case EMF_ITEM_CHARS_END: text_item(code, p, size); return;
    default: shape_item(code, p, size); return;
    }
}

void Interpreter::on_attr(uint16_t code, uint16_t size, const uint8_t* p) {
    if (calls::is_extended(code)) {
        image_attr(code, size, p);
        return x_attr(code, calls::Payload(p, size));
    }
    // A text record's opaque option, for a filter that does not send the record itself.
    if (extended_ && code == EMF_ATTR_BK_MODE && is_text_record(record_.type) && size == 4 &&
        calls::Payload(p, size).u32(0) == kBkOpaque)
        text_opaque_hint_ = true;
    if (superseded(code)) {
        // A clip the device context keeps: the group sent for it is not drawn either.
        if (code == EMF_ATTR_CLIP) pending_ = false;
        return;
    }
    int32_t arc = last_arc_shape_;
    last_arc_shape_ = -1;
    int64_t group_arc = group_arc_move_;
    group_arc_move_ = -1;
    // A pen sent again unchanged (files reselect it before every line) keeps the line run.
    if (code != EMF_ATTR_POSITION && code != EMF_ATTR_PEN) reset_run();
    switch (code) {
    case EMF_ATTR_PEN: {
        if (extended_ && pen_selected_at_ == int64_t(record_.at)) return;
        calls::Pen pen;
        if (!calls::read(calls::Payload(p, size), pen)) return;
        PenState next;
        next.style = pen.style, next.width = pen.width.x, next.colour = colour_of(pen.colour);
        if (next.style != pen_.style || next.width != pen_.width || !(next.colour == pen_.colour)) reset_run();
        pen_ = next;
        return;
    }
    case EMF_ATTR_BRUSH: {
        calls::Brush b;
        if (!calls::read(calls::Payload(p, size), b)) return;
        brush_.style = b.style;
        brush_.colour = colour_of(b.colour);
        brush_.extra = b.extra;
        return;
    }
    case EMF_ATTR_FILL_MODE: {
        calls::Value v;
        if (calls::read(calls::Payload(p, size), v)) rule_ = (v.value & 0xFF) == kWinding ? FillRule::NonZero : FillRule::EvenOdd;
        return;
    }
    case EMF_ATTR_ROP2: {
        calls::Value v;
        // GDI refuses a code outside the 16 and keeps the operation it has.
        if (calls::read(calls::Payload(p, size), v) && rop2_valid(v.value & 0xFF)) rop2_ = v.value & 0xFF;
        return;
    }
    case EMF_ATTR_TEXT_COLOR:
    case EMF_ATTR_BK_MODE:
    case EMF_ATTR_CLIP: {
        calls::Value v;
        if (!calls::read(calls::Payload(p, size), v)) return;
        if (code == EMF_ATTR_TEXT_COLOR) text_colour_ = colour_of(v.value);
        else if (code == EMF_ATTR_BK_MODE) bk_mode_ = v.value;
        else set_clip(v.value != 0);
        return;
    }
    case EMF_ATTR_BK_COLOR: {
        calls::Value v;
        calls::PatternColours pattern;
        if (calls::read(calls::Payload(p, size), pattern)) mono_second_ = colour_of(pattern.second_colour);
        else if (calls::read(calls::Payload(p, size), v)) bk_colour_ = colour_of(v.value);
        return;
    }
    case EMF_ATTR_POSITION: {
        calls::PointItem at;
        if (!calls::read(calls::Payload(p, size), at)) return;
        PointD to{double(at.at.x), double(at.at.y)};
        // Right after an arc, the position is that of an arc-to: the arc then begins with a
        // line from the position before it.
        if (arc >= 0 && size_t(arc) < scene_.shapes.size()) {
            Path& path = scene_.shapes[size_t(arc)].path;
            if (!path.points.empty() && !path.verbs.empty() && path.verbs[0] == Verb::Move) {
                PointD start = path.points[0];
                path.points[0] = dev(cp_.x, cp_.y);
                path.verbs.insert(path.verbs.begin() + 1, Verb::Line);
                path.points.insert(path.points.begin() + 1, start);
            }
        }
        // The same inside a path: the arc goes on from the open figure, or from the position.
        if (group_arc >= 0 && in_group() && size_t(group_arc) < group_.path.verbs.size() &&
            group_.path.verbs[size_t(group_arc)] == Verb::Move && group_arc_point_ < group_.path.points.size()) {
            Path& path = group_.path;
            path.verbs[size_t(group_arc)] = Verb::Line;
            if (!group_arc_joins_) {
                path.verbs.insert(path.verbs.begin() + group_arc, Verb::Move);
                path.points.insert(path.points.begin() + std::ptrdiff_t(group_arc_point_), dev(cp_.x, cp_.y));
            }
        }
        cp_ = to;
        figure_start_ = to;
        return;
    }
    default: return;
    }
}

// ---- Extended output ----------------------------------------------------------------

bool Interpreter::superseded(uint16_t attr) const {
    if (!extended_) return false;
    // The clip is kept from the clip records; a text record's own background, clip and
    // position calls are its options, drawn from the record itself.
    if (attr == EMF_ATTR_CLIP) return record_.type != EMR_SELECTCLIPPATH;
    if (is_text_record(record_.type))
        return attr == EMF_ATTR_BK_MODE || attr == EMF_ATTR_BK_COLOR || attr == EMF_ATTR_POSITION;
    return false;
}

void Interpreter::record_mark(uint16_t size, const uint8_t* p) {
    const calls::Payload mark(p, size);
    calls::RecordMark m;
    if (!calls::read(mark, m)) {
        blit_in_record_ = false;
        return;
    }
    place_warnings();
    next_record(mark);
}

void Interpreter::place_warnings() {
    if (warnings_placed_ == scene_.warnings.size()) return;
    // Warnings made since the last mark concern its record.
    if (extended_)
        for (size_t i = warnings_placed_; i < scene_.warnings.size(); ++i)
            if (scene_.warnings[i].offset < 0) scene_.warnings[i].offset = record_.at;
    warnings_placed_ = scene_.warnings.size();
}

void Interpreter::x_item(uint16_t code, const calls::Payload& p) {
    switch (code) {
    case EMF_XITEM_PEN:
        if (calls::read(p, pen_def_)) long_code_ = code, pen_dashes_.clear();
        return;
    case EMF_XITEM_BRUSH: {
        calls::BrushDef b;
        if (calls::read(p, b)) x_objects_.erase(b.handle);
        return;
    }
    case EMF_XITEM_FONT: {
        calls::FontDef f;
        if (!calls::read(p, f)) return;
        XObject& o = x_objects_[f.handle];
        o = XObject{};
        o.font = f;
        return;
    }
    case EMF_XITEM_TEXT:
        text_in_ = XText{};
        if (calls::read(p, text_in_.def)) long_code_ = code;
        return;
    case EMF_XITEM_PEN_DASHES:
    case EMF_XITEM_TEXT_CHARS:
    case EMF_XITEM_TEXT_SPACING: x_piece(code, p); return;
    case EMF_XITEM_END: {
        calls::End e;
        if (calls::read(p, e)) x_end(e.begin);
        return;
    }
    default: return;
    }
}

void Interpreter::x_attr(uint16_t code, const calls::Payload& p) {
    switch (code) {
    case EMF_XATTR_TEXT_ALIGN: {
        calls::Value v;
        if (calls::read(p, v)) align_ = v.value;
        return;
    }
    case EMF_XATTR_SAVE_DC: {
        calls::SaveDc v;
        if (calls::read(p, v)) x_save(v);
        return;
    }
    case EMF_XATTR_RESTORE_DC: {
        calls::RestoreDc v;
        if (calls::read(p, v)) x_restore(v);
        return;
    }
    case EMF_XATTR_MITER_LIMIT: {
        calls::Value v;
        if (!calls::read(p, v)) return;
        double limit = calls::miter_limit(v.value);
        // Cairo and SVG take the limit as the ratio of the miter to the line width (at least 1).
        if (std::isfinite(limit)) miter_limit_ = std::clamp(limit, 1.0, 1e6);
        return;
    }
    case EMF_XATTR_WORLD_TRANSFORM: {
        calls::WorldTransform w;
        if (calls::read(p, w)) x_world(w);
        return;
    }
    case EMF_XATTR_FRAME: {
        calls::Frame f;
        if (calls::read(p, f)) x_frame(f);
        return;
    }
    case EMF_XATTR_OBJECT: {
        calls::ObjectUse use;
        if (!calls::read(p, use)) return;
        // Stock objects come as the default calls give them.
        if (use.stock() || x_objects_.empty()) return;
        if (use.record_type == EMR_DELETEOBJECT) {
            x_objects_.erase(use.handle);
        } else if (use.record_type == EMR_SELECTOBJECT) {
            auto found = x_objects_.find(use.handle);
            if (found == x_objects_.end()) return;
            if (!found->second.is_pen) {
                font_ = found->second.font, has_font_ = true;
            } else {
                // The pen attribute of the same record follows; the record's own pen stays.
                // A pen selected again unchanged (files reselect it before every line) keeps
                // the line run.
                const PenState& q = found->second.pen;
                if (!pen_.exact || q.style != pen_.style || q.logical_width != pen_.logical_width ||
                    !(q.colour == pen_.colour) || q.geometric != pen_.geometric || q.end_cap != pen_.end_cap ||
                    q.join != pen_.join || q.user_dashes != pen_.user_dashes)
                    reset_run();
                pen_ = q;
                pen_selected_at_ = record_.at;
            }
        }
        return;
    }
    case EMF_XATTR_CLIP_REGION:
    case EMF_XATTR_CLIP_RECTS:
    case EMF_XATTR_CLIP_INTERSECT:
    case EMF_XATTR_CLIP_EXCLUDE:
    case EMF_XATTR_CLIP_OFFSET:
    case EMF_XATTR_CLIP_PATH:
    case EMF_XATTR_META_REGION: x_clip(code, p); return;
    case EMF_XATTR_END: {
        calls::End e;
        if (calls::read(p, e)) x_end(e.begin);
        return;
    }
    default: return;
    }
}

void Interpreter::x_piece(uint16_t code, const calls::Payload& p) {
    calls::Piece piece;
    switch (code) {
    case EMF_XITEM_PEN_DASHES:
        if (long_code_ != EMF_XITEM_PEN || !calls::read_piece(p, 4, piece)) return;
        for (size_t i = 0; i < piece.count(); ++i) pen_dashes_.push_back(double(piece.u32(i)));
        return;
    case EMF_XITEM_TEXT_CHARS:
        if (long_code_ != EMF_XITEM_TEXT || !calls::read_piece(p, 1, piece)) return;
        text_in_.chars.insert(text_in_.chars.end(), p.data, p.data + p.size);
        return;
    case EMF_XITEM_TEXT_SPACING:
        if (long_code_ != EMF_XITEM_TEXT || !calls::read_piece(p, 4, piece)) return;
        for (size_t i = 0; i < piece.count(); ++i) text_in_.spacing.push_back(piece.i32(i));
        return;
    case EMF_XATTR_CLIP_RECTS:
        if (long_code_ != EMF_XATTR_CLIP_REGION || !calls::read_piece(p, 16, piece)) return;
        for (size_t i = 0; i < piece.count(); ++i) region_rects_.push_back(piece.rect(i));
        return;
    default: return;
    }
}

void Interpreter::x_end(uint16_t begin) {
    if (begin != long_code_) return;
    long_code_ = 0;
    switch (begin) {
    case EMF_XITEM_PEN: x_pen_done(); return;
    case EMF_XITEM_TEXT: x_text_done(); return;
    case EMF_XATTR_CLIP_REGION: {
        // Device-unit rectangles, as the record has them.
        Path area;
        for (const calls::Rect& r : region_rects_) {
            double l = r.left, t = r.top, rr = r.right, b = r.bottom;
            append_box(area, {l, t}, {rr, t}, {rr, b}, {l, b});
        }
        region_rects_.clear();
        clip_region(region_.mode, std::move(area), FillRule::NonZero);
        return;
    }
    default: return;
    }
}

Interpreter::DcState Interpreter::dc_state() const {
    return {pen_,       brush_,     mono_second_, rule_,     rop2_,  bk_mode_, align_,    bk_colour_, text_colour_,
            cp_,        clip_,      meta_clip_,   xf_,       world_, mapping_, has_font_, font_,      miter_limit_};
}

void Interpreter::set_dc_state(const DcState& d) {
    reset_run();
    pen_ = d.pen, brush_ = d.brush, mono_second_ = d.mono_second, rule_ = d.rule, rop2_ = d.rop2;
    bk_mode_ = d.bk_mode, align_ = d.align, bk_colour_ = d.bk_colour, text_colour_ = d.text_colour;
    cp_ = d.cp, figure_start_ = d.cp, clip_ = d.clip, meta_clip_ = d.meta_clip;
    xf_ = d.xf, world_ = d.world, mapping_ = d.mapping;
    has_font_ = d.has_font, font_ = d.font, miter_limit_ = d.miter_limit;
}

void Interpreter::x_save(const calls::SaveDc& v) {
    // The filter's depths lead: the stack holds the states saved below `depth_after`.
    if (v.depth_after != v.depth_before + 1 || v.depth_before > dc_stack_.size()) return;
    dc_stack_.resize(v.depth_before, dc_state());
    dc_stack_.push_back(dc_state());
}

void Interpreter::x_restore(const calls::RestoreDc& v) {
    if (!v.restored() || v.depth_after >= dc_stack_.size()) return;
    set_dc_state(dc_stack_[v.depth_after]);
    dc_stack_.resize(v.depth_after);
}

void Interpreter::clip_region(uint32_t mode, Path&& area, FillRule rule) {
    constexpr uint32_t kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5;
    auto depth_of = [this](int32_t c) {
        int depth = 0;
        for (; c >= 0 && size_t(c) < scene_.clips.size() && depth <= kMaxClipDepth; ++depth)
            c = scene_.clips[size_t(c)].parent;
        return depth;
    };
    auto add = [this](Path&& path, FillRule r, int32_t parent) {
        scene_.clips.push_back({std::move(path), r, parent});
        return int32_t(scene_.clips.size() - 1);
    };
    // What lies outside an area: the area inside a box far larger than the frame.
    auto outside = [this](Path&& a) {
        double w = std::max(scene_.frame_w, 1.0), h = std::max(scene_.frame_h, 1.0);
        double l = scene_.frame_x - 4 * w, t = scene_.frame_y - 4 * h, r = scene_.frame_x + 5 * w,
               b = scene_.frame_y + 5 * h;
        Path out;
        append_box(out, {l, t}, {r, t}, {r, b}, {l, b});
        out.verbs.insert(out.verbs.end(), a.verbs.begin(), a.verbs.end());
        out.points.insert(out.points.end(), a.points.begin(), a.points.end());
        return out;
    };
    switch (mode) {
    case kCopy:
        clip_ = area.empty() ? meta_clip_ : add(std::move(area), rule, meta_clip_);
        return;
    case kAnd: {
        // Two boxes make one: a file that narrows its clip box by box keeps a short chain.
        BoxD a, b;
        if (clip_ > meta_clip_ && path_box(area, a) && path_box(scene_.clips[size_t(clip_)].path, b)) {
            double l = std::max(a.left, b.left), t = std::max(a.top, b.top);
            double r = std::max(l, std::min(a.right, b.right)), bt = std::max(t, std::min(a.bottom, b.bottom));
            Path box;
            append_box(box, {l, t}, {r, t}, {r, bt}, {l, bt});
            clip_ = add(std::move(box), FillRule::NonZero, scene_.clips[size_t(clip_)].parent);
            return;
        }
        break;
    }
    case kDiff:
        area = outside(std::move(area));
        rule = FillRule::EvenOdd;
        break;
    case kOr:
    case kXor:
        // The union or difference of the clip above the meta region and the area, when that
        // clip is one area; a clip of none stays none for a union.
        if (clip_ == meta_clip_) {
            if (mode == kXor) clip_ = add(outside(std::move(area)), FillRule::EvenOdd, meta_clip_);
            return;
        }
        if (scene_.clips[size_t(clip_)].parent == meta_clip_) {
            Path both = scene_.clips[size_t(clip_)].path;
            both.verbs.insert(both.verbs.end(), area.verbs.begin(), area.verbs.end());
            both.points.insert(both.points.end(), area.points.begin(), area.points.end());
            clip_ = add(std::move(both), mode == kOr ? FillRule::NonZero : FillRule::EvenOdd, meta_clip_);
            return;
        }
        warn("a clip region combined by union or exclusive or with a clip of several parts is drawn with the "
             "clip as it was",
             record_.at);
        return;
    default: return;
    }
    if (depth_of(clip_) >= kMaxClipDepth) {
        warn("a clip nested more than " + std::to_string(kMaxClipDepth) + " deep is left out", record_.at);
        return;
    }
    clip_ = add(std::move(area), rule, clip_);
}

void Interpreter::x_clip(uint16_t code, const calls::Payload& p) {
    constexpr uint32_t kAnd = 1, kDiff = 4;
    auto logical_box = [this](const calls::Rect& r) {
        Path path;
        double l = r.left, t = r.top, rr = r.right, b = r.bottom;
        append_box(path, dev(l, t), dev(rr, t), dev(rr, b), dev(l, b));
        return path;
    };
    switch (code) {
    case EMF_XATTR_CLIP_REGION:
        if (calls::read(p, region_)) long_code_ = code, region_rects_.clear();
        return;
    case EMF_XATTR_CLIP_RECTS: x_piece(code, p); return;
    case EMF_XATTR_CLIP_INTERSECT:
    case EMF_XATTR_CLIP_EXCLUDE: {
        calls::BoxItem b;
        if (calls::read(p, b))
            clip_region(code == EMF_XATTR_CLIP_INTERSECT ? kAnd : kDiff, logical_box(b.box), FillRule::NonZero);
        return;
    }
    case EMF_XATTR_CLIP_OFFSET: {
        calls::PointItem o;
        if (!calls::read(p, o) || clip_ == meta_clip_) return;
        PointD d = xf_.apply_vector({double(o.at.x), double(o.at.y)});
        if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
        // The areas above the meta region, moved, in a chain of their own.
        std::vector<int32_t> chain;
        for (int32_t c = clip_; c > meta_clip_ && c >= 0 && chain.size() <= size_t(kMaxClipDepth);
             c = scene_.clips[size_t(c)].parent)
            chain.push_back(c);
        int32_t parent = meta_clip_;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            ClipPath moved = scene_.clips[size_t(*it)];
            for (PointD& q : moved.path.points) q.x += d.x, q.y += d.y;
            moved.parent = parent;
            scene_.clips.push_back(std::move(moved));
            parent = int32_t(scene_.clips.size() - 1);
        }
        clip_ = parent;
        return;
    }
    case EMF_XATTR_CLIP_PATH: {
        calls::Value v;
        if (calls::read(p, v)) clip_path_mode_ = v.value;
        return;
    }
    case EMF_XATTR_META_REGION:
        // The clip becomes part of the meta region; no clip above it.
        meta_clip_ = clip_;
        return;
    default: return;
    }
}

void Interpreter::x_world(const calls::WorldTransform& w) {
    constexpr uint32_t kSet = 0, kIdentity = 1, kLeft = 2, kRight = 3, kSetMode = 4;
    Affine x = xform_affine(w);
    Affine next = world_;
    switch (w.mode) {
    case kSet:
    case kSetMode: next = x; break;
    case kIdentity: next = Affine{}; break;
    // Left: the new transform applies first; right: after the present one.
    case kLeft: next = world_.after(x); break;
    case kRight: next = x.after(world_); break;
    default: return;
    }
    if (!finite(next)) return;
    world_ = next;
    xf_ = mapping_.after(world_);
}

void Interpreter::x_frame(const calls::Frame& f) {
    // The frame in 0.01 mm as the header gives it, in device pixels of the reference device.
    if (f.device.x <= 0 || f.device.y <= 0 || f.millimetres.x <= 0 || f.millimetres.y <= 0) return;
    double kx = double(f.device.x) / (100.0 * f.millimetres.x), ky = double(f.device.y) / (100.0 * f.millimetres.y);
    header_frame[0] = f.frame.left, header_frame[1] = f.frame.top;
    header_frame[2] = f.frame.right, header_frame[3] = f.frame.bottom;
    double l = f.frame.left * kx, r = f.frame.right * kx, t = f.frame.top * ky, b = f.frame.bottom * ky;
    if (!std::isfinite(l + r + t + b)) return;
    // Only a frame that the graphic header's rounded one stands for: one beyond the device
    // units the filter can send is shown as the graphic header gives it.
    double gl = scene_.frame_x, gt = scene_.frame_y, gr = gl + scene_.frame_w, gb = gt + scene_.frame_h;
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1.5; };
    if (!near(std::min(l, r), gl) || !near(std::max(l, r), gr) || !near(std::min(t, b), gt) || !near(std::max(t, b), gb))
        return;
    exact_frame_ = true;
    exact_frame_box_ = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    exact_dpi_x_ = kx * 2540, exact_dpi_y_ = ky * 2540;
    // The header's frame comes after the graphic header: it replaces the rounded one.
    if (exact_frame_box_.right > exact_frame_box_.left && exact_frame_box_.bottom > exact_frame_box_.top) {
        scene_.frame_x = exact_frame_box_.left, scene_.frame_y = exact_frame_box_.top;
        scene_.frame_w = exact_frame_box_.right - exact_frame_box_.left;
        scene_.frame_h = exact_frame_box_.bottom - exact_frame_box_.top;
        scene_.dpi_x = exact_dpi_x_, scene_.dpi_y = exact_dpi_y_;
        scene_.width_mm = scene_.frame_w * 25.4 / scene_.dpi_x;
        scene_.height_mm = scene_.frame_h * 25.4 / scene_.dpi_y;
    }
}

void Interpreter::x_pen_done() {
    const calls::PenDef& d = pen_def_;
    PenState pen;
    pen.style = d.dash_style();
    pen.colour = colour_of(d.colour);
    pen.exact = true;
    // An extended cosmetic pen is one pixel wide whatever its width says.
    bool cosmetic = d.record_type == EMR_EXTCREATEPEN && !d.geometric();
    pen.geometric = d.geometric();
    pen.logical_width = cosmetic ? 0 : std::fabs(double(d.width));
    pen.width = int32_t(std::min(pen.logical_width, 1e9));
    pen.end_cap = d.end_cap();
    pen.join = d.join();
    // GDI takes at most 16 values of a user style.
    if (pen_dashes_.size() > 16) pen_dashes_.resize(16);
    pen.user_dashes = std::move(pen_dashes_);
    pen_dashes_.clear();
    XObject& o = x_objects_[d.handle];
    o = XObject{};
    o.is_pen = true;
    o.pen = std::move(pen);
}

void Interpreter::fill_rect_logical(const calls::Rect& r, Rgba colour) {
    double l = r.left, t = r.top, rr = r.right, b = r.bottom;
    if (l == rr || t == b) return;
    ShapeOp shape;
    append_box(shape.path, dev(l, t), dev(rr, t), dev(rr, b), dev(l, b));
    shape.fill.kind = PaintKind::Solid;
    shape.fill.colour = colour;
    shape.rule = FillRule::NonZero;
    scene_.shapes.push_back(std::move(shape));
    push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), Blend::Normal);
}

void Interpreter::x_text_done() {
    const calls::TextDef& d = text_in_.def;
    reset_run();
    // GDI's fast rectangle fill: the option rectangle in the background colour, drawn before
    // the characters (a record without characters draws only this).
    if (d.opaque() && d.record_type != EMR_SMALLTEXTOUT) fill_rect_logical(d.rectangle, bk_colour_);
    else if (d.opaque() && !(d.options & 0x100u)) fill_rect_logical(d.rectangle, bk_colour_);
    text_pending_ = d.chars > 0;
    if (text_pending_) x_text_ = std::move(text_in_);
    text_in_ = XText{};
}

void Interpreter::finish() {
    reset_run();
    place_warnings();
    // The operations the gate left out go, the others keep their order (a scene being
    // streamed keeps them for its writer to skip: some have been taken already).
    if (scene_.ops.first() == 0) scene_.ops.keep_if([](const Op& op) { return !op.hidden; });
    if (flood_fills_)
        warn(std::to_string(flood_fills_) + " flood fill" + (flood_fills_ == 1 ? " is" : "s are") +
             " not drawn (the filter sends no area to fill)");
    if (approximated_rops_)
        warn(std::to_string(approximated_rops_) + " shape" + (approximated_rops_ == 1 ? "" : "s") +
             " drawn with a raster operation that the SVG shows by its nearest blend modes");
    // A frame of no area would show nothing: the drawing's own extent stands in for it.
    if (!(scene_.frame_w > 0) || !(scene_.frame_h > 0) || !std::isfinite(scene_.frame_w + scene_.frame_h)) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (const ShapeOp& sh : scene_.shapes)
            for (const PointD& q : sh.path.points) {
                if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
                if (!any) x0 = x1 = q.x, y0 = y1 = q.y, any = true;
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            }
        if (any && x1 > x0 && y1 > y0) {
            scene_.frame_x = x0, scene_.frame_y = y0, scene_.frame_w = x1 - x0, scene_.frame_h = y1 - y0;
            const int32_t* f = header_frame;
            bool has_area = int64_t(f[2]) > f[0] && int64_t(f[3]) > f[1];
            warn(has_area ? "the picture's frame (" + std::to_string(f[0]) + ", " + std::to_string(f[1]) + ", " +
                                std::to_string(f[2]) + ", " + std::to_string(f[3]) +
                                " in 0.01 mm) could not be brought to device units; the extent of its drawing "
                                "is shown instead"
                          : "the picture's frame has no area; the extent of its drawing is shown instead");
        } else {
            scene_.frame_w = std::max(std::isfinite(scene_.frame_w) ? scene_.frame_w : 1.0, 1.0);
            scene_.frame_h = std::max(std::isfinite(scene_.frame_h) ? scene_.frame_h : 1.0, 1.0);
        }
        if (scene_.dpi_x > 0) scene_.width_mm = scene_.frame_w * 25.4 / scene_.dpi_x;
        if (scene_.dpi_y > 0) scene_.height_mm = scene_.frame_h * 25.4 / scene_.dpi_y;
    }
}

}  // namespace emfrender
