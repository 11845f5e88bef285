#include <cairo.h>

#include <cmath>
#include <cstring>

#include "render/scene/blend.h"
#include "render/image/image.h"
#include "render/image/placement.h"
#include "render/scene/scene.h"

namespace emfrender::image {

cairo_surface_t* surface_of(const Image& image) {
    if (!has_pixels(image)) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.rgba.data() + 4 * size_t(y) * size_t(image.width);
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < image.width; ++x, in += 4) {
            uint32_t a = in[3];
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = a << 24 | pre(in[0]) << 16 | pre(in[1]) << 8 | pre(in[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

namespace {

// An unturned placement with its box moved to whole output pixels, as GDI puts a bitmap on
// whole device pixels: its edges come out sharp and its blocks even. Left as it is when the
// context turns, or when the box would shrink to nothing.
ImageOp on_whole_pixels(cairo_t* cr, const ImageOp& op) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (op.u_y != 0 || op.v_x != 0 || ctm.xy != 0 || ctm.yx != 0) return op;
    double x0 = op.origin_x, y0 = op.origin_y, x1 = op.origin_x + op.u_x, y1 = op.origin_y + op.v_y;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    if (x0 == x1 || y0 == y1 || !std::isfinite(x0 + y0 + x1 + y1)) return op;
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    ImageOp out = op;
    out.origin_x = x0, out.origin_y = y0, out.u_x = x1 - x0, out.v_y = y1 - y0;
    return out;
}

// Draws with the context's operator, or with the blend's when `blend` is given.
void paint_image(cairo_t* cr, const ImageOp& placed, const Scene& scene, const Blend* blend) {
    const Image* img = image_of(placed, scene);
    if (!cr || !img) return;
    const ImageOp op = on_whole_pixels(cr, placed);
    double m[6];
    if (!pixel_to_device(op, m)) return;
    cairo_surface_t* s = surface_of(*img);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_matrix_t mx;
        cairo_matrix_init(&mx, m[0], m[1], m[2], m[3], m[4], m[5]);
        cairo_transform(cr, &mx);
        cairo_rectangle(cr, op.src_x, op.src_y, op.src_w, op.src_h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_t* p = cairo_get_source(cr);
        cairo_pattern_set_filter(p, op.nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        if (blend) cairo_set_operator(cr, cairo_operator_of(*blend));
        if (op.opacity < 1) cairo_paint_with_alpha(cr, std::max(0.0, op.opacity));
        else cairo_paint(cr);
        cairo_restore(cr);
    } else {
        // The bitmap's surface could not be had (no memory, or a side beyond cairo's): the
        // context takes its status, and the writer reports the picture as failed.
        cairo_set_source_surface(cr, s, 0, 0);
    }
    cairo_surface_destroy(s);
}

}  // namespace

void draw_cairo(cairo_t* cr, const ImageOp& op, const Scene& scene) { paint_image(cr, op, scene, nullptr); }

void draw_cairo(cairo_t* cr, const ImageOp& op, const Scene& scene, Blend blend) {
    paint_image(cr, op, scene, &blend);
}

}  // namespace emfrender::image
