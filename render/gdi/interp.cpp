#include "render/gdi/interp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "emfilter/emfilter.h"
#include "render/scene/geometry.h"

namespace emfrender {

namespace {

constexpr uint32_t kTagSpacing = 62;
constexpr uint32_t kPenNull = 5;
constexpr uint32_t kWinding = 2;
constexpr size_t kTransformRecord = 40;
// The second colour and id of a monochrome pattern brush travel in a 12-byte 0x108.
constexpr uint16_t kMonoColoursSize = 12;

uint32_t u32_at(const uint8_t* p, uint16_t size, size_t i) {
    size_t at = 4 * i;
    if (!p || size < at + 4) return 0;
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
int32_t i32_at(const uint8_t* p, uint16_t size, size_t i) { return int32_t(u32_at(p, size, i)); }

// 0x00BBGGRR, with the palette marker of the top byte dropped.
Rgba colour_of(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255}; }

Rgba inverted(Rgba c) { return {uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), c.a}; }

// A ratio: signed 16-bit numerator over unsigned 16-bit denominator (0 taken as 1).
double ratio(uint32_t r) {
    double num = int16_t(uint16_t(r >> 16));
    uint32_t den = r & 0xFFFF;
    return num / double(den ? den : 1);
}

// Logical units per inch of the metric mapping modes, whose mapping record carries the
// ratio 1 / units: inches, not device pixels, and y growing upwards.
constexpr uint32_t kMetricUnits[] = {254, 2540, 100, 1000, 1440};

// One transform record: out = origin + ratio (in - origin) + offset per axis, with the shear
// ratios adding the other axis. A mapping record of a metric mode is scaled by the device
// resolution and turned upright.
Affine record_affine(const uint8_t* r, double dpi_x, double dpi_y) {
    auto w = [r](size_t i) { return u32_at(r, kTransformRecord, i); };
    uint32_t flags = w(0);
    if (flags == EMF_XF_IDENTITY) return {};
    double ox = 0, oy = 0, dx = 0, dy = 0;
    if (flags & EMF_XF_OFFSET_X) ox = int32_t(w(1)), dx = int32_t(w(3));
    if (flags & EMF_XF_OFFSET_Y) oy = int32_t(w(2)), dy = int32_t(w(4));
    double m11 = flags & EMF_XF_M11 ? ratio(w(5)) : 1;
    double m22 = flags & EMF_XF_M22 ? ratio(w(6)) : 1;
    double m21 = flags & EMF_XF_M21 ? ratio(w(7)) : 0;
    double m12 = flags & EMF_XF_M12 ? ratio(w(8)) : 0;
    bool mapping = (flags & (EMF_XF_M21 | EMF_XF_M12)) == 0 && (flags & (EMF_XF_M11 | EMF_XF_M22));
    bool metric = false;
    for (uint32_t units : kMetricUnits) metric |= w(5) == (0x10000u | units) && w(6) == w(5);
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

}  // namespace

Interpreter::Interpreter(Scene& scene, image::Source& source)
    : scene_(scene), fonts_(text::make_font_cache()), text_(fonts_), images_(source) {
    scene_.fonts = fonts_;
}

Interpreter::~Interpreter() = default;

void Interpreter::warn(const std::string& text, int64_t offset) { scene_.warnings.push_back({text, offset}); }

void Interpreter::on_graphic_header(const uint8_t* h) {
    if (!h) return;
    uint16_t n = EMF_GRAPHIC_HEADER_SIZE;
    int32_t l = i32_at(h, n, 1), t = i32_at(h, n, 2), r = i32_at(h, n, 3), b = i32_at(h, n, 4);
    int32_t rx = i32_at(h, n, 5), ry = i32_at(h, n, 6);
    frame_rect_[0] = l, frame_rect_[1] = t, frame_rect_[2] = r, frame_rect_[3] = b;
    double fl = std::min<double>(l, r), ft = std::min<double>(t, b);
    double fw = std::fabs(double(r) - double(l)), fh = std::fabs(double(b) - double(t));
    scene_.frame_x = fl, scene_.frame_y = ft, scene_.frame_w = fw, scene_.frame_h = fh;
    // Without resolutions the frame is in 0.01 mm, which is then the device unit.
    scene_.dpi_x = rx > 0 ? rx : 2540;
    scene_.dpi_y = ry > 0 ? ry : 2540;
    scene_.width_mm = fw * 25.4 / scene_.dpi_x;
    scene_.height_mm = fh * 25.4 / scene_.dpi_y;
}

void Interpreter::on_error(uint32_t code, int64_t offset) {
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
    double w = std::fabs(double(pen_.width));
    // A pen of one device pixel or less is a hairline, as the reference device draws it.
    s.width = w <= 1 ? 0 : w;
    double unit = s.width > 0 ? s.width : 1;
    s.dashes_in_pixels = s.width == 0;
    switch (style) {
    case 1: s.dashes = {18 * unit, 6 * unit}; break;
    case 2: s.dashes = {3 * unit, 3 * unit}; break;
    case 3: s.dashes = {9 * unit, 6 * unit, 3 * unit, 6 * unit}; break;
    case 4: s.dashes = {9 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit, 3 * unit}; break;
    default: break;
    }
    if (!s.dashes.empty()) s.cap = LineCap::Flat;
    return s;
}

// The raster operation as a colour change and a blend; false when nothing is drawn.
bool Interpreter::apply_rop(Paint& p, Blend& blend) const {
    switch (rop2_) {
    case 11: return false;
    case 1: p.colour = {0, 0, 0, 255}; return true;
    case 16: p.colour = {255, 255, 255, 255}; return true;
    case 4: p.colour = inverted(p.colour); return true;
    case 6: p.colour = {255, 255, 255, 255}, blend = Blend::Difference; return true;
    case 7: blend = Blend::Difference; return true;
    case 10: p.colour = inverted(p.colour), blend = Blend::Difference; return true;
    case 9: blend = Blend::Multiply; return true;
    case 2:
    case 3: p.colour = inverted(p.colour), blend = Blend::Multiply; return true;
    case 14:
    case 15: blend = Blend::Screen; return true;
    case 8:
    case 12: p.colour = inverted(p.colour), blend = Blend::Screen; return true;
    default: return true;
    }
}

void Interpreter::push_op(OpKind kind, uint32_t index, Blend blend) {
    Op op;
    op.kind = kind;
    op.index = index;
    op.clip = clip_;
    op.blend = blend;
    scene_.ops.push_back(op);
}

void Interpreter::draw(Path&& path, bool fill, bool stroke) {
    if (path.empty()) return;
    ShapeOp shape;
    shape.rule = rule_;
    if (fill) shape.fill = fill_paint();
    if (stroke) shape.stroke = pen_stroke();
    if (shape.fill.kind == PaintKind::None && shape.stroke.paint.kind == PaintKind::None) return;
    Blend blend = Blend::Normal;
    if (rop2_ != kCopyPen) {
        ++approximated_rops_;
        Blend b2 = Blend::Normal;
        if (!apply_rop(shape.fill, blend) || !apply_rop(shape.stroke.paint, b2)) return;
        if (shape.fill.kind == PaintKind::None) blend = b2;
    }
    // Gaps of a dashed line in the opaque background mode show the background colour.
    if (!shape.stroke.dashes.empty() && bk_mode_ == kBkOpaque && shape.stroke.paint.kind != PaintKind::None) {
        ShapeOp under;
        under.path = path;
        under.stroke = shape.stroke;
        under.stroke.dashes.clear();
        under.stroke.cap = LineCap::Flat;
        under.stroke.paint.colour = bk_colour_;
        scene_.shapes.push_back(std::move(under));
        push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), blend);
    }
    shape.path = std::move(path);
    scene_.shapes.push_back(std::move(shape));
    push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), blend);
}

