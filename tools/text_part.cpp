// The text part's table (parts.h): every entry calls the renderer's own function, linked into
// this shared object with HarfBuzz, FreeType and fontconfig. The font code's few cairo calls
// (font faces for the drawing part) go through the calls the drawing part lends; before it
// lends them no cairo face is ever asked for, and the release at exit has nothing to reset.
#include <new>

#include "parts.h"
#include "render/emfplus/strings.h"
#include "render/text/text.h"

namespace {

using namespace emfrender;
using text::FontCache;

const emfparts::CairoCalls* g_cairo = nullptr;

const emfparts::TextTable kTable = {
    emfparts::part_stamp(),
    [](void* storage) { new (storage) FontCache(); },
    [](FontCache& f) { f.~FontCache(); },
    [] { text::release_process_fonts(); },
    [](const emfparts::CairoCalls* calls) { g_cairo = calls; },
    [](FontCache& f, const text::FontRequest& q) -> const text::ResolvedFont& { return f.resolve(q); },
    [](FontCache& f, const text::FontRequest& q) -> const text::ResolvedFont& { return f.cjk_fallback(q); },
    [](FontCache& f, const text::ResolvedFont& font, char32_t c) { return f.lacks_glyph(font, c); },
    [](FontCache& f, const text::ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
       double unit, std::vector<double>& adv) { return f.advances(font, chars, glyph_chars, unit, adv); },
    [](FontCache& f, const text::ResolvedFont& font) { return f.characters_of_glyphs(font); },
    [](FontCache& f, const std::string& file, int32_t index, const std::u32string& chars,
       const std::u32string& glyph_chars, unsigned& upem, std::vector<text::ShapedGlyph>& out) {
        return f.shape_glyphs(file, index, chars, glyph_chars, upem, out);
    },
    [](FontCache& f, const std::string& file, int32_t index, uint32_t glyph, std::vector<text::OutlineStep>& out) {
        f.glyph_outline(file, index, glyph, out);
    },
    [](FontCache& f, const std::string& file, int32_t index) { return f.shaper(file, index); },
    [](FontCache& f, const std::string& file, int32_t index) { return f.cairo_face(file, index); },
    emfplus::layout_string,
    emfplus::place_glyphs,
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const emfparts::TextTable* emfilter_text_part() { return &kTable; }

// The cairo calls of the font code, local to this part.
void cairo_debug_reset_static_data() {
    if (g_cairo) g_cairo->reset_static_data();
}

void cairo_font_face_destroy(cairo_font_face_t* face) {
    if (g_cairo) g_cairo->font_face_destroy(face);
}

cairo_status_t cairo_font_face_set_user_data(cairo_font_face_t* face, const cairo_user_data_key_t* key, void* data,
                                             cairo_destroy_func_t destroy) {
    return g_cairo ? g_cairo->font_face_set_user_data(face, key, data, destroy) : CAIRO_STATUS_NULL_POINTER;
}

cairo_status_t cairo_font_face_status(cairo_font_face_t* face) {
    return g_cairo ? g_cairo->font_face_status(face) : CAIRO_STATUS_NULL_POINTER;
}

cairo_font_face_t* cairo_ft_font_face_create_for_ft_face(FT_Face face, int load_flags) {
    return g_cairo ? g_cairo->ft_font_face_create_for_ft_face(face, load_flags) : nullptr;
}

}  // extern "C"
