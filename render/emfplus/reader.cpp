/*
 * Replays a stream of EMF+ records as operations of a Scene. Comments come in pieces through
 * on_item or whole through on_records, which cuts them into records and hands each to
 * State::record. Object records fill a table of slots, state records change the transform, clip
 * and saved states, and drawing records combine both into shapes, texts and images in device
 * units. A header must come before other records count. Two things stop the stream for good, a
 * broken record and a spent work budget, and draw_gdi then tells the caller to show the GDI
 * drawing. finish belongs after the last record.
 */
#include "render/emfplus/reader.h"

#include "emfilter/emfilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "render/emfplus/area.h"
#include "render/emfplus/bytes.h"
#include "render/emfplus/compose.h"
#include "render/emfplus/objects.h"
#include "render/emfplus/strings.h"
#include "render/scene/geometry.h"
#include "render/text/text.h"

namespace emfrender::emfplus {

namespace {

// Type and flags of two bytes each, then the record's size and its data size of four each.
constexpr size_t kRecordHeader = 12;
constexpr size_t kObjects = 64;
// Saved states and containers a stream may hold at once; deeper ones are dropped.
constexpr size_t kMaxStack = 1024;
// Work a stream may do up front, and for each byte of its records.
constexpr uint64_t kFirstBudget = 1u << 20, kBudgetPerByte = 16;

// Repeats of a linear gradient drawn band by band across one area at most.
constexpr double kMaxRepeats = 256;

// A gradient paint whose shading is made when the area it paints is known.
constexpr int32_t kPendingGradient = -2;

// Record flags.
constexpr uint16_t kColourBrush = 0x8000, kCompressed = 0x4000, kRelative = 0x0800, kAppend = 0x2000;

enum class Rec : uint16_t {
    Header = 0x4001, EndOfFile = 0x4002, Comment = 0x4003, GetDC = 0x4004, MultiFormatStart = 0x4005,
    MultiFormatSection = 0x4006, MultiFormatEnd = 0x4007, Object = 0x4008, Clear = 0x4009, FillRects = 0x400A,
    DrawRects = 0x400B, FillPolygon = 0x400C, DrawLines = 0x400D, FillEllipse = 0x400E, DrawEllipse = 0x400F,
    FillPie = 0x4010, DrawPie = 0x4011, DrawArc = 0x4012, FillRegion = 0x4013, FillPath = 0x4014, DrawPath = 0x4015,
    FillClosedCurve = 0x4016, DrawClosedCurve = 0x4017, DrawCurve = 0x4018, DrawBeziers = 0x4019, DrawImage = 0x401A,
    DrawImagePoints = 0x401B, DrawString = 0x401C, SetRenderingOrigin = 0x401D, SetAntiAliasMode = 0x401E,
    SetTextRenderingHint = 0x401F, SetTextContrast = 0x4020, SetInterpolationMode = 0x4021,
    SetPixelOffsetMode = 0x4022, SetCompositingMode = 0x4023, SetCompositingQuality = 0x4024, Save = 0x4025,
    Restore = 0x4026, BeginContainer = 0x4027, BeginContainerNoParams = 0x4028, EndContainer = 0x4029,
    SetWorldTransform = 0x402A, ResetWorldTransform = 0x402B, MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D, ScaleWorldTransform = 0x402E, RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030, ResetClip = 0x4031, SetClipRect = 0x4032, SetClipPath = 0x4033,
    SetClipRegion = 0x4034, OffsetClip = 0x4035, DrawDriverString = 0x4036, StrokeFillPath = 0x4037,
    SerializableObject = 0x4038, SetTSGraphics = 0x4039, SetTSClip = 0x403A,
};

// The determinant is tested as well as the entries: products of large finite entries can overflow,
// and a zero determinant leaves a map that realised could not invert.
bool finite_matrix(const Affine& m) {
    double det = m.a * m.d - m.b * m.c;
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.e) && std::isfinite(m.f) && std::isfinite(det) && det != 0;
}

// Device pixels a page unit spans at a resolution.
double unit_pixels(uint32_t unit, double dpi, bool display_is_pixel) {
    // At 96 dpi a point (3) is 1.333 pixels, an inch (4) is 96, a document unit (5) is 0.32 and a
    // millimetre (6) is 3.78. World (0), pixel (2) and unknown units count as 1.
    switch (unit) {
    case 1: return display_is_pixel ? 1 : dpi / 100;
    case 3: return dpi / 72;
    case 4: return dpi;
    case 5: return dpi / 300;
    case 6: return dpi / 25.4;
    default: return 1;
    }
}

double scale_of(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// A path object's points and types as a scene path through `m`.
Path scene_path(const PathData& p, const Affine& m) {
    Path out;
    // Uses the shorter of the two lists, so a point without a type is left out.
    size_t n = std::min(p.points.size(), p.types.size());
    bool open = false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t t = p.types[i] & 7;
        PointD q = m.apply(p.points[i]);
        // After a figure is closed the next point begins a new one even when its type says line or
        // curve, because there is no open figure to continue.
        if (t == 0 || !open) {
            out.move_to(q);
            // A curve takes this point and the next two. With fewer than two left the point is
            // joined by a straight line.
            open = true;
        } else if (t == 3 && i + 2 < n) {
            out.cubic_to(q, m.apply(p.points[i + 1]), m.apply(p.points[i + 2]));
            i += 2;
        } else {
            out.line_to(q);
        }
        // i already stands on the curve's last point here, and that is the one that carries the
        // closing flag.
        if (p.types[i] & 0x80) out.close(), open = false;
    }
    return out;
}

// The cardinal spline through points as Béziers (GDI+ weighs its tension by 0.3).
void append_curve(Path& out, const std::vector<PointD>& pts, double tension, bool closed, size_t first, size_t segments,
                  const Affine& m) {
    size_t n = pts.size();
    if (n < 2) return;
    double t = tension * 0.3;
    // A closed curve wraps its indices, so with 4 points -1 means point 3. An open one repeats its
    // end points, which makes the neighbour beyond an end the end itself.
    auto at = [&](int64_t i) {
        if (closed) return pts[size_t(((i % int64_t(n)) + int64_t(n)) % int64_t(n))];
        return pts[size_t(std::clamp<int64_t>(i, 0, int64_t(n) - 1))];
    };
    // An open curve of n points has n - 1 segments. With 5 points, first 1 and segments 2, the
    // loop draws 1 to 2 and 2 to 3. The caller makes sure that first lies before the last point.
    size_t last = closed ? n : std::min(n - 1, first + segments);
    out.move_to(m.apply(at(int64_t(first))));
    for (size_t i = first; i < last; ++i) {
        PointD p0 = at(int64_t(i) - 1), p1 = at(int64_t(i)), p2 = at(int64_t(i) + 1), p3 = at(int64_t(i) + 2);
        // Each control point lies along the chord between the neighbours. For x = 0, 10, 20 and
        // tension 1, the segment from 10 to 20 gets 10 + 0.3 * 20 = 16 and 20 - 0.3 * 10 = 17.
        PointD c1{p1.x + t * (p2.x - p0.x), p1.y + t * (p2.y - p0.y)};
        PointD c2{p2.x - t * (p3.x - p1.x), p2.y - t * (p3.y - p1.y)};
        out.cubic_to(m.apply(c1), m.apply(c2), m.apply(p2));
    }
    if (closed) out.close();
}

// The parametric angle of the ellipse of radii rx, ry at the true angle `a` (radians).
double param_angle(double a, double rx, double ry) {
    // For radii 20 and 10 a true angle of 45 degrees becomes atan2(2, 1), about 63.4: there 20 cos
    // and 10 sin are equal, which is the 45 degree direction. Flat ellipses keep the angle.
    if (rx <= 0 || ry <= 0) return a;
    return std::atan2(std::sin(a) * rx, std::cos(a) * ry);
}

// t has to lie within 0 to 1, or the rounded result could leave the range of a byte.
Rgba mix(Rgba a, Rgba b, double t) {
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (double(y) - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

// What the reader remembers from one comment to the next. The scene is held by reference and must
// outlive it. Areas, clips and paths are in device units, so a later change of transform does not
// move them.
struct Reader::State {
    Scene& scene;
    ReaderOptions options;
    std::shared_ptr<text::FontCache> fonts;

    // seen is set by the first header. in_getdc holds from a GetDC record to the next EMF+ record.
    // failed stays set once it is, since nothing here clears it, not even a new header.
    bool seen = false, in_getdc = false, failed = false;
    // The pixel offset mode asks for pixel centres at half coordinates: the drawing lies half
    // a device pixel up and left of where the coordinates put it otherwise.
    bool half_pixel = false;
    // Something of the current comment is drawn from the GDI records that follow it.
    bool gdi_stands_in = false;
    // Work left (points drawn, clipped or shaded): a first allowance and more for every byte
    // of records read, so that time and memory stay in proportion to the file.
    uint64_t budget = kFirstBudget;
    double dpi_x = 96, dpi_y = 96;
    // The header's first flag bit: page unit 1 then means one pixel, otherwise a hundredth of an
    // inch.
    bool video = true;
    // Position of the comment being read, stamped on warnings.
    int64_t offset = -1;

    std::array<Object, kObjects> objects;
    // Bumped whenever a slot gets a new object.
    std::array<uint64_t, kObjects> generation{};
    // The area of the region last used, for the slot, generation and transform it was made for.
    struct {
        // One past the last slot, so the first lookup cannot match.
        uint32_t id = kObjects;
        uint64_t generation = 0;
        Affine m;
        Area area = Area::nothing();
    } last_region;
    // An object arriving in pieces.
    bool cont = false;
    // Slot, type and total size together identify the object being collected; a piece that differs
    // in one of them starts another.
    uint8_t cont_id = 0;
    ObjectType cont_type = ObjectType::Invalid;
    uint32_t cont_total = 0;
    std::vector<uint8_t> cont_bytes;

    Affine world;
    uint32_t page_unit = 1;
    double page_scale = 1;
    // Container placement: page space of the current container to the device.
    Affine base;
    // The clip of the enclosing containers, and this container's own.
    Area outer_clip = Area::everything();
    // clip_index names the intersection of this area with outer_clip in scene.clips, or is -1 when
    // nothing is clipped. set_clip keeps the three in step.
    Area clip = Area::everything();
    int32_t clip_index = -1;
    PointD origin;
    bool source_copy = false;

    // Shared by Save and BeginContainer records. Their index numbers may coincide, so the
    // container flag is part of the match.
    struct Saved {
        uint32_t index = 0;
        bool container = false;
        Affine world, base;
        uint32_t page_unit = 1;
        double page_scale = 1;
        Area outer_clip = Area::everything(), clip = Area::everything();
        int32_t clip_index = -1;
        bool half_pixel = false;
    };
    std::vector<Saved> stack;

    // The comment being received in pieces.
    bool pending_open = false;
    int64_t pending_at = -1;
    size_t pending_expected = 0;
    std::vector<uint8_t> pending;

    // The gradient brush of the paint being made, and its brush space to the device.
    const BrushData* gradient_brush = nullptr;
    Affine gradient_map;

    // What was drawn only approximately, counted for one warning each at the end.
    uint64_t focus_scales = 0, hatches = 0, custom_caps = 0, source_copies = 0, wmf = 0, unknown = 0;

    State(Scene& s, ReaderOptions o) : scene(s), options(std::move(o)) {
        // A font cache already on the scene is used again; otherwise the new one is left there for
        // later users of the scene.
        fonts = scene.fonts ? scene.fonts : text::make_font_cache();
        if (!scene.fonts) scene.fonts = fonts;
    }

    void warn(const std::string& text) { scene.warnings.push_back({text, offset}); }

    // Coordinates are held within 64 frames of the frame's centre: what lies further shows
    // nothing, and the writers' rasterisers cannot follow numbers of any size.
    double reach() const {
        // A frame of 800 by 600 at the origin gives 64 * 800 = 51200. The 1.0 keeps an empty frame
        // from squeezing everything to a point.
        double extent = std::max({std::fabs(scene.frame_x), std::fabs(scene.frame_y), scene.frame_w, scene.frame_h, 1.0});
        return 64 * (std::isfinite(extent) ? extent : 1.0);
    }
    PointD bounded(PointD p) const {
        double r = reach();
        // Clamping alone would let NaN through, so a coordinate that is not finite becomes 0.
        auto b = [r](double v) { return std::isfinite(v) ? std::clamp(v, -r, r) : 0.0; };
        return {b(p.x), b(p.y)};
    }
    void bound(Path& path) const {
        for (PointD& q : path.points) q = bounded(q);
    }
    void bound_text(TextOp& t) const {
        PointD o = bounded({t.origin_x, t.origin_y});
        double r = reach();
        // An undefined glyph position falls back on the run's own start, which keeps the glyph
        // near its text.
        for (double& x : t.x) x = std::isfinite(x) ? std::clamp(x, -r, r) : o.x;
        t.baseline_y = std::isfinite(t.baseline_y) ? std::clamp(t.baseline_y, -r, r) : o.y;
        t.origin_x = o.x, t.origin_y = o.y;
        t.size = std::min(t.size, r);
    }
    // Takes n units of work from the budget; false (and the stream given up) when it is spent.
    bool spend(uint64_t n) {
        // False once the stream has failed, so later work in the same record stops too. Comparing
        // before subtracting keeps the unsigned budget from wrapping.
        if (failed) return false;
        if (n > budget) {
            budget = 0;
            fail("drawing it would take far more work than its size allows");
            return false;
        }
        budget -= n;
        return true;
    }
    void fail(const std::string& why) {
        // Sets the mark and warns, nothing more: the caller still has to return, and on_records
        // stops when it sees the mark.
        failed = true;
        warn("the EMF+ records cannot be followed from offset " + std::to_string(offset) + " (" + why +
             "); the GDI drawing is shown from there");
    }

    Affine page() const {
        Affine p;
        // Points at 96 dpi with a page scale of 2 give 96 / 72 * 2 = 2.667 device pixels a unit.
        p.a = unit_pixels(page_unit, dpi_x, video) * page_scale;
        p.d = unit_pixels(page_unit, dpi_y, video) * page_scale;
        return p;
    }
    Affine device() const {
        // World comes first, then page, then the half-pixel shift, then the container's placement.
        // The shift is subtracted after the page scale, so it is half a pixel whatever the page
        // unit is.
        Affine d = page().after(world);
        if (half_pixel) d.e -= 0.5, d.f -= 0.5;
        return base.after(d);
    }

    // The area within which "everything" is taken for complements: far around the frame.
    Path universe() const {
        // For a frame of 800 by 600 at the origin the margin is 3200, so x runs from -3200 to 4000
        // and y from -3200 to 3800.
        double w = std::max(scene.frame_w, 1.0), h = std::max(scene.frame_h, 1.0);
        double m = 4 * std::max(w, h);
        Path p;
        p.move_to({scene.frame_x - m, scene.frame_y - m});
        p.line_to({scene.frame_x + w + m, scene.frame_y - m});
        p.line_to({scene.frame_x + w + m, scene.frame_y + h + m});
        p.line_to({scene.frame_x - m, scene.frame_y + h + m});
        p.close();
        return p;
    }

    // clip keeps this container's own area while the scene gets its intersection with outer_clip,
    // so a later combination works on the container's area alone.
    void set_clip(const Area& area) {
        clip = area;
        Area effective = outer_clip.combined(clip, Combine::Intersect, universe());
        if (effective.infinite()) {
            clip_index = -1;
            return;
        }
        ClipPath c;
        c.path = effective.path();
        c.rule = FillRule::NonZero;
        // A failed spend leaves clip_index as it was; the stream has failed by then.
        if (!spend(c.path.points.size() + 1)) return;
        if (c.path.empty()) {
            // Nothing may be drawn: a clip of no area.
            c.path.move_to({scene.frame_x - 10, scene.frame_y - 10});
            c.path.line_to({scene.frame_x - 9, scene.frame_y - 10});
            c.path.line_to({scene.frame_x - 10, scene.frame_y - 9});
            c.path.close();
        }
        bound(c.path);
        // A new entry is appended for each change, not written over the old one, because
        // operations already pushed refer to the earlier clip by index.
        scene.clips.push_back(std::move(c));
        clip_index = int32_t(scene.clips.size() - 1);
    }

    // Takes the clip in force now, and the order of the pushes is the order of drawing. The item
    // itself must already be in its table, as index points there.
    void push(OpKind kind, uint32_t index) {
        Op op;
        op.kind = kind;
        op.index = index;
        op.clip = clip_index;
        scene.ops.push_back(op);
    }

    // The pointer leads into the slot table and holds until that slot is filled again. A missing
    // object, or one of another type, is counted for finish and costs the one record, not the
    // stream.
    const Object* object(uint32_t id, ObjectType type) {
        if (id >= kObjects || objects[id].type != type) {
            ++unknown;
            return nullptr;
        }
        return &objects[id];
    }

    // The paint of a brush under the current transform.
    Paint paint_of(const BrushData& b) {
        Paint p;
        switch (b.kind) {
        case BrushKind::Solid:
            p.kind = PaintKind::Solid;
            p.colour = b.colour;
            break;
        case BrushKind::Hatch:
            if (b.hatch <= 5) {
                p.kind = PaintKind::Hatch;
                p.hatch = uint8_t(b.hatch);
                p.colour = b.colour;
                p.background = b.colour2;
                // Hatch lines start from the rendering origin, which SetRenderingOrigin gives, and
                // ignore the world transform.
                p.tile_to_device.e = origin.x, p.tile_to_device.f = origin.y;
            } else {
                // Percentage hatches (5 % to 90 %) as their mix; other patterns as an even mix.
                static constexpr double kPercent[] = {0.05, 0.10, 0.20, 0.25, 0.30, 0.40, 0.50, 0.60, 0.70, 0.75, 0.80, 0.90};
                // Pattern 6 gives 0.05, 12 gives 0.50 and 17 gives 0.90, the share of the
                // foreground in the mix; the background is the first argument of mix and so the 0
                // end.
                double t = b.hatch >= 6 && b.hatch < 18 ? kPercent[b.hatch - 6] : 0.5;
                p.kind = PaintKind::Solid;
                p.colour = mix(b.colour2, b.colour, t);
                ++hatches;
            }
            break;
        case BrushKind::Texture:
            if (b.image && b.image->scene_image >= 0) {
                p.kind = PaintKind::Pattern;
                p.image = b.image->scene_image;
                p.tile_to_device = device().after(b.transform);
            }
            break;
        case BrushKind::LinearGradient:
        case BrushKind::PathGradient:
            // Made into a shading once the area it paints is known.
            p.kind = PaintKind::Gradient;
            p.gradient = kPendingGradient;
            // The mean colour is kept in the paint, since realised falls back on it when no
            // shading can be made.
            p.colour = mix(b.colour, b.colour2, 0.5);
            // The brush and its map are remembered by address and only for one paint. The paint
            // must be used by fill or stroke before another gradient paint is made or the brush's
            // slot is filled again; a record that makes a paint also uses it.
            gradient_brush = &b;
            gradient_map = device().after(b.transform);
            break;
        }
        return p;
    }

    // The paint of a record's brush field: a colour when the record's flag says so, else an object.
    bool brush_paint(uint16_t flags, uint32_t id, Paint& out) {
        // With the flag set the field is the colour itself as 0xAARRGGBB, not a slot number.
        if (flags & kColourBrush) {
            out.kind = PaintKind::Solid;
            out.colour = argb(id);
            return true;
        }
        const Object* o = object(id, ObjectType::Brush);
        if (!o) return false;
        out = paint_of(o->brush);
        return true;
    }

    // Builds the outline in device units, so width and dashes need no further transform. False
    // means that the slot holds no pen.
    bool pen_stroke(uint32_t id, Stroke& out) {
        const Object* o = object(id, ObjectType::Pen);
        if (!o) return false;
        const PenData& pen = o->pen;
        out = Stroke{};
        out.paint = paint_of(pen.brush);
        double w = std::fabs(pen.width);
        if (!std::isfinite(w)) w = 1;
        // World widths (0) take the whole transform, units 1 and 2 are device pixels already, and
        // others go to pixels, back to page units and through the transform. 3 points at 96 dpi on
        // a pixel page with no scaling give 3 * 1.333 = 4.
        double dev_w = pen.unit == 0 ? w * scale_of(device())
                       : pen.unit == 2 || pen.unit == 1 ? w
                                                        : w * unit_pixels(pen.unit, dpi_x, video) / (unit_pixels(page_unit, dpi_x, video) * page_scale) * scale_of(device());
        if (!std::isfinite(dev_w)) dev_w = 1;
        // A width of at most one pixel is stored as 0, which compose leaves at 0 when it enlarges
        // a picture, so a thin line stays thin.
        out.width = dev_w <= 1 ? 0 : dev_w;
        out.cap = pen.start_cap == Cap::Round ? LineCap::Round : pen.start_cap == Cap::Square ? LineCap::Square : LineCap::Flat;
        // The clipped miter (3) is drawn as a plain miter.
        out.join = pen.join == 1 ? LineJoin::Bevel : pen.join == 2 ? LineJoin::Round : LineJoin::Miter;
        out.miter_limit = std::isfinite(pen.miter_limit) ? std::max(1.0, pen.miter_limit) : 10;
        static const std::vector<double> kStyles[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
        // kStyles is indexed by the line style itself, which is why it begins with an empty list
        // for solid. Style 5 takes the pen's own list.
        std::vector<double> dashes = pen.line_style >= 1 && pen.line_style <= 4 ? kStyles[pen.line_style]
                                     : pen.line_style == 5                      ? pen.dashes
                                                                                : std::vector<double>{};
        // Dashes are counted in pen widths: a dash of {3, 1} at width 4 becomes 12 on and 4 off.
        // Below one pixel the width counts as 1, so that thin lines keep dashes of visible length.
        double unit = std::max(dev_w, 1.0);
        bool usable = !dashes.empty();
        for (double& d : dashes) {
            d *= unit;
            // One negative or undefined length drops the whole pattern and leaves the line solid.
            usable = usable && std::isfinite(d) && d >= 0;
        }
        if (usable) out.dashes = std::move(dashes);
        if (pen.custom_caps) ++custom_caps;
        return true;
    }

    void fill(Path&& path, const Paint& paint, FillRule rule = FillRule::NonZero) {
        if (path.empty() || paint.kind == PaintKind::None || !spend(path.points.size() + 1)) return;
        ShapeOp s;
        // realised needs the path to find the area to shade, so it runs before the move below. It
        // also runs before bound, so the gradient is measured on the true shape and not on clamped
        // points.
        s.fill = realised(paint, path, 0);
        s.path = std::move(path);
        s.rule = rule;
        bound(s.path);
        scene.shapes.push_back(std::move(s));
        push(OpKind::Shape, uint32_t(scene.shapes.size() - 1));
    }
    void stroke(Path&& path, const Stroke& st) {
        if (path.empty() || st.paint.kind == PaintKind::None || !spend(path.points.size() + 1)) return;
        ShapeOp s;
        s.stroke = st;
        // The full width is passed as padding, because the outline reaches beyond the path's own
        // points.
        s.stroke.paint = realised(st.paint, path, st.width);
        s.path = std::move(path);
        bound(s.path);
        scene.shapes.push_back(std::move(s));
        push(OpKind::Shape, uint32_t(scene.shapes.size() - 1));
    }

    // The stops of a gradient brush from its start (0) to its end (1).
    static std::vector<std::pair<double, Rgba>> stops_of(const BrushData& b, Rgba start, Rgba end) {
        // Preset colours replace start and end altogether; otherwise each factor says how far the
        // colour has gone from start to end. Where the two lists differ in length the surplus is
        // ignored.
        std::vector<std::pair<double, Rgba>> stops;
        if (!b.preset_colours.empty()) {
            for (size_t i = 0; i < b.preset_colours.size() && i < b.blend_pos.size(); ++i)
                stops.push_back({b.blend_pos[i], b.preset_colours[i]});
        } else {
            for (size_t i = 0; i < b.blend_factor.size() && i < b.blend_pos.size(); ++i)
                stops.push_back({b.blend_pos[i], mix(start, end, std::clamp(b.blend_factor[i], 0.0, 1.0))});
        }
        std::vector<std::pair<double, Rgba>> ok;
        // A position that is undefined, outside 0 to 1 or smaller than the last one kept is
        // dropped: 0, 0.7, 0.4, 1 becomes 0, 0.7, 1.
        for (auto& [at, c] : stops)
            if (std::isfinite(at) && at >= 0 && at <= 1 && (ok.empty() || at >= ok.back().first)) ok.push_back({at, c});
        // The stops must cover 0 to 1 without a gap, as the bands and rings are drawn between
        // neighbours. A list that starts at 0.1 is therefore replaced by a plain run from start to
        // end.
        if (ok.size() < 2 || ok.front().first != 0 || ok.back().first != 1) ok = {{0, start}, {1, end}};
        return ok;
    }

    // A paint whose gradient waits for the area it paints, made into a shading over `path`
    // (and `pad` device units around it).
    Paint realised(Paint p, const Path& path, double pad) {
        // Solid, hatch and pattern paints pass through unchanged, as does a gradient that already
        // has its shading.
        if (p.kind != PaintKind::Gradient || p.gradient != kPendingGradient || !gradient_brush) return p;
        const BrushData& b = *gradient_brush;
        Gradient g;
        g.kind = Gradient::Kind::Triangles;
        auto tri = [&g](PointD a, Rgba ca, PointD b2, Rgba cb, PointD c, Rgba cc) {
            g.corners.push_back({a, ca}), g.corners.push_back({b2, cb}), g.corners.push_back({c, cc});
        };
        const Affine& m = gradient_map;
        if (b.kind == BrushKind::LinearGradient) {
            // Bands across the brush's rectangle, repeated (mirrored every other time when the
            // wrap mode flips) over the area's extent in brush space.
            BoxD box;
            double det = m.a * m.d - m.b * m.c;
            // Written as !(x > 0) so that an undefined determinant is turned away together with
            // zero. A rectangle of no width would divide by zero below.
            if (!point_bounds(path, box) || !(std::fabs(det) > 0) || !(b.rect[2] != 0)) return solid_of(p);
            Affine inv;
            inv.a = m.d / det, inv.b = -m.b / det, inv.c = -m.c / det, inv.d = m.a / det;
            inv.e = -(inv.a * m.e + inv.c * m.f), inv.f = -(inv.b * m.e + inv.d * m.f);
            double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
            // The padded bounds are taken back into brush space corner by corner. Four corners are
            // needed since the brush may be rotated against the device axes.
            for (PointD q : {PointD{box.left - pad, box.top - pad}, PointD{box.right + pad, box.top - pad},
                             PointD{box.left - pad, box.bottom + pad}, PointD{box.right + pad, box.bottom + pad}}) {
                PointD r = inv.apply(q);
                u0 = std::min(u0, r.x), u1 = std::max(u1, r.x), v0 = std::min(v0, r.y), v1 = std::max(v1, r.y);
            }
            double x = b.rect[0], w = b.rect[2];
            // The extent in widths of the brush's rectangle: x = 10 and w = 20 over an area from 0
            // to 50 give -0.5 to 2. The minimum and maximum put the ends in order when w is
            // negative.
            double t0 = std::min((u0 - x) / w, (u1 - x) / w), t1 = std::max((u0 - x) / w, (u1 - x) / w);
            if (!std::isfinite(t0 + t1 + v0 + v1)) return solid_of(p);
            auto stops = stops_of(b, b.colour, b.colour2);
            // The repeats the area spans; an area across a great many of them shows their mean.
            if (t1 - t0 > kMaxRepeats) return solid_of(p);
            double k0 = std::floor(t0);
            // For -0.5 to 2 the start is -1 and the count 2 + 1 + 1 = 4, repeats -1, 0, 1 and 2.
            // The finite test and the limit above come first, so the conversion to int gets a
            // small number.
            int repeats = int(std::floor(t1) - k0) + 1;
            // Wrap modes 1 and 3 flip along x, the direction in which the colours run.
            bool flip = b.wrap == 1 || b.wrap == 3;
            for (int r = 0; r < repeats; ++r) {
                double k = k0 + r;
                // fmod keeps the sign of its first argument, so the absolute value is taken:
                // repeat -1 then counts as odd like repeat 1.
                bool mirrored = flip && std::fmod(std::fabs(k), 2.0) == 1;
                for (size_t i = 0; i + 1 < stops.size(); ++i) {
                    double s0 = stops[i].first, s1 = stops[i + 1].first;
                    Rgba c0 = stops[i].second, c1 = stops[i + 1].second;
                    // Mirroring turns the positions round within the repeat and keeps the colours,
                    // so a stop at 0.25 moves to 0.75.
                    if (mirrored) s0 = 1 - s0, s1 = 1 - s1;
                    double ua = x + (k + s0) * w, ub = x + (k + s1) * w;
                    // One band between two stops, as high as the area, becomes a parallelogram in
                    // device space and is cut into two triangles along its diagonal.
                    PointD a = m.apply({ua, v0}), bb = m.apply({ub, v0}), c = m.apply({ub, v1}), d = m.apply({ua, v1});
                    tri(a, c0, bb, c1, c, c1);
                    tri(a, c0, c, c1, d, c0);
                }
            }
        } else {
            // Rings from the boundary (0) to the centre (1) of the stops, each ring the boundary
            // drawn towards the centre, in fans of triangles between neighbouring rings.
            std::vector<PointD> ring;
            std::vector<Rgba> colours;
            if (b.boundary.types.size() == b.boundary.points.size() && !b.boundary.points.empty()) {
                size_t n = b.boundary.points.size();
                Path bp = scene_path(b.boundary, m);
                // Curves in the boundary become line segments here, and the first figure alone
                // serves as the ring.
                auto polys = flatten(bp);
                if (!polys.empty()) ring = polys.front();
                for (size_t j = 0; j < ring.size(); ++j) {
                    // Flattening can give more points than the brush names, so colours are spread
                    // by proportion: with 4 brush points and 12 in the ring, point 5 takes colour
                    // 5 * 4 / 12 = 1. Past the end of surround the last colour is repeated.
                    size_t idx = std::min(n - 1, j * n / std::max<size_t>(1, ring.size()));
                    colours.push_back(b.surround.empty() ? b.colour : b.surround[std::min(idx, b.surround.size() - 1)]);
                }
            }
            if (ring.size() < 3) return solid_of(p);
            if (b.focus[0] != 0 || b.focus[1] != 0) ++focus_scales;
            PointD centre = m.apply(b.centre);
            // Position 0 is the boundary and 1 the centre, so the surrounding colour is the start
            // and the brush's own colour the end.
            auto stops = stops_of(b, colours.front(), b.colour);
            bool single = b.surround.size() <= 1;
            for (size_t i = 0; i + 1 < stops.size(); ++i) {
                double s0 = stops[i].first, s1 = stops[i + 1].first;
                for (size_t j = 0; j < ring.size(); ++j) {
                    // The modulus joins the last ring point to the first, which closes the fan.
                    size_t k = (j + 1) % ring.size();
                    // Moves a ring point the share s of its way to the centre: 0 stays on the
                    // boundary and 1 is the centre.
                    auto at = [&](size_t q, double s) {
                        return PointD{ring[q].x + (centre.x - ring[q].x) * s, ring[q].y + (centre.y - ring[q].y) * s};
                    };
                    // With several surrounding colours, each ring mixes its point's own colour.
                    auto colour = [&](size_t q, size_t stop) {
                        if (single || !b.preset_colours.empty()) return stops[stop].second;
                        return mix(colours[q], b.colour, stop == 0 ? s0 : s1);
                    };
                    // The innermost ring shrinks to one point, so one triangle is enough where the
                    // other rings need two.
                    if (s1 >= 1) {
                        tri(at(j, s0), colour(j, i), at(k, s0), colour(k, i), centre, stops[i + 1].second);
                    } else {
                        tri(at(j, s0), colour(j, i), at(k, s0), colour(k, i), at(k, s1), colour(k, i + 1));
                        tri(at(j, s0), colour(j, i), at(k, s1), colour(k, i + 1), at(j, s1), colour(j, i + 1));
                    }
                }
            }
        }
        // Tested before anything is stored, so a gradient that cannot be drawn leaves no entry in
        // the scene and the shape gets its mean colour.
        for (const auto& c : g.corners)
            if (!std::isfinite(c.at.x) || !std::isfinite(c.at.y)) return solid_of(p);
        if (g.corners.empty() || !spend(g.corners.size())) return solid_of(p);
        for (auto& c : g.corners) c.at = bounded(c.at);
        scene.gradients.push_back(std::move(g));
        // From here on the index is real and the paint no longer counts as waiting.
        p.gradient = int32_t(scene.gradients.size() - 1);
        return p;
    }

    static Paint solid_of(Paint p) {
        p.kind = PaintKind::Solid;
        p.gradient = -1;
        return p;
    }

    // How a drawing record paints: a fill's brush field (read from `c`) or an outline's pen
    // (the object named in the record's flags). False when the object is not there.
    struct Look {
        // filled decides which of the other two members is set: paint for a fill, stroke for an
        // outline.
        bool filled = false;
        Paint paint;
        Stroke stroke;
    };
    // A fill takes one word from the cursor and an outline takes none, so this has to be called
    // before the record's other fields are read. After a false result the cursor still stands at
    // those fields, and callers go on reading them to check the record.
    bool look_of(bool filled, uint16_t flags, Cursor& c, Look& out) {
        out.filled = filled;
        return filled ? brush_paint(flags, c.u32(), out.paint) : pen_stroke(flags & 0xFF, out.stroke);
    }
    void draw(Path&& path, const Look& look, FillRule rule = FillRule::NonZero) {
        if (look.filled) fill(std::move(path), look.paint, rule);
        else stroke(std::move(path), look.stroke);
    }

    // The four corners are mapped one by one, so a rotated or sheared transform gives the right
    // quadrilateral.
    Path rect_path(const double r[4]) const {
        Affine m = device();
        Path p;
        p.move_to(m.apply({r[0], r[1]}));
        p.line_to(m.apply({r[0] + r[2], r[1]}));
        p.line_to(m.apply({r[0] + r[2], r[1] + r[3]}));
        p.line_to(m.apply({r[0], r[1] + r[3]}));
        p.close();
        return p;
    }

    // The area of a region under the current transform.
    Area region_area(const RegionData& r, size_t node, int depth) {
        // A missing child has index -1, which becomes a huge size_t and ends here as an empty
        // area.
        if (node >= r.nodes.size() || depth > 1024) return Area::nothing();
        const RegionNode& n = r.nodes[node];
        // Even a node without points costs something, so a tree of bare nodes draws on the budget
        // too.
        if (!spend(n.path.points.size() + 4)) return Area::nothing();
        switch (n.type) {
        case 0x10000000: return Area::of_path(rect_path(n.rect), FillRule::NonZero);
        case 0x10000001: return Area::of_path(scene_path(n.path, device()), FillRule::EvenOdd);
        case 0x10000003: return Area::everything();
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            Area left = region_area(r, size_t(n.left), depth + 1);
            Area right = region_area(r, size_t(n.right), depth + 1);
            if (!spend(left.points() + right.points())) return Area::nothing();
            // The node type is cast straight to Combine, as the clip mode is in combine_clip, so
            // the values of Combine must agree with the numbers in the records.
            return left.combined(right, Combine(n.type), universe());
        }
        default: return Area::nothing();
        }
    }

    // The area of the region in slot `id` under the current transform; files clip by the same
    // region over and over.
    Area region_of(uint32_t id, const RegionData& r) {
        // id must be below kObjects, which object() has checked for the callers. The matrix is
        // compared exactly: the area is in device units and holds for that one transform.
        Affine m = device();
        auto& c = last_region;
        bool same = c.id == id && c.generation == generation[id] && c.m.a == m.a && c.m.b == m.b && c.m.c == m.c &&
                    c.m.d == m.d && c.m.e == m.e && c.m.f == m.f;
        // A refilled slot has a new generation, so its old area is not used again.
        if (!same) c.area = region_area(r, 0, 0), c.id = id, c.generation = generation[id], c.m = m;
        return c.area;
    }

    void combine_clip(const Area& area, uint16_t flags) {
        // region_area returns an empty area when the budget runs out. Without this test that would
        // be taken for a real clip.
        if (failed) return;
        // Bits 8 to 11 hold the mode: flags 0x0300 give 3. A mode above 5 counts as 0.
        uint32_t mode = (flags >> 8) & 0x0F;
        if (mode > 5) mode = 0;
        if (!spend(clip.points() + area.points())) return;
        set_clip(clip.combined(area, Combine(mode), universe()));
    }

    void reset_stream() {
        // A further header starts afresh with empty slots. The generations go on counting, so
        // last_region cannot match an object that the new stream puts in the same slot.
        objects = {};
        cont = false;
        cont_bytes.clear();
        world = Affine{};
        base = Affine{};
        page_unit = 1, page_scale = 1;
        half_pixel = false;
        outer_clip = Area::everything();
        stack.clear();
        // Comes after outer_clip is cleared, because set_clip intersects with it.
        set_clip(Area::everything());
    }

    void record(uint16_t type, uint16_t flags, Cursor c);
    void on_object(uint16_t flags, Cursor c);
    void draw_image(uint16_t flags, Cursor c, bool points);
    void draw_string(uint16_t flags, Cursor c);
    void draw_driver_string(uint16_t flags, Cursor c);
    void save(uint32_t index, bool container);
    void restore(uint32_t index, bool container);
    void set_transform(const Affine& m, bool append, bool replace);
};

void Reader::State::set_transform(const Affine& m, bool append, bool replace) {
    // A refused matrix leaves the world transform as it was.
    if (!finite_matrix(m)) {
        warn("an EMF+ world transform with a zero, infinite or undefined entry is refused");
        return;
    }
    // Appending applies m after the world, otherwise m acts first. With a world that doubles and a
    // move by 10, point 1 goes to 2 and 12 when appended, but to 11 and 22 when not.
    world = replace ? m : append ? m.after(world) : world.after(m);
}

void Reader::State::save(uint32_t index, bool container) {
    if (stack.size() >= kMaxStack) {
        warn("more than " + std::to_string(kMaxStack) + " EMF+ saved states at once; the last is not kept");
        return;
    }
    Saved s;
    s.index = index, s.container = container;
    s.world = world, s.base = base, s.page_unit = page_unit, s.page_scale = page_scale;
    // The clip's index is kept with its areas, so that restoring points back at the entry already
    // in the scene and adds none.
    s.outer_clip = outer_clip, s.clip = clip, s.clip_index = clip_index;
    s.half_pixel = half_pixel;
    stack.push_back(std::move(s));
}

void Reader::State::restore(uint32_t index, bool container) {
    // Searches from the newest down and drops the match with everything saved after it: after
    // saves 1, 2 and 3, restoring 2 leaves 1. With no match nothing changes.
    for (size_t i = stack.size(); i-- > 0;) {
        if (stack[i].index != index || stack[i].container != container) continue;
        // Moved out first, since the resize destroys the entry.
        Saved s = std::move(stack[i]);
        stack.resize(i);
        world = s.world, base = s.base, page_unit = s.page_unit, page_scale = s.page_scale;
        outer_clip = std::move(s.outer_clip), clip = std::move(s.clip), clip_index = s.clip_index;
        half_pixel = s.half_pixel;
        return;
    }
}

void Reader::State::on_object(uint16_t flags, Cursor c) {
    // Flags 0x0503 mean slot 3 and type 5, an image; bit 0x8000 marks a piece of a longer object.
    uint8_t id = uint8_t(flags & 0xFF);
    ObjectType type = ObjectType((flags >> 8) & 0x7F);
    // Declared outside the branch because body points into it until read_object is done.
    std::vector<uint8_t> whole;
    Cursor body = c;
    if (flags & 0x8000) {
        // A piece of an object sent in several records, each with the object's total size;
        // the object is read once its pieces hold that many bytes.
        uint32_t total = c.u32();
        if (!cont || cont_id != id || cont_type != type || cont_total != total) {
            if (cont) warn("an EMF+ object sent in pieces was not completed; it is left out");
            cont = true, cont_id = id, cont_type = type, cont_total = total;
            cont_bytes.clear();
        }
        // What is held never exceeds the total, as each earlier piece passed this same test, so
        // the subtraction does not wrap.
        if (c.left() > cont_total - cont_bytes.size()) return fail("a continued object is larger than its total size");
        cont_bytes.insert(cont_bytes.end(), c.data + c.at, c.data + c.size);
        if (cont_bytes.size() < cont_total) return;
        whole = std::move(cont_bytes);
        cont = false;
        cont_bytes = {};
        body = Cursor(whole.data(), whole.size());
    } else if (cont) {
        cont = false;
        cont_bytes = {};
        warn("an EMF+ object sent in pieces was not completed; it is left out");
    }
    if (id >= kObjects) return fail("an object index past the table of 64");
    ObjectContext ctx{&scene, &scene.warnings, offset};
    std::string why;
    // Read into a local first, so the slot changes only when the object was read in full.
    Object o;
    if (!read_object(body, type, ctx, o, why)) return fail("an object of type " + std::to_string(int(type)) + ": " + why);
    objects[id] = std::move(o);
    ++generation[id];
}

void Reader::State::draw_image(uint16_t flags, Cursor c, bool points) {
    // A missing image is noted here but acted on only after the fields are read, so a broken
    // record is still recognised as such.
    const Object* o = object(flags & 0xFF, ObjectType::Image);
    c.u32();  // image attributes
    int32_t src_unit = c.i32();
    double src[4];
    read_rect(c, false, src);
    PointD p0, p1, p2;
    Affine m = device();
    if (points) {
        uint32_t n = c.u32();
        std::vector<PointD> pts;
        if (n != 3 || !read_points(c, n, flags & kCompressed, flags & kRelative, pts)) return fail("an image's points are broken");
        // The points are the top left, top right and bottom left corners, so rotated and sheared
        // pictures can be placed.
        p0 = m.apply(pts[0]), p1 = m.apply(pts[1]), p2 = m.apply(pts[2]);
    } else {
        double r[4];
        read_rect(c, flags & kCompressed, r);
        p0 = m.apply({r[0], r[1]}), p1 = m.apply({r[0] + r[2], r[1]}), p2 = m.apply({r[0], r[1] + r[3]});
    }
    if (c.bad) return fail("an image record is truncated");
    if (!o || !o->image) return;
    ImageData& img = *o->image;
    if (img.metafile) {
        if (img.metafile_type == 1 || img.metafile_type == 2) {
            // The GDI records after this comment draw the same picture: shown in its place.
            ++wmf;
            gdi_stands_in = true;
            return;
        }
        // Drawn once, placed at every use.
        if (!img.drawn && !img.tried) {
            // Set before the attempt, so a picture that fails is neither tried nor warned about at
            // each later use.
            img.tried = true;
            auto part = std::make_shared<Scene>();
            if (options.draw_metafile && options.draw_metafile(img.metafile_bytes, *part)) img.drawn = std::move(part);
            else warn("an embedded metafile could not be drawn");
        }
        if (!img.drawn) return;
        const Scene& part = *img.drawn;
        // A small record can place a large picture again and again, so its size is charged at
        // every use.
        uint64_t work = part.ops.size();
        for (const ShapeOp& sh : part.shapes) work += sh.path.points.size();
        for (const ClipPath& cp : part.clips) work += cp.path.points.size();
        if (!spend(work)) return;
        // The source rectangle is in the metafile's own units; its frame spans the whole picture.
        double fx = part.frame_x, fy = part.frame_y, fw = part.frame_w, fh = part.frame_h;
        if (src_unit == 2 && src[2] > 0 && src[3] > 0 && part.dpi_x > 0) {
            // Pixel source rectangles of a metafile count its frame in device pixels.
            fx = src[0], fy = src[1], fw = src[2], fh = src[3];
            fx += part.frame_x, fy += part.frame_y;
        }
        // Also turns away an undefined size, which the divisions below could not use.
        if (!(fw > 0) || !(fh > 0)) return;
        // Solves for the map that takes the source corners to p0, p1 and p2. A frame of 100 by 50
        // at the origin, placed at (10, 10), (210, 10) and (10, 110), gives a = 2, d = 2 and an
        // offset of 10.
        Affine into;
        into.a = (p1.x - p0.x) / fw, into.b = (p1.y - p0.y) / fw;
        into.c = (p2.x - p0.x) / fh, into.d = (p2.y - p0.y) / fh;
        into.e = p0.x - into.a * fx - into.c * fy, into.f = p0.y - into.b * fx - into.d * fy;
        if (!finite_matrix(into)) return;
        // The picture stays within its destination.
        Path dest;
        // The record gives three corners; the fourth is p1 + p2 - p0.
        dest.move_to(p0), dest.line_to(p1), dest.line_to({p1.x + p2.x - p0.x, p1.y + p2.y - p0.y}), dest.line_to(p2);
        dest.close();
        ClipPath cp;
        cp.path = std::move(dest);
        bound(cp.path);
        // Hanging the destination under the current clip makes both apply to the picture.
        cp.parent = clip_index;
        scene.clips.push_back(std::move(cp));
        // Counted after the destination clip is pushed, so the loops below touch just what compose
        // adds.
        size_t shapes_before = scene.shapes.size(), clips_before = scene.clips.size();
        size_t texts_before = scene.texts.size(), placed_before = scene.placed.size();
        compose(scene, part, into, int32_t(scene.clips.size() - 1), offset);
        for (size_t i = shapes_before; i < scene.shapes.size(); ++i) bound(scene.shapes[i].path);
        for (size_t i = clips_before; i < scene.clips.size(); ++i) bound(scene.clips[i].path);
        for (size_t i = texts_before; i < scene.texts.size(); ++i) bound_text(scene.texts[i]);
        for (size_t i = placed_before; i < scene.placed.size(); ++i) {
            ImageOp& im = scene.placed[i];
            // The edge vectors are bounded as end points and turned back into differences, because
            // the limits hold for positions.
            PointD o = bounded({im.origin_x, im.origin_y}), u = bounded({im.origin_x + im.u_x, im.origin_y + im.u_y});
            PointD v = bounded({im.origin_x + im.v_x, im.origin_y + im.v_y});
            im.origin_x = o.x, im.origin_y = o.y, im.u_x = u.x - o.x, im.u_y = u.y - o.y, im.v_x = v.x - o.x, im.v_y = v.y - o.y;
        }
        return;
    }
    // The bitmap could not be decoded, and read_image warned of it then.
    if (img.scene_image < 0) return;
    ImageOp op;
    op.image = img.scene_image;
    op.src_x = src[0], op.src_y = src[1], op.src_w = src[2], op.src_h = src[3];
    op.origin_x = p0.x, op.origin_y = p0.y;
    // The corners are clamped before the edges are taken from them, so origin and edges still
    // describe the same corners.
    p0 = bounded(p0), p1 = bounded(p1), p2 = bounded(p2);
    op.origin_x = p0.x, op.origin_y = p0.y;
    op.u_x = p1.x - p0.x, op.u_y = p1.y - p0.y;
    op.v_x = p2.x - p0.x, op.v_y = p2.y - p0.y;
    op.nearest = false;
    // A sum is not finite if one of its terms is not, so one test covers all eight.
    if (!std::isfinite(op.src_x + op.src_y + op.src_w + op.src_h + op.u_x + op.u_y + op.v_x + op.v_y)) return;
    scene.placed.push_back(op);
    push(OpKind::Image, uint32_t(scene.placed.size() - 1));
}

void Reader::State::draw_string(uint16_t flags, Cursor c) {
    uint32_t brush = c.u32();
    uint32_t format_id = c.u32();
    uint32_t length = c.u32();
    double box[4];
    read_rect(c, false, box);
    // Checked before the reserve, so the length cannot ask for more memory than the record could
    // fill.
    if (!c.fits(length, 2)) return fail("a string is longer than its record");
    std::u16string text;
    text.reserve(length);
    for (uint32_t i = 0; i < length; ++i) text.push_back(char16_t(c.u16()));
    const Object* font = object(flags & 0xFF, ObjectType::Font);
    Paint paint;
    if (!font || !brush_paint(flags, brush, paint)) return;
    FormatData format;
    // A format that is not there is no error: the defaults of FormatData apply, and it is not
    // counted as unknown.
    if (format_id < kObjects && objects[format_id].type == ObjectType::StringFormat) format = objects[format_id].format;
    StringStyle style;
    style.font = &font->font;
    // Brings the size into page units, as to_device applies the page scale again: 12 points at 96
    // dpi on a pixel page give 16. Unit 0 is already in world units.
    style.em = font->font.em * (font->font.unit == 0 ? 1 : unit_pixels(font->font.unit, dpi_y, video) / (unit_pixels(page_unit, dpi_y, video) * page_scale));
    // Text has a single colour here, so a brush that is not solid is drawn as opaque black.
    style.colour = paint.kind == PaintKind::Solid ? paint.colour : Rgba{0, 0, 0, 255};
    style.to_device = device();
    std::vector<TextOp> runs;
    layout_string(text, box, format, style, *fonts, runs, scene.warnings);
    for (TextOp& r : runs) {
        bound_text(r);
        scene.texts.push_back(std::move(r));
        push(OpKind::Text, uint32_t(scene.texts.size() - 1));
    }
}

void Reader::State::draw_driver_string(uint16_t flags, Cursor c) {
    uint32_t brush = c.u32();
    uint32_t options_flags = c.u32();
    uint32_t matrix_present = c.u32();
    uint32_t count = c.u32();
    // Two bytes for the glyph and eight for its position.
    if (!c.fits(count, 10)) return fail("a driver string has more glyphs than bytes");
    std::u32string chars;
    for (uint32_t i = 0; i < count; ++i) chars.push_back(char32_t(c.u16()));
    std::vector<PointD> pos;
    read_points(c, count, false, false, pos);
    Affine glyph_matrix;
    if (matrix_present) glyph_matrix = read_matrix(c);
    if (c.bad) return fail("a driver string is truncated");
    const Object* font = object(flags & 0xFF, ObjectType::Font);
    Paint paint;
    if (!font || !brush_paint(flags, brush, paint)) return;
    if (!(options_flags & 1)) {
        // Glyph indices of a font the renderer does not have: drawn as the characters they
        // most often are in the fonts of such files (index + 29 for the Latin letters).
        for (char32_t& ch : chars) ch = ch >= 3 && ch < 0x7F - 29 ? ch + 29 : U'?';
        // Counted once a record, not once a glyph.
        ++unknown;
    }
    // Realised advance: only the first position is given.
    if ((options_flags & 4) && !pos.empty()) pos.resize(1);
    StringStyle style;
    style.font = &font->font;
    style.em = font->font.em * (font->font.unit == 0 ? 1 : unit_pixels(font->font.unit, dpi_y, video) / (unit_pixels(page_unit, dpi_y, video) * page_scale));
    style.colour = paint.kind == PaintKind::Solid ? paint.colour : Rgba{0, 0, 0, 255};
    // The glyph matrix acts before the transform of the page, and one that cannot be inverted is
    // ignored.
    style.to_device = finite_matrix(glyph_matrix) ? device().after(glyph_matrix) : device();
    std::vector<TextOp> runs;
    place_glyphs(chars, pos, style, *fonts, runs, scene.warnings);
    for (TextOp& r : runs) {
        bound_text(r);
        scene.texts.push_back(std::move(r));
        push(OpKind::Text, uint32_t(scene.texts.size() - 1));
    }
}

void Reader::State::record(uint16_t type, uint16_t flags, Cursor c) {
    Rec rec = Rec(type);
    if (rec == Rec::Header) {
        // The first header finds a fresh state; a later one clears what the stream before it left
        // behind.
        if (seen) reset_stream();
        seen = true;
        c.u32();  // version
        uint32_t plus_flags = c.u32();
        uint32_t dx = c.u32(), dy = c.u32();
        video = plus_flags & 1;
        // A resolution of zero or beyond a million is replaced by 96, which keeps the unit
        // conversions away from division by zero.
        dpi_x = dx > 0 && dx < 1000000 ? dx : 96;
        dpi_y = dy > 0 && dy < 1000000 ? dy : 96;
        return;
    }
    // Records before a header are dropped without a warning, and draw_gdi keeps the GDI drawing on
    // meanwhile.
    if (!seen) return;
    // GDI records show only between GetDC and the next EMF+ record, so any record ends that span;
    // GetDC sets the mark again below.
    in_getdc = false;
    // Taken before the record acts, so the cases that draw or clip share one matrix; those that
    // change the transform affect later records.
    Affine m = device();
    switch (rec) {
    case Rec::EndOfFile:
    case Rec::Comment:
    case Rec::MultiFormatStart:
    case Rec::MultiFormatSection:
    case Rec::MultiFormatEnd:
    case Rec::SetAntiAliasMode:
    case Rec::SetTextRenderingHint:
    case Rec::SetTextContrast:
    case Rec::SetInterpolationMode:
    case Rec::SetCompositingQuality:
    case Rec::SerializableObject:
    case Rec::SetTSGraphics:
    case Rec::SetTSClip: break;
    // High quality (2) and half (4) offset pixels by half; the others do not.
    case Rec::SetPixelOffsetMode: half_pixel = (flags & 0xFF) == 2 || (flags & 0xFF) == 4; break;
    case Rec::GetDC: in_getdc = true; break;
    case Rec::Object: on_object(flags, c); break;
    case Rec::Clear: {
        Paint p;
        p.kind = PaintKind::Solid;
        p.colour = argb(c.u32());
        // Clearing is a fill far beyond the frame, so the current clip limits it like any other
        // fill.
        Path all = universe();
        fill(std::move(all), p);
        break;
    }
    case Rec::FillRects:
    case Rec::DrawRects: {
        Look look;
        bool ok = look_of(rec == Rec::FillRects, flags, c, look);
        uint32_t n = c.u32();
        if (!c.fits(n, flags & kCompressed ? 8 : 16)) return fail("a rectangle count exceeds its record");
        // The rectangles are gathered into one path, so a record gives one shape and at most one
        // gradient however many it holds.
        Path all;
        for (uint32_t i = 0; i < n; ++i) {
            double r[4];
            read_rect(c, flags & kCompressed, r);
            Path one = rect_path(r);
            all.verbs.insert(all.verbs.end(), one.verbs.begin(), one.verbs.end());
            all.points.insert(all.points.end(), one.points.begin(), one.points.end());
        }
        // A missing brush or pen is acted on only here, after the count has been checked.
        if (ok) draw(std::move(all), look);
        break;
    }
    case Rec::FillPolygon:
    case Rec::DrawLines:
    case Rec::DrawBeziers: {
        Look look;
        bool ok = look_of(rec == Rec::FillPolygon, flags, c, look);
        std::vector<PointD> pts;
        if (!read_points(c, c.u32(), flags & kCompressed, flags & kRelative, pts)) return fail("a point count exceeds its record");
        if (!ok || pts.empty()) break;
        Path p;
        p.move_to(m.apply(pts[0]));
        if (rec == Rec::DrawBeziers) {
            // One start point and three for each curve: 8 points give two curves and the last
            // point is left out.
            for (size_t i = 1; i + 2 < pts.size(); i += 3) p.cubic_to(m.apply(pts[i]), m.apply(pts[i + 1]), m.apply(pts[i + 2]));
        } else {
            for (size_t i = 1; i < pts.size(); ++i) p.line_to(m.apply(pts[i]));
        }
        // Bit 0x2000 asks for a closed outline in DrawLines; a filled polygon is closed in any
        // case.
        if (rec == Rec::FillPolygon || (rec == Rec::DrawLines && (flags & 0x2000))) p.close();
        draw(std::move(p), look, FillRule::EvenOdd);
        break;
    }
    case Rec::FillClosedCurve:
    case Rec::DrawClosedCurve:
    case Rec::DrawCurve: {
        Look look;
        bool ok = look_of(rec == Rec::FillClosedCurve, flags, c, look);
        double tension = c.f32();
        uint32_t first = 0, segments = 0;
        if (rec == Rec::DrawCurve) first = c.u32(), segments = c.u32();
        std::vector<PointD> pts;
        // DrawCurve points are read without the relative form whatever the flag says.
        bool relative = rec != Rec::DrawCurve && (flags & kRelative);
        if (!read_points(c, c.u32(), flags & kCompressed, relative, pts)) return fail("a point count exceeds its record");
        if (!ok || pts.size() < 2 || !std::isfinite(tension)) break;
        Path p;
        if (rec == Rec::DrawCurve) {
            // At least one segment must start at first. The size was checked to be 2 or more, so
            // the subtraction cannot wrap.
            if (first >= pts.size() - 1) break;
            append_curve(p, pts, tension, false, first, segments, m);
        } else {
            append_curve(p, pts, tension, true, 0, pts.size(), m);
        }
        draw(std::move(p), look, flags & 0x2000 ? FillRule::NonZero : FillRule::EvenOdd);
        break;
    }
    case Rec::FillEllipse:
    case Rec::DrawEllipse:
    case Rec::FillPie:
    case Rec::DrawPie:
    case Rec::DrawArc: {
        Look look;
        bool ok = look_of(rec == Rec::FillEllipse || rec == Rec::FillPie, flags, c, look);
        bool angles = rec != Rec::FillEllipse && rec != Rec::DrawEllipse;
        double start = 0, sweep = 360;
        if (angles) start = c.f32(), sweep = c.f32();
        double r[4];
        read_rect(c, flags & kCompressed, r);
        if (c.bad) return fail("a shape record is truncated");
        if (!ok || !std::isfinite(start + sweep + r[0] + r[1] + r[2] + r[3])) break;
        // Puts the edges in order, so a negative width or height gives the same ellipse.
        BoxD box = normalised(r[0], r[1], r[0] + r[2], r[1] + r[3]);
        Path p;
        if (!angles) {
            append_ellipse(p, box, m);
        } else {
            sweep = std::clamp(sweep, -360.0, 360.0);
            double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
            double a0 = std::fmod(start, 360.0) * std::numbers::pi / 180, a1 = a0 + sweep * std::numbers::pi / 180;
            // The record's angles are true angles, while the arc is drawn by the ellipse's
            // parameter, so both ends are converted.
            double t0 = param_angle(a0, rx, ry), t1 = param_angle(a1, rx, ry);
            // atan2 gives angles within half a turn of 0, so the difference can be off by a full
            // turn. On a circle, start 170 and sweep 40 give 170 and -150, a difference of -320,
            // and one turn more makes it 40.
            double s = t1 - t0;
            // Keep the sweep's direction and turns as the record gives them.
            while (sweep > 0 && s < 0) s += 2 * std::numbers::pi;
            while (sweep < 0 && s > 0) s -= 2 * std::numbers::pi;
            // The two ends of a full turn coincide and their difference is near 0, so the whole
            // turn is set outright.
            if (std::fabs(sweep) >= 360) s = sweep > 0 ? 2 * std::numbers::pi : -2 * std::numbers::pi;
            if (rec == Rec::DrawArc) {
                append_arc(p, box, t0, s, m, false);
            } else {
                // A pie runs from the centre along the arc, and closing it draws the second
                // straight side.
                p.move_to(m.apply({(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
                append_arc(p, box, t0, s, m, true);
                p.close();
            }
        }
        draw(std::move(p), look);
        break;
    }
    case Rec::FillRegion: {
        Paint paint;
        uint32_t brush = c.u32();
        const Object* o = object(flags & 0xFF, ObjectType::Region);
        if (!o || !brush_paint(flags, brush, paint)) break;
        Area a = region_of(flags & 0xFF, o->region);
        // An unbounded area has no outline to fill, so the wide rectangle around the frame stands
        // for it.
        if (a.infinite()) a = Area::of_path(universe(), FillRule::NonZero);
        fill(a.path(), paint);
        break;
    }
    case Rec::FillPath:
    case Rec::DrawPath:
    case Rec::StrokeFillPath: {
        uint32_t id = c.u32();
        const Object* o = object(flags & 0xFF, ObjectType::Path);
        if (!o) break;
        if (rec == Rec::FillPath) {
            Paint paint;
            if (brush_paint(flags, id, paint)) fill(scene_path(o->path, m), paint, FillRule::EvenOdd);
        } else if (rec == Rec::DrawPath) {
            Stroke st;
            if (pen_stroke(id, st)) stroke(scene_path(o->path, m), st);
        }
        break;
    }
    case Rec::DrawImage: draw_image(flags, c, false); break;
    case Rec::DrawImagePoints: draw_image(flags, c, true); break;
    case Rec::DrawString: draw_string(flags, c); break;
    case Rec::DrawDriverString: draw_driver_string(flags, c); break;
    case Rec::SetRenderingOrigin: {
        double x = c.i32();
        double y = c.i32();
        origin = {x, y};
        break;
    }
    case Rec::SetCompositingMode:
        source_copy = (flags & 0xFF) == 1;
        if (source_copy) ++source_copies;
        break;
    case Rec::Save: save(c.u32(), false); break;
    case Rec::Restore: restore(c.u32(), false); break;
    case Rec::BeginContainer:
    case Rec::BeginContainerNoParams: {
        Affine into;
        if (rec == Rec::BeginContainer) {
            double dst[4], src[4];
            read_rect(c, false, dst);
            read_rect(c, false, src);
            uint32_t unit = (flags >> 8) & 0xFF;
            // The source rectangle, in its unit, onto the destination in the current page space.
            double ux = unit_pixels(unit, dpi_x, video), uy = unit_pixels(unit, dpi_y, video);
            // A source of no width or height would divide by zero, so the placement then stays the
            // identity.
            if (src[2] != 0 && src[3] != 0) {
                into.a = dst[2] / (src[2] * ux), into.d = dst[3] / (src[3] * uy);
                into.e = dst[0] - src[0] * ux * into.a, into.f = dst[1] - src[1] * uy * into.d;
            }
        }
        uint32_t index = c.u32();
        if (c.bad) return fail("a container record is truncated");
        // Must come before the assignments below, which overwrite what is being saved.
        save(index, true);
        // base takes in the old world and page transforms, so the container can start with a fresh
        // world and a pixel page.
        Affine placed = device().after(into);
        if (!finite_matrix(placed)) placed = device();
        base = placed;
        world = Affine{};
        page_unit = 2, page_scale = 1;
        // The clip so far moves into outer_clip, where records inside the container cannot widen
        // it. The intersection is the same as before, so clip_index stays valid.
        outer_clip = outer_clip.combined(clip, Combine::Intersect, universe());
        clip = Area::everything();
        break;
    }
    case Rec::EndContainer: restore(c.u32(), true); break;
    // A matrix cut short is read with zeros; when that leaves a zero determinant, set_transform
    // refuses it.
    case Rec::SetWorldTransform: set_transform(read_matrix(c), false, true); break;
    case Rec::ResetWorldTransform: world = Affine{}; break;
    case Rec::MultiplyWorldTransform: set_transform(read_matrix(c), flags & kAppend, false); break;
    case Rec::TranslateWorldTransform: {
        Affine t;
        t.e = c.f32(), t.f = c.f32();
        if (std::isfinite(t.e) && std::isfinite(t.f)) set_transform(t, flags & kAppend, false);
        break;
    }
    case Rec::ScaleWorldTransform: {
        Affine t;
        t.a = c.f32(), t.d = c.f32();
        // A zero scale factor is refused by set_transform, which also warns.
        set_transform(t, flags & kAppend, false);
        break;
    }
    case Rec::RotateWorldTransform: {
        double deg = c.f32();
        if (!std::isfinite(deg)) break;
        double a = deg * std::numbers::pi / 180;
        Affine t;
        // 90 degrees sends (1, 0) to (0, 1), which is clockwise where y grows downwards.
        t.a = std::cos(a), t.b = std::sin(a), t.c = -std::sin(a), t.d = std::cos(a);
        set_transform(t, flags & kAppend, false);
        break;
    }
    case Rec::SetPageTransform: {
        double s = c.f32();
        uint32_t unit = flags & 0xFF;
        if (!std::isfinite(s) || s <= 0 || unit > 6) {
            warn("an EMF+ page transform with an unusable scale or unit is refused");
            break;
        }
        // World units make no sense for the page itself, so unit 0 is taken as pixels.
        page_unit = unit == 0 ? 2 : unit, page_scale = s;
        break;
    }
    case Rec::ResetClip: set_clip(Area::everything()); break;
    case Rec::SetClipRect: {
        double r[4];
        read_rect(c, false, r);
        if (c.bad) return fail("a clip rectangle is truncated");
        if (std::isfinite(r[0] + r[1] + r[2] + r[3])) combine_clip(Area::of_path(rect_path(r), FillRule::NonZero), flags);
        break;
    }
    case Rec::SetClipPath:
    case Rec::SetClipRegion: {
        if (rec == Rec::SetClipPath) {
            const Object* o = object(flags & 0xFF, ObjectType::Path);
            if (o && spend(o->path.points.size())) combine_clip(Area::of_path(scene_path(o->path, m), FillRule::EvenOdd), flags);
        } else {
            const Object* o = object(flags & 0xFF, ObjectType::Region);
            if (o) combine_clip(region_of(flags & 0xFF, o->region), flags);
        }
        break;
    }
    case Rec::OffsetClip: {
        double dx = c.f32(), dy = c.f32();
        if (!std::isfinite(dx) || !std::isfinite(dy) || clip.infinite()) break;
        // The offset is a direction, so the translation of the transform must not be added to it.
        PointD d = m.apply_vector({dx, dy});
        Area moved = clip;
        moved.offset(d.x, d.y);
        set_clip(moved);
        break;
    }
    default:
        if (type < 0x4001 || type > 0x403A) fail("a record of unknown type " + std::to_string(type));
        break;
    }
}

Reader::Reader(Scene& scene, ReaderOptions options) : s_(std::make_unique<State>(scene, std::move(options))) {}
// Defined here, where State is a complete type, as the unique_ptr needs that to delete it.
Reader::~Reader() = default;

// The answer changes from record to record, so it has to be asked again for each GDI record and
// not once for the file.
bool Reader::draw_gdi() const {
    return s_->options.gdi_fallback || !s_->seen || s_->failed || s_->in_getdc || s_->gdi_stands_in;
}
bool Reader::seen_emfplus() const { return s_->seen; }

// Takes a comment as a begin, any number of data pieces and an end. True means that the item
// belonged to EMF+ and was dealt with here; false leaves it to the caller.
bool Reader::on_item(uint16_t code, uint16_t size, const uint8_t* payload) {
    State& s = *s_;
    Cursor c(payload, payload ? size : 0);
    switch (code) {
    case EMF_XITEM_EMFPLUS:
        s.pending_at = c.u32();
        c.u32();
        s.pending_expected = c.u32();
        // A comment still open when another begins is dropped.
        s.pending.clear();
        s.pending_open = true;
        return true;
    case EMF_XITEM_EMFPLUS_DATA:
        // Data with no open comment is taken and ignored.
        if (!s.pending_open || !payload) return true;
        // Never more than the begin announced (which the comment's own size bounds).
        s.pending.insert(s.pending.end(), payload,
                         payload + std::min<size_t>(size, s.pending_expected - std::min<size_t>(s.pending_expected, s.pending.size())));
        return true;
    case EMF_XITEM_END:
        // An end names the kind of item it closes, and one for another kind is left to the caller.
        if (c.u32() != EMF_XITEM_EMFPLUS || !s.pending_open) return false;
        s.pending_open = false;
        on_records(s.pending.data(), s.pending.size(), s.pending_at);
        // Released only after on_records returns, since the record cursors point into it.
        s.pending = {};
        return true;
    default: return false;
    }
}

void Reader::on_records(const uint8_t* data, size_t size, int64_t offset) {
    State& s = *s_;
    if (!data) return;
    Cursor c(data, size);
    if (s.options.gdi_fallback || s.failed) return;
    s.offset = offset;
    // The GDI picture stands in until the next EMF+ comment begins.
    s.gdi_stands_in = false;
    // 1000 bytes of records add 16000 units, and what earlier comments left unspent is kept. The
    // minimum keeps the product from wrapping.
    s.budget += std::min<uint64_t>(uint64_t(size), UINT64_MAX / kBudgetPerByte / 2) * kBudgetPerByte;
    // Fewer than 12 bytes at the end cannot hold a record header and are ignored.
    while (c.left() >= kRecordHeader) {
        uint16_t type = c.u16();
        uint16_t flags = c.u16();
        uint32_t rec_size = c.u32();
        uint32_t data_size = c.u32();
        // The lower limit is tested first, because the subtractions after it would wrap for a size
        // below 12.
        if (rec_size < kRecordHeader || rec_size - kRecordHeader > c.left() || data_size > rec_size - kRecordHeader) {
            s.fail("a record's size runs past its comment");
            return;
        }
        // The body ends at the data size, so a record that reads too far gets zeros and not its
        // neighbour's bytes. The cursor moves on by the full record size, which may include
        // padding.
        Cursor body(c.data + c.at, data_size);
        c.at += rec_size - kRecordHeader;
        s.record(type, flags, body);
        if (s.failed) return;
    }
}

// Meant for one call at the end, since each call adds the notes again. They cover the whole stream
// and so carry -1 in place of an offset.
void Reader::finish() {
    State& s = *s_;
    auto note = [&](uint64_t n, const std::string& what) {
        if (n) s.scene.warnings.push_back({std::to_string(n) + " " + what, -1});
    };
    note(s.focus_scales, "EMF+ path gradients with focus scales drawn without them");
    note(s.hatches, "EMF+ hatch brush uses of a pattern the renderer lacks drawn in its mean colour");
    note(s.custom_caps, "EMF+ pens with custom line caps drawn with a built-in cap");
    note(s.source_copies, "EMF+ source-copy compositing modes drawn as blending over");
    note(s.wmf, "embedded WMF pictures in EMF+ records drawn from the GDI records that follow them");
    note(s.unknown, "EMF+ drawing records name an object that is not there, or glyphs by index; they are left out or guessed");
}

}  // namespace emfrender::emfplus