void Interpreter::transform(const uint8_t* p, uint16_t size) {
    uint32_t count = u32_at(p, size, 0);
    if (count < 1 || count > 2 || size < 4 + count * kTransformRecord) return;
    Affine m = record_affine(p + 4, scene_.dpi_x, scene_.dpi_y);
    if (count == 2) m = record_affine(p + 4 + kTransformRecord, scene_.dpi_x, scene_.dpi_y).after(m);
    if (!std::isfinite(m.a + m.b + m.c + m.d + m.e + m.f)) return;
    xf_ = m;
}

void Interpreter::begin_figure_at_cp() {
    if (!group_.figure_open || group_.path.empty()) {
        group_.path.move_to(dev(cp_.x, cp_.y));
        group_.figure_open = true;
    }
}

void Interpreter::shape_item(uint16_t code, const uint8_t* p, uint16_t size) {
    BoxD box = normalised(i32_at(p, size, 0), i32_at(p, size, 1), i32_at(p, size, 2), i32_at(p, size, 3));
    Path local;
    Path& path = in_group() ? group_.path : local;
    bool filled = true;
    switch (code) {
    case EMF_ITEM_RECTANGLE:
        if (in_group() && group_.rects == 0)
            for (int i = 0; i < 4; ++i) group_.rect[i] = i32_at(p, size, size_t(i));
        if (in_group()) ++group_.rects;
        path.move_to(dev(box.left, box.top));
        path.line_to(dev(box.right, box.top));
        path.line_to(dev(box.right, box.bottom));
        path.line_to(dev(box.left, box.bottom));
        path.close();
        break;
    case EMF_ITEM_ELLIPSE: append_ellipse(path, box, xf_); break;
    case EMF_ITEM_ROUND_RECT: append_round_rect(path, box, i32_at(p, size, 4), i32_at(p, size, 5), xf_); break;
    case EMF_ITEM_ARC:
    case EMF_ITEM_ARC_CW:
    case EMF_ITEM_CHORD:
    case EMF_ITEM_PIE: {
        if (in_group() && code == EMF_ITEM_ARC) {
            group_arc_move_ = int64_t(group_.path.verbs.size());
            group_arc_point_ = group_.path.points.size();
            group_arc_joins_ = group_.figure_open && !group_.path.empty();
        }
        double a0 = box_angle(box, i32_at(p, size, 4), i32_at(p, size, 5));
        double a1 = box_angle(box, i32_at(p, size, 6), i32_at(p, size, 7));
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
        double a0 = -double(i32_at(p, size, 4)) / 1800 * std::numbers::pi;
        double a1 = -double(i32_at(p, size, 5)) / 1800 * std::numbers::pi;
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
        if (code != EMF_ITEM_RECTANGLE) ++group_.other_items;
        return;
    }
    int32_t index = int32_t(scene_.shapes.size());
    size_t ops = scene_.ops.size();
    draw(std::move(local), filled, true);
    if (filled)
        for (size_t i = size_t(index); i < scene_.shapes.size(); ++i) scene_.shapes[i].outline_inside = true;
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
    } else {
        for (; i < list_.size(); ++i) path.line_to(list_[i]);
    }
    bool polygon = kind == EMF_POINTS_POLYGON;
    if (polygon) path.close();
    if (in_group()) {
        group_.has_members = true;
        if (kind != EMF_POINTS_POLYLINE) group_.only_closed_polylines = false;
        group_.figure_open = !polygon;
        ++group_.other_items;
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
    if (mode == EMF_DRAW_STROKE_FILL && group_.only_closed_polylines && group_.has_members) {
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
    if (!on) {
        clip_ = -1;
        text_since_clip_ = false;
        return;
    }
    if (!pending_) return;
    pending_ = false;
    bool frame = group_.rects == 1 && group_.other_items == 0 && group_.rect[0] == frame_rect_[0] &&
                 group_.rect[1] == frame_rect_[1] && group_.rect[2] == frame_rect_[2] &&
                 group_.rect[3] == frame_rect_[3];
    if (frame && text_since_clip_) {
        // A text run's own clip is lifted with the frame rectangle: the clip of before it
        // comes back.
        clip_ = clip_before_;
        text_since_clip_ = false;
        return;
    }
    ClipPath c;
    c.path = std::move(group_.path);
    c.rule = rule_;
    clip_before_ = clip_;
    scene_.clips.push_back(std::move(c));
    clip_ = int32_t(scene_.clips.size() - 1);
    text_since_clip_ = false;
    fresh_clip_ = true;
}

void Interpreter::end_of_run() {
    text_since_clip_ = true;
    // A clip made right before a text run is that run's own: files lift it with region
    // records that the filter does not pass on.
    if (text_clip_) clip_ = clip_before_;
    text_clip_ = false;
    fresh_clip_ = false;
    if (opaque_for_text_) bk_mode_ = bk_mode_before_text_;
    opaque_for_text_ = false;
}

void Interpreter::text_item(uint16_t code, const uint8_t* p, uint16_t size) {
    text::TextContext ctx;
    ctx.to_device = xf_;
    ctx.text_colour = text_colour_;
    ctx.opaque = bk_mode_ == kBkOpaque;
    ctx.background = bk_colour_;
    ctx.has_position = true;
    ctx.position = cp_;
    TextOp run;
    if (text_.on_item(code, p, size, ctx, run, scene_.warnings)) {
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

void Interpreter::on_item(uint16_t code, uint16_t size, const uint8_t* p) {
    last_arc_shape_ = -1;
    group_arc_move_ = -1;
    if (code != EMF_ITEM_LINE_TO && code != EMF_ITEM_CLOSE_FIGURE && code != EMF_ITEM_MOVE_TO &&
        code != EMF_ITEM_STOCK_PEN)
        reset_run();
    if (code == EMF_ITEM_TEXT_BEGIN || code == EMF_ITEM_TEXT_BEGIN_ROTATED) text_clip_ = fresh_clip_;
    else if (code != EMF_ITEM_TRANSFORM && code != EMF_ITEM_STOCK_PEN && code != EMF_ITEM_CHARS_BEGIN &&
             code != EMF_ITEM_CHARS_END)
        fresh_clip_ = false;
    switch (code) {
    case EMF_ITEM_STOCK_PEN: on_attr(EMF_ATTR_PEN, size, p); return;
    case EMF_ITEM_TRANSFORM: transform(p, size); return;
    case EMF_ITEM_POINTS_BEGIN:
        in_list_ = true;
        list_kind_ = u32_at(p, size, 0);
        list_start_ = cp_;
        list_.clear();
        return;
    case EMF_ITEM_POINTS:
        if (!in_list_) return;
        for (uint16_t i = 0; i + 1 < size / 4; i += 2) {
            double x = i32_at(p, size, i), y = i32_at(p, size, size_t(i) + 1);
            list_.push_back(dev(x, y));
            if (list_kind_ == EMF_POINTS_POLYLINE_FROM_CP || list_kind_ == EMF_POINTS_BEZIER_FROM_CP) cp_ = {x, y};
        }
        return;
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
    case EMF_ITEM_DRAW_MODE: draw_mode(u32_at(p, size, 0)); return;
    case EMF_ITEM_MOVE_TO:
        cp_ = {double(i32_at(p, size, 0)), double(i32_at(p, size, 1))};
        figure_start_ = cp_;
        if (in_group()) {
            group_.path.move_to(dev(cp_.x, cp_.y));
            group_.figure_open = true;
            group_.has_members = true;
            group_.only_closed_polylines = false;
        }
        return;
    case EMF_ITEM_LINE_TO: {
        PointD to{double(i32_at(p, size, 0)), double(i32_at(p, size, 1))};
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
            Path path;
            path.move_to(dev(cp_.x, cp_.y));
            path.line_to(dev(to.x, to.y));
            size_t before = scene_.ops.size();
            draw(std::move(path), false, true);
            // Only a line drawn as one plain op is extended by the lines after it: lines that
            // combine with what is below must each be drawn alone.
            if (scene_.ops.size() == before + 1 && rop2_ == kCopyPen) run_shape_ = int32_t(scene_.shapes.size() - 1);
        }
        cp_ = to;
        return;
    }
    case EMF_ITEM_LINE: {
        Path path;
        path.move_to(dev(i32_at(p, size, 0), i32_at(p, size, 1)));
        path.line_to(dev(i32_at(p, size, 2), i32_at(p, size, 3)));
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
        PointD c = dev(i32_at(p, size, 0), i32_at(p, size, 1));
        Path path;
        path.move_to({c.x, c.y});
        path.line_to({c.x + 1, c.y});
        path.line_to({c.x + 1, c.y + 1});
        path.line_to({c.x, c.y + 1});
        path.close();
        ShapeOp shape;
        shape.path = std::move(path);
        shape.fill.kind = PaintKind::Solid;
        shape.fill.colour = colour_of(u32_at(p, size, 2));
        Blend blend = Blend::Normal;
        if (!apply_rop(shape.fill, blend)) return;
        scene_.shapes.push_back(std::move(shape));
        push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), blend);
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
    int32_t arc = last_arc_shape_;
    last_arc_shape_ = -1;
    int64_t group_arc = group_arc_move_;
    group_arc_move_ = -1;
    // A pen sent again unchanged (files reselect it before every line) keeps the line run.
    if (code != EMF_ATTR_POSITION && code != EMF_ATTR_PEN) reset_run();
    if (code != EMF_ATTR_BK_COLOR && code != EMF_ATTR_BK_MODE) bk_colours_in_a_row_ = 0;
    switch (code) {
    case EMF_ATTR_PEN: {
        PenState next{u32_at(p, size, 0), i32_at(p, size, 1), colour_of(u32_at(p, size, 3))};
        if (next.style != pen_.style || next.width != pen_.width || !(next.colour == pen_.colour)) reset_run();
        pen_ = next;
        return;
    }
    case EMF_ATTR_BRUSH:
        brush_.style = u32_at(p, size, 0);
        brush_.colour = colour_of(u32_at(p, size, 1));
        brush_.extra = u32_at(p, size, 2);
        return;
    case EMF_ATTR_FILL_MODE: rule_ = (u32_at(p, size, 0) & 0xFF) == kWinding ? FillRule::NonZero : FillRule::EvenOdd; return;
    case EMF_ATTR_ROP2: rop2_ = u32_at(p, size, 0) & 0xFF; return;
    case EMF_ATTR_TEXT_COLOR: text_colour_ = colour_of(u32_at(p, size, 0)); return;
    case EMF_ATTR_BK_MODE: {
        uint32_t mode = u32_at(p, size, 0);
        // A text record's opaque option comes as two background colours and then the opaque
        // mode; it is the run's alone, and the mode of before comes back after the run.
        if (mode == kBkOpaque && bk_colours_in_a_row_ >= 2 && !opaque_for_text_) {
            opaque_for_text_ = true;
            bk_mode_before_text_ = bk_mode_;
        }
        bk_colours_in_a_row_ = 0;
        bk_mode_ = mode;
        return;
    }
    case EMF_ATTR_BK_COLOR:
        if (size == kMonoColoursSize) mono_second_ = colour_of(u32_at(p, size, 0));
        else bk_colour_ = colour_of(u32_at(p, size, 0)), ++bk_colours_in_a_row_;
        return;
    case EMF_ATTR_CLIP: set_clip(u32_at(p, size, 0) != 0); return;
    case EMF_ATTR_POSITION: {
        PointD to{double(i32_at(p, size, 0)), double(i32_at(p, size, 1))};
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

void Interpreter::finish() {
    reset_run();
    if (flood_fills_)
        warn(std::to_string(flood_fills_) + " flood fill" + (flood_fills_ == 1 ? " is" : "s are") +
             " not drawn (the filter sends no area to fill)");
    if (approximated_rops_)
        warn(std::to_string(approximated_rops_) + " shape" + (approximated_rops_ == 1 ? "" : "s") +
             " drawn with a raster operation other than copy, by its nearest blend");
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
