#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/cairo/painter.h"
#include "render/image/png_encode.h"
#include "render/render.h"

namespace emfrender {

namespace {

// Deflate level of the picture: measured on the corpus at 800 pixels, the fastest level on
// unfiltered rows makes smaller files than zlib did at level 6 after the adaptive filters, in
// a thirteenth of the instructions; the other filters only make the rows harder to match.
constexpr int kPictureLevel = 1;

// The pixels of a picture in memory of its own, with room in front of them for the rows of
// the PNG, which are made in place from the pixels: a row of the file is one byte longer
// than its RGBA pixels, so the file's rows, written from the start, stay behind the pixels
// still to be read as long as there are at least as many bytes in front as rows.
struct Raster {
    uint8_t* memory = nullptr;
    size_t front = 0;
    int stride = 0;
    cairo_surface_t* surface = nullptr;

    Raster() = default;
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;
    ~Raster() {
        if (surface) {
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        std::free(memory);
    }
    const uint8_t* row(int y) const { return memory + front + size_t(y) * size_t(stride); }
};

// A width x height picture of the background colour; false, with the reason, when it
// cannot be had.
bool make_surface(int width, int height, Rgba background, Raster& raster, std::string& error) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        error = "a picture of " + size + " cannot be made (each side 1 to " + std::to_string(kMaxPngSide) + ")";
        return false;
    }
    raster.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Whole cache lines in front, so that the pixels are as aligned as cairo's own.
    raster.front = (size_t(height) + 64) / 64 * 64;
    // Not cleared: the background is painted over every pixel.
    raster.memory = raster.stride > 0
                        ? static_cast<uint8_t*>(std::malloc(raster.front + size_t(raster.stride) * size_t(height)))
                        : nullptr;
    if (raster.memory == nullptr) {
        error = "a picture of " + size + " cannot be had: " + cairo_status_to_string(CAIRO_STATUS_NO_MEMORY);
        return false;
    }
    raster.surface = cairo_image_surface_create_for_data(raster.memory + raster.front, CAIRO_FORMAT_ARGB32, width,
                                                         height, raster.stride);
    if (cairo_surface_status(raster.surface) != CAIRO_STATUS_SUCCESS) {
        error = "a picture of " + size + " cannot be had: " + cairo_status_to_string(cairo_surface_status(raster.surface));
        return false;
    }
    cairo_t* cr = cairo_create(raster.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, background.r / 255.0, background.g / 255.0, background.b / 255.0, background.a / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}

// How the scene lies on a width x height picture.
PaintTarget target_of(const Scene& scene, int width, int height, bool antialias, std::vector<Warning>* warnings) {
    PaintTarget target;
    target.sx = width / scene.frame_w, target.sy = height / scene.frame_h;
    target.antialias = antialias;
    target.raster = true;
    target.warnings = warnings;
    return target;
}

// The drawing on the raster's surface done: false, with the reason, when the surface failed.
bool surface_done(Raster& raster, std::string& error) {
    cairo_surface_flush(raster.surface);
    if (cairo_surface_status(raster.surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_failure(cairo_surface_status(raster.surface));
        return false;
    }
    return true;
}

// A width x height picture of the background colour with the scene drawn on it; false, with
// the reason, when the picture cannot be had or the drawing failed.
bool draw_surface(const Scene& scene, int width, int height, bool antialias, Rgba background, Raster& raster,
                  std::string& error, std::vector<Warning>* warnings) {
    if (!make_surface(width, height, background, raster, error)) return false;
    cairo_t* cr = cairo_create(raster.surface);
    bool ok = paint_scene(cr, scene, target_of(scene, width, height, antialias, warnings), error);
    cairo_destroy(cr);
    if (!ok) {
        cairo_surface_flush(raster.surface);
        return false;
    }
    return surface_done(raster, error);
}

// A premultiplied pixel as straight-alpha RGBA.
inline void unpremultiply(uint32_t v, uint8_t* o) {
    const uint32_t a = v >> 24;
    if (a == 255) {
        o[0] = uint8_t(v >> 16), o[1] = uint8_t(v >> 8), o[2] = uint8_t(v), o[3] = 255;
        return;
    }
    auto un = [a](uint32_t c) { return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
    o[0] = un((v >> 16) & 255), o[1] = un((v >> 8) & 255), o[2] = un(v & 255), o[3] = uint8_t(a);
}

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool opaque(const Raster& raster, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raster.row(y);
        uint32_t all = 0xFFFFFFFF;
        for (int x = 0; x < width; ++x) all &= load32(row + 4 * size_t(x));
        if (all >> 24 != 255) return false;
    }
    return true;
}

// The picture as PNG bytes: RGB when every pixel is opaque (as on an opaque background),
// RGBA otherwise, the rows unfiltered. The rows are made in the raster's own memory, which
// then no longer holds the picture.
bool encode(Raster& raster, int width, int height, std::string& out, std::string& error) {
    const bool alpha = !opaque(raster, width, height);
    uint8_t* o = raster.memory;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raster.row(y);
        *o++ = 0;  // filter type None
        if (alpha) {
            for (int x = 0; x < width; ++x, o += 4) unpremultiply(load32(row + 4 * size_t(x)), o);
            continue;
        }
        // Each pixel as its red, green and blue bytes, stored as four: the fourth lands
        // where the next pixel's red goes, or the next row's filter byte, both written after.
        auto rgb = [](const uint8_t* p) { return __builtin_bswap32(load32(p)) >> 8; };
        int x = 0;
        for (; x + 4 <= width; x += 4, o += 12) {
            const uint8_t* p = row + 4 * size_t(x);
            const uint32_t a = rgb(p), b = rgb(p + 4), c = rgb(p + 8), d = rgb(p + 12);
            std::memcpy(o, &a, 4), std::memcpy(o + 3, &b, 4), std::memcpy(o + 6, &c, 4), std::memcpy(o + 9, &d, 4);
        }
        for (; x < width; ++x, o += 3) {
            const uint32_t v = rgb(row + 4 * size_t(x));
            std::memcpy(o, &v, 4);
        }
    }
    const size_t size = size_t(o - raster.memory);
    return image::png_from_rows(uint32_t(width), uint32_t(height), alpha, raster.memory, size, kPictureLevel, out,
                                error);
}

}  // namespace

bool rasterise(const Scene& scene, int width, int height, bool antialias, std::vector<uint8_t>& rgba,
               Rgba background) {
    std::string error;
    Raster raster;
    if (!draw_surface(scene, width, height, antialias, background, raster, error, nullptr)) return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    uint8_t* o = rgba.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = raster.row(y);
        for (int x = 0; x < width; ++x, o += 4) unpremultiply(load32(row + 4 * size_t(x)), o);
    }
    return true;
}

bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background, std::vector<Warning>& warnings) {
    Raster raster;
    if (!draw_surface(scene, width, height, antialias, background, raster, error, &warnings)) return false;
    return encode(raster, width, height, out, error);
}

bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background) {
    std::vector<Warning> ignored;
    return write_png(scene, width, height, antialias, out, error, background, ignored);
}

namespace {

class PngDrawing final : public PngStream {
public:
    explicit PngDrawing(const PngRequest& r) : r_(r) {}
    ~PngDrawing() override {
        painter_.reset();
        if (cr_) cairo_destroy(cr_);
    }

    void take(const Scene& scene, size_t from, size_t to) override {
        if (begin(scene) && !painter_->draw(from, to, error_)) failed_ = true;
    }

    bool finish(const Scene& scene, std::string& out, std::string& error, std::vector<Warning>& warnings) override {
        bool ok = begin(scene) && painter_->end(error_);
        painter_.reset();
        if (cr_) cairo_destroy(cr_), cr_ = nullptr;
        if (raster_.surface && ok && !failed_ && !surface_done(raster_, error_)) ok = false;
        warnings.insert(warnings.end(), drawn_.begin(), drawn_.end());
        if (!ok || failed_) {
            error = error_;
            return false;
        }
        return encode(raster_, width_, height_, out, error);
    }

private:
    // The picture and its painter, made for the scene's frame on the first call.
    bool begin(const Scene& scene) {
        if (failed_) return false;
        if (painter_) return true;
        png_size(scene, r_.width, r_.height, r_.dpi, width_, height_);
        if (!make_surface(width_, height_, r_.background, raster_, error_)) {
            failed_ = true;
            return false;
        }
        cr_ = cairo_create(raster_.surface);
        painter_ = std::make_unique<ScenePainter>(cr_, scene, target_of(scene, width_, height_, r_.antialias, &drawn_));
        return true;
    }

    PngRequest r_;
    Raster raster_;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<ScenePainter> painter_;
    std::vector<Warning> drawn_;
    std::string error_;
    int width_ = 0, height_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PngStream> make_png_stream(const PngRequest& request) { return std::make_unique<PngDrawing>(request); }

}  // namespace emfrender
