// Glyph coverage and advances of runs through HarfBuzz, over the font files that fontconfig
// finds.
#include <hb.h>

#include <algorithm>
#include <initializer_list>

#include "render/text/fonts.h"
#include "render/text/layout.h"

namespace emfrender::text {

// Inverts the font's character map and keeps the result per file and index. The returned pointer
// refers to an entry of a std::map, so adding other fonts does not move it. A font that cannot be
// opened stores nothing.
const std::unordered_map<uint32_t, char32_t>* FontCache::characters_of_glyphs(const ResolvedFont& font) {
    hb_font_t* shaper = this->shaper(font.file, font.index);
    if (shaper == nullptr) return nullptr;
    auto [it, added] = glyph_characters_.try_emplace({font.file, font.index});
    if (!added) return &it->second;
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(hb_font_get_face(shaper), set);
    // Starting from the invalid value makes hb_set_next return the lowest member first.
    hb_codepoint_t c = HB_SET_VALUE_INVALID;
    while (hb_set_next(set, &c)) {
        hb_codepoint_t g = 0;
        // Characters come in ascending order and try_emplace keeps the first: if U+0020 and U+00A0
        // share glyph 3, glyph 3 maps to U+0020.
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

// Adds to what adv already holds, so the caller passes it zeroed with one entry per character.
// Several glyphs of one cluster add up, and characters merged into a ligature keep 0. An advance
// of 1024 at unit 0.01 adds 10.24.
bool FontCache::advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                         double unit, std::vector<double>& adv) {
    hb_font_t* shaper = this->shaper(font.file, font.index);
    if (shaper == nullptr) return false;
    hb_buffer_t* buf = shape_run(shaper, chars, glyph_chars);
    unsigned n = 0;
    // Both arrays belong to the buffer and must not be used after it is destroyed.
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned g = 0; g < n; ++g)
        if (info[g].cluster < adv.size()) adv[info[g].cluster] += pos[g].x_advance * unit;
    hb_buffer_destroy(buf);
    return true;
}

hb_buffer_t* shape_run(hb_font_t* shaper, const std::u32string& chars, const std::u32string& glyph_chars) {
    hb_buffer_t* buf = hb_buffer_create();
    // An empty or shorter glyph_chars is ignored as a whole, so the two strings are never mixed.
    bool glyphs = glyph_chars.size() == chars.size();
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = glyphs ? glyph_chars[i] : chars[i];
        // The index serves as the cluster, which is how callers trace a glyph back to its
        // character.
        hb_buffer_add(buf, c < 0x20 ? U' ' : c, unsigned(i));
    }
    // hb_buffer_add does not set the content type, and shaping needs it.
    hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_guess_segment_properties(buf);
    // Set after the guess, which would choose right to left for scripts such as Hebrew; the
    // positions in layout always run left to right.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(shaper, buf, nullptr, 0);
    return buf;
}

}  // namespace emfrender::text

namespace emfrender::text {
namespace {

void add_step(void* d, char op, std::initializer_list<float> p) {
    OutlineStep s;
    s.op = op;
    std::copy(p.begin(), p.end(), s.p);
    static_cast<std::vector<OutlineStep>*>(d)->push_back(s);
}
void on_move(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { add_step(d, 'M', {x, y}); }
void on_line(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) { add_step(d, 'L', {x, y}); }
void on_quadratic(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    add_step(d, 'Q', {cx, cy, x, y});
}
void on_cubic(hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) {
    add_step(d, 'C', {c1x, c1y, c2x, c2y, x, y});
}
void on_close(hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { add_step(d, 'Z', {}); }

}  // namespace

// On false, units_per_em and out are left as they were. A font reporting 0 units per em returns
// true with an empty out.
bool FontCache::shape_glyphs(const std::string& file, int32_t index, const std::u32string& chars,
                             const std::u32string& glyph_chars, unsigned& units_per_em, std::vector<ShapedGlyph>& out) {
    hb_font_t* font = shaper(file, index);
    if (font == nullptr) return false;
    units_per_em = hb_face_get_upem(hb_font_get_face(font));
    out.clear();
    if (units_per_em == 0) return true;
    hb_buffer_t* buf = shape_run(font, chars, glyph_chars);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    for (unsigned g = 0; g < n; ++g)
        out.push_back({info[g].cluster, info[g].codepoint, pos[g].x_offset, pos[g].y_offset, pos[g].x_advance});
    hb_buffer_destroy(buf);
    return true;
}

void FontCache::glyph_outline(const std::string& file, int32_t index, uint32_t glyph, std::vector<OutlineStep>& out) {
    // Cleared first, so an unreadable font leaves an empty outline and not the previous glyph's.
    out.clear();
    hb_font_t* font = shaper(file, index);
    if (font == nullptr) return;
    hb_draw_funcs_t* funcs = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(funcs, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(funcs, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(funcs, on_quadratic, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(funcs, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(funcs, on_close, nullptr, nullptr);
#if HB_VERSION_ATLEAST(7, 0, 0)
    // HarfBuzz 7 introduced this name; older releases take the same callbacks through the call
    // below. Either way &out reaches the callbacks as d.
    hb_font_draw_glyph(font, glyph, funcs, &out);
#else
    hb_font_get_glyph_shape(font, glyph, funcs, &out);
#endif
    hb_draw_funcs_destroy(funcs);
}

}  // namespace emfrender::text
