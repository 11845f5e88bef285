/*
 * Turns a Gradient into cairo drawing, as a pattern or as pixels. gradient_pattern builds a
 * two-stop linear pattern, or a mesh with one triangle for every three corners. rasterise_gradient
 * paints that pattern through a context that maps a device box onto a pixel surface, then converts
 * cairo's premultiplied pixels to the straight alpha an Image holds.
 */
#include "render/image/gradient_cairo.h"

#include <algorithm>
#include <cmath>

namespace emfrender::image {

namespace {

void stop(cairo_pattern_t* p, double at, Rgba c) {
    cairo_pattern_add_color_stop_rgba(p, at, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace

cairo_pattern_t* gradient_pattern(const Gradient& g) {
    if (g.kind == Gradient::Kind::Linear) {
        cairo_pattern_t* p = cairo_pattern_create_linear(g.from.at.x, g.from.at.y, g.to.at.x, g.to.at.y);
        stop(p, 0, g.from.colour);
        stop(p, 1, g.to.colour);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        return p;
    }
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    // One or two corners left over are ignored: 7 corners give two triangles.
    for (size_t i = 0; i + 3 <= g.corners.size(); i += 3) {
        cairo_mesh_pattern_begin_patch(p);
        cairo_mesh_pattern_move_to(p, g.corners[i].at.x, g.corners[i].at.y);
        cairo_mesh_pattern_line_to(p, g.corners[i + 1].at.x, g.corners[i + 1].at.y);
        cairo_mesh_pattern_line_to(p, g.corners[i + 2].at.x, g.corners[i + 2].at.y);
        for (unsigned k = 0; k < 3; ++k) {
            const Rgba c = g.corners[i + k].colour;
            cairo_mesh_pattern_set_corner_color_rgba(p, k, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
        }
        // Closes the triangle with a straight side back to its first corner.
        cairo_mesh_pattern_end_patch(p);
    }
    return p;
}

bool rasterise_gradient(const Gradient& g, double x, double y, double bw, double bh, int w, int h, Image& out) {
    // The form !(bw > 0) refuses NaN as well as zero and negative sizes, before the divisions
    // below.
    if (w <= 0 || h <= 0 || !(bw > 0) || !(bh > 0)) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_t* cr = cairo_create(s);
        // Maps x to pixel 0 and x + bw to pixel w: with bw 50 and w 100, x + 25 lands on pixel 50.
        cairo_scale(cr, w / bw, h / bh);
        cairo_translate(cr, -x, -y);
        cairo_pattern_t* p = gradient_pattern(g);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        // Read before the context is destroyed; a pattern in error passes its status on through
        // cairo_set_source.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
    }
    if (ok) {
        cairo_surface_flush(s);
        const uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        out = Image{};
        out.width = w, out.height = h;
        out.rgba.resize(4 * size_t(w) * size_t(h));
        out.opaque = false;
        for (int yy = 0; yy < h; ++yy) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(yy) * size_t(stride));
            uint8_t* o = out.rgba.data() + 4 * size_t(yy) * size_t(w);
            for (int xx = 0; xx < w; ++xx, o += 4) {
                const uint32_t v = row[xx], a = v >> 24;
                // Undoes the premultiplication with rounding: 64 at alpha 128 gives (64 * 255 +
                // 64) / 128 = 128. Alpha 0 gives 0 instead of a division by zero.
                auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
                o[0] = un((v >> 16) & 255), o[1] = un((v >> 8) & 255), o[2] = un(v & 255), o[3] = uint8_t(a);
            }
        }
    }
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace emfrender::image
