#include "render/cairo/painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "render/image/gradient.h"
#include "render/image/image.h"
#include "render/png/rop.h"
#include "render/scene/blend.h"
#include "render/scene/geometry.h"
#include "render/text/text.h"

namespace emfrender {

namespace {

constexpr int kHatchSize = 8;

cairo_fill_rule_t cairo_rule(FillRule r) {
    return r == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void set_colour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

void add_path(cairo_t* cr, const Path& p) {
    cairo_new_path(cr);
    size_t k = 0;
    for (Verb v : p.verbs) {
        switch (v) {
        case Verb::Move:
            if (k >= p.points.size()) return;
            cairo_move_to(cr, p.points[k].x, p.points[k].y);
            ++k;
            break;
        case Verb::Line:
            if (k >= p.points.size()) return;
            cairo_line_to(cr, p.points[k].x, p.points[k].y);
            ++k;
            break;
        case Verb::Cubic:
            if (k + 3 > p.points.size()) return;
            cairo_curve_to(cr, p.points[k].x, p.points[k].y, p.points[k + 1].x, p.points[k + 1].y, p.points[k + 2].x,
                           p.points[k + 2].y);
            k += 3;
            break;
        case Verb::Close: cairo_close_path(cr); break;
        }
    }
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
        : s_(s), cr_(cr), aa_(t.antialias), sx_(t.sx), sy_(t.sy), pixel_(t.pixel) {
        // Output pixels per device unit.
        double px = std::min(sx_, sy_) / pixel_;
        tile_unit_ = s.tiles_in_pixels && px > 0 && px < 1 ? 1 / px : 1;
    }

    // False, with the reason in `error`, when a library call failed.
    bool run(std::string& error) {
        cairo_set_antialias(cr_, aa_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_scale(cr_, sx_, sy_);
        cairo_translate(cr_, -s_.frame_x, -s_.frame_y);
        int32_t current = -1;
        bool saved = false;
        for (const Op& op : s_.ops) {
            int32_t clip = op.clip >= 0 && size_t(op.clip) < s_.clips.size() ? op.clip : -1;
            if (clip != current) {
                if (saved) cairo_restore(cr_);
                saved = false;
                current = clip;
                if (clip >= 0) {
                    cairo_save(cr_);
                    saved = true;
                    apply_clip(clip, 0);
                }
            }
            cairo_set_operator(cr_, cairo_operator_of(op.blend));
            switch (op.kind) {
            case OpKind::Shape:
                if (op.index < s_.shapes.size()) shape_with_rop2(s_.shapes[op.index], op.rop2);
                break;
            case OpKind::Text:
                if (op.index < s_.texts.size() && s_.fonts &&
                    !text::draw_cairo(cr_, s_.texts[op.index], *s_.fonts, aa_, error)) {
                    if (saved) cairo_restore(cr_);
                    return false;
                }
                break;
            case OpKind::Image:
                if (op.index >= s_.placed.size()) break;
                // A raster operation the blend only approximates is combined bit by bit.
                if (s_.placed[op.index].rop2 != kRop2Copy && png::combines_exactly(cr_))
                    png::paint_with_rop2(cr_, s_.placed[op.index].rop2,
                                         [&](Rop2Colour) { image::draw_cairo(cr_, s_.placed[op.index], s_); });
                else
                    image::draw_cairo(cr_, s_.placed[op.index], s_);
                break;
            }
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        }
        if (saved) cairo_restore(cr_);
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
            error = cairo_failure(cairo_status(cr_));
            return false;
        }
        return true;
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
        for (bool outline : {false, true})
            png::paint_with_rop2(cr_, rop2, [&](Rop2Colour c) {
                if (rop2_part(sh, outline, c, part)) shape(part);
            });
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
            cairo_stroke(cr_);
            cairo_restore(cr_);
            return;
        }
        // A pen covers whole output pixels, as GDI draws it on the device it plays to.
        double k = std::min(sx_, sy_);
        cairo_set_line_width(cr_, std::max(1.0, std::round(thinnest / pixel_)) * pixel_ / k);
        set_dashes(st, 1, outline_length(sh.path));
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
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

}  // namespace emfrender
