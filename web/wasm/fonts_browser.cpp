// Fonts in the browser: the renderer's own table of stand-ins gives the names, and the page
// measures them (canvas text metrics) through the functions that the JavaScript module
// provides. Without a page (node) runs carry their spacing arrays or half an em a character.
#include <cmath>

#include "render/text/decode.h"
#include "render/text/fonts.h"
#include "render/text/substitutes.h"
#include "render/text/text.h"

extern "C" {
// Fills the metrics of the CSS font (family list, weight, style) in 2048ths of its em: ascent,
// descent, then underline offset and thickness, strike-out offset and thickness; 0 when the
// page cannot measure.
int emfw_font_metrics(const char* family, int bold, int italic, int32_t* out6);
// Writes the advance of each of the n characters of a run in ems (the run measured as a whole,
// so that kerning counts); 0 when the page cannot measure.
int emfw_measure_run(const char* family, int bold, int italic, const char32_t* chars, size_t n, double* out);
}

namespace emfrender::text {
namespace {

constexpr int32_t kUnits = 2048;

// The name a browser font goes by in place of a file: the weight and style that the page
// measures with, and the family.
std::string css_token(bool bold, bool italic, const std::string& family) {
    return std::string("css:") + (bold ? 'b' : '-') + (italic ? 'i' : '-') + ':' + family;
}

// The design metrics of the stand-ins as the native build reads them from their files.
struct KnownMetrics {
    const char* family;
    int bold, italic;
    int32_t v[10];
};
constexpr KnownMetrics kKnown[] = {
#include "font_metrics.inc"
};

// The metrics of a family: the native build's where the table has them, else the page's.
FontMetrics measured(const std::string& family, const std::string& css, bool bold, bool italic) {
    FontMetrics m;
    for (const KnownMetrics& k : kKnown) {
        if (family != k.family || bold != bool(k.bold) || italic != bool(k.italic)) continue;
        m.units_per_em = k.v[0], m.ascent = k.v[1], m.descent = k.v[2], m.line_ascent = k.v[3];
        m.line_descent = k.v[4], m.underline_offset = k.v[5], m.underline_size = k.v[6];
        m.strike_offset = k.v[7], m.strike_size = k.v[8], m.avg_width = k.v[9];
        return m;
    }
    int32_t v[6] = {};
    if (emfw_font_metrics(css.c_str(), bold, italic, v) == 0) return m;
    m.units_per_em = kUnits;
    if (v[0] > 0 && v[1] >= 0) {
        m.ascent = m.line_ascent = v[0];
        m.descent = m.line_descent = v[1];
    }
    if (v[3] > 0) m.underline_offset = v[2], m.underline_size = v[3];
    if (v[5] > 0) m.strike_offset = v[4], m.strike_size = v[5];
    return m;
}

}  // namespace

FontCache::FontCache() = default;
FontCache::~FontCache() = default;

const ResolvedFont& FontCache::resolve(const FontRequest& q) {
    auto key = q.key();
    auto it = resolved_.find(key);
    if (it != resolved_.end()) return it->second;
    ResolvedFont r;
    const auto [in_table, sub, display, generic] = table_answer(q);
    if (!in_table) {
        // A stand-in asked for by name is itself; any other face is what Debian's fontconfig
        // gives for a face it does not know, named after the face so that pages with that
        // family draw what the native tool draws.
        r.family = is_stand_in(display) || display.rfind("DejaVu ", 0) == 0 ? display
                   : generic == "serif"                                      ? "DejaVu Serif"
                   : generic == "monospace"                                  ? "DejaVu Sans Mono"
                                                                             : "DejaVu Sans";
    } else {
        r.family = sub.family;
        r.symbol_unicode = !sub.file.empty() && sub.family == "Symbol";
        r.symbol_glyphs = !sub.file.empty() && !r.symbol_unicode && sub.generic == "fantasy";
    }
    // The page picks the face from the CSS list; the run is never without one.
    r.file = css_token(q.bold, q.italic, r.family);
    r.css_family = css_family_list(display, r.family, generic);
    r.metrics = measured(r.family, r.css_family, q.bold, q.italic);
    return resolved_.emplace(key, std::move(r)).first->second;
}

const ResolvedFont& FontCache::cjk_fallback(const FontRequest& q) {
    auto key = q.key();
    auto it = cjk_.find(key);
    if (it != cjk_.end()) return it->second;
    ResolvedFont r = resolve(q);
    const char* cjk = cjk_family(q.code_page);
    if (cjk == nullptr) cjk = "Noto Sans CJK JP";
    r.family = cjk;
    r.file = css_token(q.bold, q.italic, cjk);
    r.symbol_glyphs = r.symbol_unicode = false;
    std::string css;
    std::string display = face_display_name(q.face8);
    if (!display.empty()) append_css_name(css, display);
    append_css_name(css, r.family);
    r.css_family = css + ", sans-serif";
    r.metrics = measured(r.family, r.css_family, q.bold, q.italic);
    return cjk_.emplace(key, std::move(r)).first->second;
}

// The page draws what the face lacks from its own fallbacks.
bool FontCache::lacks_glyph(const ResolvedFont&, char32_t) { return false; }

// The page's fonts cannot be asked for their glyphs: glyph-index text is drawn as characters.
const std::unordered_map<uint32_t, char32_t>* FontCache::characters_of_glyphs(const ResolvedFont&) { return nullptr; }

// Nor for their outlines: runs that the native SVG draws as glyph outlines (symbol fonts and
// stand-ins the page does not list) are text in the stand-in's family here.
bool FontCache::shape_glyphs(const std::string&, int32_t, const std::u32string&, const std::u32string&, unsigned&,
                             std::vector<ShapedGlyph>&) {
    return false;
}
void FontCache::glyph_outline(const std::string&, int32_t, uint32_t, std::vector<OutlineStep>& out) { out.clear(); }

bool FontCache::advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                         double unit, std::vector<double>& adv) {
    if (chars.empty()) return true;
    std::u32string run = glyph_chars.size() == chars.size() ? glyph_chars : chars;
    for (char32_t& c : run)
        if (c < 0x20) c = U' ';
    std::vector<double> ems(run.size(), 0.0);
    const bool bold = font.file.size() > 4 && font.file[4] == 'b';
    const bool italic = font.file.size() > 5 && font.file[5] == 'i';
    if (emfw_measure_run(font.css_family.c_str(), bold, italic, run.data(), run.size(), ems.data()) == 0)
        return false;
    const double em = unit * font.metrics.units_per_em;
    for (size_t i = 0; i < adv.size() && i < ems.size(); ++i) adv[i] += std::isfinite(ems[i]) ? ems[i] * em : 0;
    return true;
}

std::shared_ptr<FontCache> make_font_cache() { return std::make_shared<FontCache>(); }

void release_process_fonts() {}

}  // namespace emfrender::text
