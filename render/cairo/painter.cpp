#include "render/cairo/painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "render/image/gradient_cairo.h"
#include "render/image/image.h"
#include "render/png/rop.h"
#include "render/scene/blend.h"
#include "render/scene/geometry.h"
#include "render/text/text.h"

namespace emfrender {

namespace {

constexpr int kHatchSize = 8;
// Strokes of paths of very many figures or segments: the rows of a band, the segments of a
// batch, and the depth to which outlines pile up on average beyond which batches are used.
constexpr int kBandRows = 32;
constexpr size_t kSegmentsPerBatch = 48;
constexpr double kHeavyOverlap = 16;

cairo_fill_rule_t cairo_rule(FillRule r) {
    return r == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void set_colour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// Appends figures [first, first + count) of a path to the current path; `verb` and `point`
// are where figure `first` starts and move on to where the next one starts.
void add_figures(cairo_t* cr, const Path& p, size_t& verb, size_t& point, size_t count) {
    const size_t start = verb;
    size_t done = 0;
    for (; verb < p.verbs.size(); ++verb) {
        Verb v = p.verbs[verb];
        if (v == Verb::Move && verb != start && ++done == count) return;
        switch (v) {
        case Verb::Move:
            if (point >= p.points.size()) return;
            cairo_move_to(cr, p.points[point].x, p.points[point].y);
            ++point;
            break;
        case Verb::Line:
            if (point >= p.points.size()) return;
            cairo_line_to(cr, p.points[point].x, p.points[point].y);
            ++point;
            break;
        case Verb::Cubic:
            if (point + 3 > p.points.size()) return;
            cairo_curve_to(cr, p.points[point].x, p.points[point].y, p.points[point + 1].x, p.points[point + 1].y,
                           p.points[point + 2].x, p.points[point + 2].y);
            point += 3;
            break;
        case Verb::Close: cairo_close_path(cr); break;
        }
    }
}

void add_path(cairo_t* cr, const Path& p) {
    cairo_new_path(cr);
    size_t verb = 0, point = 0;
    add_figures(cr, p, verb, point, std::numeric_limits<size_t>::max());
}

size_t figure_count(const Path& p) { return size_t(std::count(p.verbs.begin(), p.verbs.end(), Verb::Move)); }

// The rows in output units that the figure starting at `verb` and `point` spans under `m`
// (control points included); moves both on to the next figure. False when it has no point.
bool figure_rows(const Path& p, const cairo_matrix_t& m, size_t& verb, size_t& point, double& top, double& bottom) {
    bool any = false;
    for (bool first = true; verb < p.verbs.size(); ++verb, first = false) {
        Verb v = p.verbs[verb];
        if (v == Verb::Move && !first) break;
        size_t n = v == Verb::Cubic ? 3 : v == Verb::Close ? 0 : 1;
        for (size_t k = 0; k < n && point < p.points.size(); ++k, ++point) {
            double x = p.points[point].x, y = p.points[point].y;
            cairo_matrix_transform_point(&m, &x, &y);
            if (!std::isfinite(y)) continue;
            if (!any) top = bottom = y, any = true;
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return any;
}

// The 8 by 8 tile of a hatch: lines in the hatch colour over the background (or nothing).
cairo_surface_t* hatch_tile(const Paint& p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kHatchSize, kHatchSize);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    auto premul = [](Rgba c) {
        uint32_t a = c.a;
        return a << 24 | (c.r * a / 255) << 16 | (c.g * a / 255) << 8 | (c.b * a / 255);
    };
    uint32_t bg = premul(p.background), fg = premul(p.colour);
    HatchLines lines = hatch_lines(p.hatch);
    for (int y = 0; y < kHatchSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < kHatchSize; ++x) {
            bool on = (lines.horizontal && y == 3) || (lines.vertical && x == 3) || (lines.forward && x == y) ||
                      (lines.backward && x + y == kHatchSize - 1);
            row[x] = on ? fg : bg;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

class Painter {
public:
    Painter(const Scene& s, cairo_t* cr, const PaintTarget& t)
        : s_(s), cr_(cr), aa_(t.antialias), sx_(t.sx), sy_(t.sy), pixel_(t.pixel), raster_(t.raster),
          many_figures_(t.many_figures), warnings_(t.warnings) {
        // Output pixels per device unit.
        double px = std::min(sx_, sy_) / pixel_;
        tile_unit_ = s.tiles_in_pixels && px > 0 && px < 1 ? 1 / px : 1;
    }

    // Sets the context up for the scene's device units.
    void start() {
        cairo_set_antialias(cr_, aa_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_scale(cr_, sx_, sy_);
        cairo_translate(cr_, -s_.frame_x, -s_.frame_y);
    }

    // Draws operations [from, to), skipping hidden ones. False, with the reason in `error`,
    // when a library call failed.
    bool draw(size_t from, size_t to, std::string& error) {
        for (size_t i = from; i < to; ++i) {
            const Op& op = s_.ops[i];
            if (op.hidden) continue;
            int32_t clip = op.clip >= 0 && size_t(op.clip) < s_.clips.size() ? op.clip : -1;
            if (clip != current_) {
                if (saved_) cairo_restore(cr_);
                saved_ = false;
                current_ = clip;
                if (clip >= 0) {
                    cairo_save(cr_);
                    saved_ = true;
                    apply_clip(clip, 0);
                }
            }
            cairo_set_operator(cr_, cairo_operator_of(op.blend));
            switch (op.kind) {
            case OpKind::Shape:
                if (op.index >= s_.shapes.first() && op.index < s_.shapes.size())
                    shape_with_rop2(s_.shapes[op.index], op.rop2);
                break;
            case OpKind::Text:
                if (op.index >= s_.texts.first() && op.index < s_.texts.size() && s_.fonts &&
                    !text::draw_cairo(cr_, s_.texts[op.index], *s_.fonts, aa_, error)) {
                    if (saved_) cairo_restore(cr_);
                    saved_ = false;
                    return false;
                }
                break;
            case OpKind::Image: {
                if (op.index < s_.placed.first() || op.index >= s_.placed.size()) break;
                const ImageOp& placed = s_.placed[op.index];
                // A raster operation the blend only approximates is combined bit by bit.
                if (placed.rop2 != kRop2Copy && png::combines_exactly(cr_))
                    png::paint_with_rop2(cr_, placed.rop2, [&](Rop2Colour) { image::draw_cairo(cr_, placed, s_); });
                else
                    image::draw_cairo(cr_, placed, s_);
                break;
            }
            }
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        }
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
            if (saved_) cairo_restore(cr_);
            saved_ = false;
            error = cairo_failure(cairo_status(cr_));
            return false;
        }
        return true;
    }

    // Ends the last clip. False, with the reason, when the context has failed.
    bool end(std::string& error) {
        if (saved_) cairo_restore(cr_);
        saved_ = false;
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
            error = cairo_failure(cairo_status(cr_));
            return false;
        }
        return true;
    }

    bool run(std::string& error) {
        start();
        if (!draw(s_.ops.first(), s_.ops.size(), error)) return false;
        return end(error);
    }

private:
    void apply_clip(int32_t c, int depth) {
        const ClipPath& cp = s_.clips[size_t(c)];
        if (cp.parent >= 0 && cp.parent < c && depth < 64) apply_clip(cp.parent, depth + 1);
        add_path(cr_, cp.path);
        cairo_set_fill_rule(cr_, cairo_rule(cp.rule));
        cairo_clip(cr_);
    }

    // Sets the source for a fill; false when there is nothing to paint with.
    bool source(const Paint& p) {
        if (p.kind == PaintKind::Solid) {
            set_colour(cr_, p.colour);
            return true;
        }
        if (p.kind == PaintKind::Gradient) {
            if (p.gradient < 0 || size_t(p.gradient) >= s_.gradients.size()) return false;
            cairo_pattern_t* g = image::gradient_pattern(s_.gradients[size_t(p.gradient)]);
            cairo_set_source(cr_, g);
            cairo_pattern_destroy(g);
            return true;
        }
        cairo_surface_t* tile = nullptr;
        double scale = tile_unit_;
        if (p.kind == PaintKind::Hatch) {
            tile = hatch_tile(p);
        } else if (p.kind == PaintKind::Pattern && p.image >= 0 && size_t(p.image) < s_.images.size()) {
            tile = image::surface_of(s_.images[size_t(p.image)]);
        }
        if (!tile) return false;
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m{p.tile_to_device.a * scale, p.tile_to_device.b * scale, p.tile_to_device.c * scale,
                         p.tile_to_device.d * scale, p.tile_to_device.e,         p.tile_to_device.f};
        if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(pat, &m);
        cairo_set_source(cr_, pat);
        cairo_pattern_destroy(pat);
        return true;
    }

    void shape_with_rop2(const ShapeOp& sh, uint8_t rop2) {
        if (rop2 == kRop2Copy) return shape(sh);
        ShapeOp part;
        for (bool outline : {false, true}) {
            if ((outline ? sh.stroke.paint : sh.fill).kind == PaintKind::None) continue;
            png::PixelBox box;
            const bool bounded = ink_bounds(sh, outline, box);
            png::paint_with_rop2(
                cr_, rop2,
                [&](Rop2Colour c) {
                    if (rop2_part(sh, outline, c, part)) shape(part);
                },
                bounded ? &box : nullptr);
        }
    }

    // Device pixels that shape() can paint for the area or the outline of `sh`: its points
    // (control points included) under the current matrix, and a pixel of smoothing; for the
    // outline, widened by its reach (half the widest pen shape() strokes with, as far again
    // for mitred corners up to the limit and square caps). False when it has no point.
    bool ink_bounds(const ShapeOp& sh, bool outline, png::PixelBox& box) const {
        bool any = false;
        for (PointD p : sh.path.points) {
            double x = p.x, y = p.y;
            cairo_user_to_device(cr_, &x, &y);
            if (!any) box = {x, y, x, y}, any = true;
            box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
        }
        if (!any) return false;
        double reach = pixel_;
        if (outline) {
            const Stroke& st = sh.stroke;
            const double lo = std::min(sx_, sy_), hi = std::max(sx_, sy_);
            double pen = 2 * pixel_;
            if (st.width > 0 && st.width * lo >= pixel_)
                pen = (raster_ ? std::max(1.0, std::round(st.width * lo / pixel_)) * pixel_ / lo : st.width) * hi;
            reach = pen / 2 * std::max(st.miter_limit, 1.5) + 2 * pixel_;
        }
        box.x0 -= reach, box.y0 -= reach, box.x1 += reach, box.y1 += reach;
        return true;
    }

    void shape(const ShapeOp& sh) {
        bool fill = sh.fill.kind != PaintKind::None;
        bool stroke = sh.stroke.paint.kind != PaintKind::None;
        if (!fill && !stroke) return;
        add_path(cr_, sh.path);
        if (fill && source(sh.fill)) {
            cairo_set_fill_rule(cr_, cairo_rule(sh.rule));
            if (stroke) cairo_fill_preserve(cr_);
            else cairo_fill(cr_);
        }
        if (!stroke) return;
        cairo_matrix_t path_matrix;
        cairo_get_matrix(cr_, &path_matrix);
        const Stroke& st = sh.stroke;
        set_colour(cr_, st.paint.colour);
        cairo_set_line_cap(cr_, st.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                : st.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, st.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : st.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                              : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr_, st.miter_limit);
        double thinnest = st.width * std::min(sx_, sy_);
        if (st.width <= 0 || thinnest < pixel_) {
            // A hairline, and any pen thinner than an output pixel, is one output pixel wide,
            // centred on its coordinates as the other lines are; that of a box shape lies
            // inside the box: the box's own area clips a line of twice the width, so that a
            // box thinner than two pixels is covered and not widened.
            double dash_scale = st.dashes_in_pixels ? pixel_ : std::min(sx_, sy_);
            cairo_save(cr_);
            double width = pixel_;
            if (sh.outline_inside) {
                cairo_set_fill_rule(cr_, cairo_rule(sh.rule));
                cairo_clip_preserve(cr_);
                width = 2 * pixel_;
            }
            cairo_identity_matrix(cr_);
            cairo_set_line_width(cr_, width);
            set_dashes(st, dash_scale, outline_length(sh.path) * std::max(sx_, sy_));
            stroke_figures(sh.path, path_matrix, width);
            cairo_restore(cr_);
            return;
        }
        // On a raster a pen covers whole output pixels, as GDI draws it on its device.
        double width = st.width;
        if (raster_) width = std::max(1.0, std::round(thinnest / pixel_)) * pixel_ / std::min(sx_, sy_);
        cairo_set_line_width(cr_, width);
        set_dashes(st, 1, outline_length(sh.path));
        stroke_figures(sh.path, path_matrix, width * std::min(sx_, sy_));
        cairo_set_dash(cr_, nullptr, 0, 0);
    }

    // Strokes the current path, which is `path` added under `path_matrix`, with `pen` the
    // line width in output units. Cairo holds the outline of the whole path at once, and on
    // a raster its time grows with the square of the outlines that overlap (on a PDF page
    // its memory does): a path of very many figures is stroked in parts.
    void stroke_figures(const Path& path, const cairo_matrix_t& path_matrix, double pen) {
        // Figures and their segments (lines, curves and closes).
        size_t figures = figure_count(path), parts = path.verbs.size() - figures;
        if (parts <= many_figures_) {
            cairo_stroke(cr_);
            return;
        }
        cairo_matrix_t stroke_matrix;
        cairo_get_matrix(cr_, &stroke_matrix);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_identity_matrix(cr_);
        cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
        cairo_set_matrix(cr_, &stroke_matrix);
        double area = (x1 - x0) * (y1 - y0) / (pixel_ * pixel_), pen_px = pen / pixel_;
        double depth = area > 0 ? double(parts) * (pen_px + 1) * (pen_px + 1) / area : 0;
        cairo_surface_t* target = cairo_get_target(cr_);
        if (depth > kHeavyOverlap) {
            stroke_in_batches(path, path_matrix, stroke_matrix, parts);
        } else if (figures > many_figures_ && raster_ && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
            stroke_in_bands(path, path_matrix, stroke_matrix, pen, cairo_image_surface_get_width(target),
                            cairo_image_surface_get_height(target));
        } else {
            cairo_stroke(cr_);
        }
    }

    // Exact: the picture in bands of rows, each band clipped to whole pixels and stroked
    // with the figures that can reach it, so that cairo holds one band's outlines at a time.
    void stroke_in_bands(const Path& path, const cairo_matrix_t& path_matrix, const cairo_matrix_t& stroke_matrix,
                         double pen, int width, int height) {
        // How far an outline reaches beyond its figure: half the pen, as far again for
        // mitred corners up to the limit and square caps, and a pixel of smoothing.
        double reach = pen / 2 * std::max(cairo_get_miter_limit(cr_), 1.5) + 2;
        const int bands = (height + kBandRows - 1) / kBandRows;
        std::vector<std::vector<std::pair<size_t, size_t>>> in_band(static_cast<size_t>(bands));
        size_t verb = 0, point = 0;
        while (verb < path.verbs.size()) {
            size_t v0 = verb, p0 = point;
            double top = 0, bottom = 0;
            bool any = figure_rows(path, path_matrix, verb, point, top, bottom);
            if (verb == v0) break;
            if (!any) continue;
            double lo = std::max(0.0, std::floor((top - reach) / kBandRows));
            double hi = std::min(double(bands - 1), std::floor((bottom + reach) / kBandRows));
            for (double b = lo; b <= hi; ++b) in_band[size_t(b)].push_back({v0, p0});
        }
        for (int b = 0; b < bands; ++b) {
            if (in_band[size_t(b)].empty()) continue;
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_new_path(cr_);
            cairo_rectangle(cr_, 0, b * kBandRows, width, kBandRows);
            cairo_clip(cr_);
            cairo_set_matrix(cr_, &path_matrix);
            for (auto [v, p] : in_band[size_t(b)]) add_figures(cr_, path, v, p, 1);
            cairo_set_matrix(cr_, &stroke_matrix);
            cairo_stroke(cr_);
            cairo_restore(cr_);
            in_band[size_t(b)] = {};
        }
        cairo_new_path(cr_);
    }

    // Approximate: outlines that pile up many deep (a wide pen over very many small
    // figures or segments) are stroked a few segments at a time, into a group painted once
    // when the colour is not opaque or the operator not the plain one. A figure is cut
    // between two batches only at a vertex where the joins are round and the line is not
    // dashed, with a dot of the pen there in place of the join (the outline stays the same
    // area). Without smoothing the pixels come out as one stroke makes them (up to how a
    // round join and a dot are flattened); with it, edge pixels where the outlines of two
    // batches overlap come out a little darker (their coverages add up), and a warning says so.
    void stroke_in_batches(const Path& path, const cairo_matrix_t& path_matrix, const cairo_matrix_t& stroke_matrix,
                           size_t parts) {
        if (aa_ && raster_ && warnings_ != nullptr && !warned_) {
            warned_ = true;
            warnings_->push_back({"an outline of " + std::to_string(parts) +
                                      " segments under a wide pen is drawn a few segments at a time to bound the "
                                      "time: where the parts overlap, their smoothed edges may come out a little "
                                      "darker",
                                  -1});
        }
        double alpha = alpha_of_source();
        const bool group = cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER || alpha < 1;
        if (group) {
            double r = 0, g = 0, b = 0, a = 0;
            cairo_pattern_get_rgba(cairo_get_source(cr_), &r, &g, &b, &a);
            cairo_push_group(cr_);
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
            cairo_set_source_rgb(cr_, r, g, b);
        }
        const bool may_cut = cairo_get_line_join(cr_) == CAIRO_LINE_JOIN_ROUND && cairo_get_dash_count(cr_) == 0;
        std::vector<PointD> dots;
        size_t in_batch = 0;
        auto flush = [&] {
            cairo_set_matrix(cr_, &stroke_matrix);
            cairo_stroke(cr_);
            if (!dots.empty()) {
                cairo_line_cap_t cap = cairo_get_line_cap(cr_);
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                cairo_set_matrix(cr_, &path_matrix);
                for (PointD d : dots) cairo_move_to(cr_, d.x, d.y), cairo_line_to(cr_, d.x, d.y);
                cairo_set_matrix(cr_, &stroke_matrix);
                cairo_stroke(cr_);
                cairo_set_line_cap(cr_, cap);
                dots.clear();
            }
            cairo_set_matrix(cr_, &path_matrix);
            in_batch = 0;
        };
        // Starts a new batch at the vertex the current figure has reached.
        auto cut = [&](PointD at) {
            flush();
            cairo_move_to(cr_, at.x, at.y);
            dots.push_back(at);
        };
        cairo_new_path(cr_);
        cairo_set_matrix(cr_, &path_matrix);
        PointD start, current;
        bool was_cut = false, open = false;
        const std::vector<PointD>& pts = path.points;
        size_t k = 0;
        for (Verb v : path.verbs) {
            if (v == Verb::Move) {
                if (k >= pts.size()) break;
                if (in_batch >= kSegmentsPerBatch) flush();
                start = current = pts[k++];
                cairo_move_to(cr_, start.x, start.y);
                was_cut = false, open = true;
                continue;
            }
            if (!open) break;
            if (in_batch >= kSegmentsPerBatch && may_cut) {
                cut(current);
                was_cut = true;
            }
            ++in_batch;
            if (v == Verb::Line) {
                if (k >= pts.size()) break;
                current = pts[k++];
                cairo_line_to(cr_, current.x, current.y);
            } else if (v == Verb::Cubic) {
                if (k + 3 > pts.size()) break;
                cairo_curve_to(cr_, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y, pts[k + 2].x, pts[k + 2].y);
                current = pts[k + 2];
                k += 3;
            } else if (was_cut) {
                // The figure's closing segment, and its join at the start, which a cut
                // batch cannot close onto.
                cairo_line_to(cr_, start.x, start.y);
                dots.push_back(start);
                current = start;
            } else {
                cairo_close_path(cr_);
                current = start;
            }
        }
        flush();
        if (group) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        }
        cairo_new_path(cr_);
    }

    double alpha_of_source() {
        double r = 0, g = 0, b = 0, a = 1;
        if (cairo_pattern_get_rgba(cairo_get_source(cr_), &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) return 1;
        return a;
    }

    // Dashes scaled by `scale` along an outline `length` long in the same units.
    void set_dashes(const Stroke& st, double scale, double length) {
        if (st.dashes.empty() || !dashes_drawable(st.dashes, length / scale)) {
            cairo_set_dash(cr_, nullptr, 0, 0);
            return;
        }
        double d[8];
        int n = int(std::min<size_t>(st.dashes.size(), 8));
        for (int i = 0; i < n; ++i) d[i] = std::max(st.dashes[size_t(i)] * scale, 1e-3);
        cairo_set_dash(cr_, d, n, 0);
    }

    const Scene& s_;
    cairo_t* cr_;
    bool aa_;
    double sx_, sy_, pixel_, tile_unit_ = 1;
    bool raster_;
    size_t many_figures_;
    std::vector<Warning>* warnings_;
    bool warned_ = false;
    // The clip of the operations drawn last (-1: none), and whether it is set on a saved state.
    int32_t current_ = -1;
    bool saved_ = false;
};

}  // namespace

std::string cairo_failure(int status) {
    return std::string("drawing failed: ") + cairo_status_to_string(cairo_status_t(status));
}

bool paint_scene(cairo_t* cr, const Scene& scene, const PaintTarget& target, std::string& error) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = cairo_failure(cairo_status(cr));
        return false;
    }
    return Painter(scene, cr, target).run(error);
}

struct ScenePainter::Impl {
    Painter painter;
    bool failed = false;
};

ScenePainter::ScenePainter(cairo_t* cr, const Scene& scene, const PaintTarget& target)
    : impl_(std::make_unique<Impl>(Impl{Painter(scene, cr, target)})) {
    impl_->failed = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
    if (!impl_->failed) impl_->painter.start();
}

ScenePainter::~ScenePainter() = default;

bool ScenePainter::draw(size_t from, size_t to, std::string& error) {
    if (impl_->failed) return false;
    impl_->failed = !impl_->painter.draw(from, to, error);
    return !impl_->failed;
}

bool ScenePainter::end(std::string& error) {
    if (impl_->failed) return false;
    impl_->failed = !impl_->painter.end(error);
    return !impl_->failed;
}

}  // namespace emfrender
