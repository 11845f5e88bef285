// The drawing part's table (parts.h): every entry calls the renderer's own function, linked
// into this shared object with cairo. Text is drawn with the text part's font caches: the
// two cache calls the drawing code makes go to the text part's table.
#include "parts.h"
#include "render/image/gradient.h"

namespace {

using namespace emfrender;

const emfparts::TextTable* g_text = nullptr;

const emfparts::CairoCalls kCairo = {
    cairo_debug_reset_static_data, cairo_font_face_destroy, cairo_font_face_set_user_data,
    cairo_font_face_status,        cairo_ft_font_face_create_for_ft_face,
};

const emfparts::DrawTable kTable = {
    emfparts::part_stamp(),
    [](const emfparts::TextTable* text) { g_text = text; },
    &kCairo,
    image::rasterise_gradient,
    [](const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
       Rgba background, std::vector<Warning>& warnings) {
        return write_png(scene, width, height, antialias, out, error, background, warnings);
    },
    write_pdf,
    [](const PngRequest& request) -> PngStream* { return make_png_stream(request).release(); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const emfparts::DrawTable* emfilter_draw_part() { return &kTable; }

namespace emfrender::text {

hb_font_t* FontCache::shaper(const std::string& file, int32_t index) { return g_text->shaper(*this, file, index); }

cairo_font_face_t* FontCache::cairo_face(const std::string& file, int32_t index) {
    return g_text->cairo_face(*this, file, index);
}

}  // namespace emfrender::text
