// Glyph coverage and advances of runs through HarfBuzz, over the font files that fontconfig
// finds.
#include <hb.h>

#include "render/text/fonts.h"
#include "render/text/layout.h"

namespace emfrender::text {

const std::unordered_map<uint32_t, char32_t>* FontCache::characters_of_glyphs(const ResolvedFont& font) {
    hb_font_t* shaper = this->shaper(font.file, font.index);
    if (shaper == nullptr) return nullptr;
    auto [it, added] = glyph_characters_.try_emplace({font.file, font.index});
    if (!added) return &it->second;
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(hb_font_get_face(shaper), set);
    hb_codepoint_t c = HB_SET_VALUE_INVALID;
    while (hb_set_next(set, &c)) {
        hb_codepoint_t g = 0;
        if (hb_font_get_nominal_glyph(shaper, c, &g)) it->second.try_emplace(g, char32_t(c));
    }
    hb_set_destroy(set);
    return &it->second;
}

bool FontCache::lacks_glyph(const ResolvedFont& font, char32_t c) {
    hb_font_t* shaper = this->shaper(font.file, font.index);
    hb_codepoint_t g = 0;
    return shaper != nullptr && !hb_font_get_nominal_glyph(shaper, c, &g);
}

bool FontCache::advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                         double unit, std::vector<double>& adv) {
    hb_font_t* shaper = this->shaper(font.file, font.index);
    if (shaper == nullptr) return false;
    hb_buffer_t* buf = shape_run(shaper, chars, glyph_chars);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned g = 0; g < n; ++g)
        if (info[g].cluster < adv.size()) adv[info[g].cluster] += pos[g].x_advance * unit;
    hb_buffer_destroy(buf);
    return true;
}

hb_buffer_t* shape_run(hb_font_t* shaper, const std::u32string& chars, const std::u32string& glyph_chars) {
    hb_buffer_t* buf = hb_buffer_create();
    bool glyphs = glyph_chars.size() == chars.size();
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = glyphs ? glyph_chars[i] : chars[i];
        hb_buffer_add(buf, c < 0x20 ? U' ' : c, unsigned(i));
    }
    hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(shaper, buf, nullptr, 0);
    return buf;
}

}  // namespace emfrender::text
