#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

#include "render/cairo/painter.h"
#include "render/render.h"

namespace emfrender {

namespace {

void png_write(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void png_flush(png_structp) {}

// A width x height surface of the background colour with the scene drawn on it; null, with
// the reason, when the surface cannot be had or the drawing failed.
cairo_surface_t* draw_surface(const Scene& scene, int width, int height, bool antialias, Rgba background,
                              std::string& error, std::vector<Warning>* warnings) {
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels cannot be made (each side 1 to " + std::to_string(kMaxPngSide) + ")";
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels cannot be had: " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, background.r / 255.0, background.g / 255.0, background.b / 255.0, background.a / 255.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    PaintTarget target;
    target.sx = width / scene.frame_w, target.sy = height / scene.frame_h;
    target.antialias = antialias;
    target.raster = true;
    target.warnings = warnings;
    bool ok = paint_scene(cr, scene, target, error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (ok && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_failure(cairo_surface_status(surface));
        ok = false;
    }
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Row y of the surface as straight-alpha RGBA.
void unpremultiply_row(cairo_surface_t* surface, int y, int width, uint8_t* o) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x, o += 4) {
        uint32_t v = row[x];
        uint32_t a = v >> 24;
        auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
        o[0] = un((v >> 16) & 255), o[1] = un((v >> 8) & 255), o[2] = un(v & 255), o[3] = uint8_t(a);
    }
}

// The surface as PNG bytes, one row at a time: no second copy of the picture is held.
bool encode(cairo_surface_t* surface, int width, int height, std::string& out, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG encoder could not start";
        return false;
    }
    std::string encoded;
    std::vector<uint8_t> row(size_t(width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(png, &encoded, png_write, png_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        unpremultiply_row(surface, y, width, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out = std::move(encoded);
    return true;
}

}  // namespace

bool rasterise(const Scene& scene, int width, int height, bool antialias, std::vector<uint8_t>& rgba,
               Rgba background) {
    std::string error;
    cairo_surface_t* surface = draw_surface(scene, width, height, antialias, background, error, nullptr);
    if (surface == nullptr) return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) unpremultiply_row(surface, y, width, rgba.data() + size_t(y) * size_t(width) * 4);
    cairo_surface_destroy(surface);
    return true;
}

bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background, std::vector<Warning>& warnings) {
    cairo_surface_t* surface = draw_surface(scene, width, height, antialias, background, error, &warnings);
    if (surface == nullptr) return false;
    bool ok = encode(surface, width, height, out, error);
    cairo_surface_destroy(surface);
    return ok;
}

bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background) {
    std::vector<Warning> ignored;
    return write_png(scene, width, height, antialias, out, error, background, ignored);
}

}  // namespace emfrender
