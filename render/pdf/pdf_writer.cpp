#include <cairo-pdf.h>
#include <cairo.h>

#include "render/cairo/painter.h"
#include "render/render.h"

namespace emfrender {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
// One CSS pixel (1/96 inch) in points: the width of a hairline, as in the SVG.
constexpr double kPixelPoints = 0.75;

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool write_pdf(const Scene& scene, std::string& out, std::string& error) {
    out.clear();
    // The page is the frame's physical size; a frame of unknown size counts its device
    // units as pixels.
    double w = scene.width_mm > 0 ? scene.width_mm * kPointsPerMm : scene.frame_w * kPixelPoints;
    double h = scene.height_mm > 0 ? scene.height_mm * kPointsPerMm : scene.frame_h * kPixelPoints;
    if (!(w > 0) || !(h > 0) || !(scene.frame_w > 0) || !(scene.frame_h > 0)) {
        error = "the picture has no area";
        return false;
    }
    std::string pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, w, h);
    // The same picture gives the same bytes: no creation date.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_t* cr = cairo_create(surface);
    PaintTarget target;
    target.sx = w / scene.frame_w, target.sy = h / scene.frame_h;
    target.pixel = kPixelPoints;
    bool ok = paint_scene(cr, scene, target, error);
    if (ok) cairo_show_page(cr);
    if (ok && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = cairo_failure(cairo_status(cr));
        ok = false;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (ok && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_failure(cairo_surface_status(surface));
        ok = false;
    }
    cairo_surface_destroy(surface);
    if (ok) out = std::move(pdf);
    return ok;
}

}  // namespace emfrender
