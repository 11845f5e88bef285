#include "render/png/rop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/scene/blend.h"
#include "render/scene/rop.h"

namespace emfrender::png {

namespace {

// Whether eight pixels of a layer are all 0 (nothing drawn there).
inline bool untouched8(const uint32_t* p) {
    uint64_t v[4];
    std::memcpy(v, p, sizeof v);
    return (v[0] | v[1] | v[2] | v[3]) == 0;
}

// Combines the premultiplied ARGB32 pixels of `layer` into `target`, both image surfaces.
void combine(cairo_surface_t* target, cairo_surface_t* layer, uint8_t rop2) {
    double tx = 0, ty = 0, lx = 0, ly = 0;
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_offset(layer, &lx, &ly);
    // A device pixel (x, y) is at (x + offset) in a surface's own pixels.
    const int dx = int(std::lround(tx - lx)), dy = int(std::lround(ty - ly));
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    const int lw = cairo_image_surface_get_width(layer), lh = cairo_image_surface_get_height(layer);
    const int ts = cairo_image_surface_get_stride(target), ls = cairo_image_surface_get_stride(layer);
    cairo_surface_flush(target);
    cairo_surface_flush(layer);
    uint8_t* tdata = cairo_image_surface_get_data(target);
    const uint8_t* ldata = cairo_image_surface_get_data(layer);
    if (!tdata || !ldata) return;
    auto unpremul = [](uint32_t c, uint32_t a) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    auto premul = [](uint32_t c, uint32_t a) { return (c * a + 127) / 255; };
    // The layer's pixels that lie on the target.
    const int x0 = std::max(0, -dx), x1 = std::min(lw, tw - dx);
    const int y0 = std::max(0, -dy), y1 = std::min(lh, th - dy);
    for (int y = y0; y < y1; ++y) {
        const auto* lrow = reinterpret_cast<const uint32_t*>(ldata + size_t(y) * size_t(ls));
        auto* trow = reinterpret_cast<uint32_t*>(tdata + size_t(y + dy) * size_t(ts));
        for (int x = x0; x < x1; ++x) {
            // What the drawing left untouched, eight pixels at a time.
            while (x + 8 <= x1 && untouched8(lrow + x)) x += 8;
            if (x >= x1) break;
            // Premultiplied: a pixel of no coverage is 0.
            const uint32_t s = lrow[x], cover = s >> 24;
            if (cover == 0) continue;
            const uint32_t d = trow[x + dx], da = d >> 24;
            uint32_t out = 0;
            // The pixel below as straight colour; a transparent one counts as black, as an
            // empty device surface is.
            for (int shift = 0; shift < 24; shift += 8) {
                const uint8_t pen = unpremul((s >> shift) & 255, cover);
                const uint8_t dst = da ? unpremul((d >> shift) & 255, da) : 0;
                const uint32_t r = rop2_apply(rop2, pen, dst);
                // Partly covered pixels (the shape's edges) mix the result with the pixel.
                const uint32_t mixed = (r * cover + dst * (255 - cover) + 127) / 255;
                const uint32_t alpha = std::max(da, cover);
                out |= premul(mixed, alpha) << shift;
            }
            trow[x + dx] = out | std::max(da, cover) << 24;
        }
    }
    cairo_surface_mark_dirty(target);
}

}  // namespace

bool combines_exactly(cairo_t* cr) {
    return cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
}

void paint_with_rop2(cairo_t* cr, uint8_t rop2, const std::function<void(Rop2Colour)>& draw,
                     const PixelBox* bounds) {
    if (rop2 == kRop2Nop) return;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (rop2 == kRop2Copy || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        Rop2Step steps[2];
        const int n = rop2_steps(rop2, steps);
        const cairo_operator_t before = cairo_get_operator(cr);
        for (int i = 0; i < n; ++i) {
            cairo_set_operator(cr, cairo_operator_of(steps[i].blend));
            draw(steps[i].colour);
        }
        cairo_set_operator(cr, before);
        return;
    }
    // The layer drawn into covers the clip: clipped also to the whole pixels around the
    // bounds, it is cleared and combined only where the drawing can be.
    const bool bounded = bounds != nullptr && std::isfinite(bounds->x0) && std::isfinite(bounds->y0) &&
                         std::isfinite(bounds->x1) && std::isfinite(bounds->y1);
    if (bounded) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        const double x0 = std::floor(bounds->x0), y0 = std::floor(bounds->y0);
        cairo_rectangle(cr, x0, y0, std::max(0.0, std::ceil(bounds->x1) - x0), std::max(0.0, std::ceil(bounds->y1) - y0));
        cairo_clip(cr);
        cairo_set_matrix(cr, &m);
    }
    cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    draw(Rop2Colour::Pen);
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_surface_t* layer = nullptr;
    if (cairo_pattern_get_surface(group, &layer) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(layer) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(layer) == CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32)
        combine(target, layer, rop2);
    cairo_pattern_destroy(group);
    if (bounded) cairo_restore(cr);
}

}  // namespace emfrender::png
