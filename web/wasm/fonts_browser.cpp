// Fonts in the browser: the renderer's own table of stand-ins gives the names, and the page
// measures them (canvas text metrics) through the functions that the JavaScript module
// provides. Without a page (node) runs carry their spacing arrays or half an em a character.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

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

// Which character each glyph of a stand-in is the nominal glyph of: `count` glyphs from
// `glyph` for as many characters from `ch` (glyph indices are 16 bits).
struct GlyphRun {
    uint32_t ch;
    uint16_t glyph, count;
};
struct CharacterTable {
    const char* family;
    int bold, italic;
    const GlyphRun* runs;
    size_t n;
};
// The symbol fonts as the native build shapes and outlines them: each character's glyph and
// advance alone, and each glyph's outline (SVG path data in font units, y upwards).
struct MappedChar {
    uint32_t ch, glyph;
    int32_t advance;
};
struct OutlinedGlyph {
    uint32_t glyph;
    const char* path;
};
struct SymbolFont {
    const char* family;
    unsigned units_per_em;
    int32_t notdef_advance;
    const MappedChar* chars;
    size_t n_chars;
    const OutlinedGlyph* glyphs;
    size_t n_glyphs;
};
#include "font_glyphs.inc"

// The family of a browser font's name (css_token).
std::string family_of(const std::string& file) {
    const size_t colon = file.find(':', 4);
    return file.rfind("css:", 0) == 0 && colon != std::string::npos ? file.substr(colon + 1) : std::string();
}

const SymbolFont* symbol_font(const std::string& file) {
    const std::string family = family_of(file);
    for (const SymbolFont& f : kSymbolFonts)
        if (family == f.family) return &f;
    return nullptr;
}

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
    // The page picks the face from the CSS list; the run is never without one. A symbol font
    // of the table is one file whatever the style, as in the native build.
    r.file = css_token(q.bold, q.italic, r.family);
    if ((r.symbol_unicode || r.symbol_glyphs) && symbol_font(css_token(false, false, r.family)) != nullptr)
        r.file = css_token(false, false, r.family);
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

// The page's fonts cannot be asked for their glyphs: glyph-index text takes the characters of
// the stand-in's glyphs from the table, and is drawn as characters for faces outside it.
const std::unordered_map<uint32_t, char32_t>* FontCache::characters_of_glyphs(const ResolvedFont& font) {
    const bool bold = font.file.size() > 4 && font.file[4] == 'b';
    const bool italic = font.file.size() > 5 && font.file[5] == 'i';
    for (const CharacterTable& t : kCharacterTables) {
        if (font.family != t.family || bold != bool(t.bold) || italic != bool(t.italic)) continue;
        auto [it, added] = glyph_characters_.try_emplace({font.file, font.index});
        if (added)
            for (size_t i = 0; i < t.n; ++i)
                for (uint32_t k = 0; k < t.runs[i].count; ++k)
                    it->second.try_emplace(uint32_t(t.runs[i].glyph) + k, char32_t(t.runs[i].ch + k));
        return &it->second;
    }
    return nullptr;
}

// Nor for their outlines: the symbol fonts, which the page does not have, are shaped and
// outlined from the table (each character's glyph alone, as these fonts draw them); other
// runs that the native SVG draws as outlines are text in the stand-in's family here.
bool FontCache::shape_glyphs(const std::string& file, int32_t, const std::u32string& chars,
                             const std::u32string& glyph_chars, unsigned& units_per_em, std::vector<ShapedGlyph>& out) {
    const SymbolFont* f = symbol_font(file);
    if (f == nullptr) return false;
    units_per_em = f->units_per_em;
    out.clear();
    const bool glyphs = glyph_chars.size() == chars.size();
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = glyphs ? glyph_chars[i] : chars[i];
        if (c < 0x20) c = U' ';
        const MappedChar* end = f->chars + f->n_chars;
        const MappedChar* m = std::lower_bound(f->chars, end, uint32_t(c),
                                               [](const MappedChar& e, uint32_t v) { return e.ch < v; });
        ShapedGlyph g;
        g.cluster = uint32_t(i);
        if (m != end && m->ch == uint32_t(c))
            g.glyph = m->glyph, g.x_advance = m->advance;
        else
            g.x_advance = f->notdef_advance;
        out.push_back(g);
    }
    return true;
}

void FontCache::glyph_outline(const std::string& file, int32_t, uint32_t glyph, std::vector<OutlineStep>& out) {
    out.clear();
    const SymbolFont* f = symbol_font(file);
    if (f == nullptr) return;
    const OutlinedGlyph* end = f->glyphs + f->n_glyphs;
    const OutlinedGlyph* g =
        std::lower_bound(f->glyphs, end, glyph, [](const OutlinedGlyph& e, uint32_t v) { return e.glyph < v; });
    if (g == end || g->glyph != glyph) return;
    for (const char* p = g->path; *p != 0;) {
        OutlineStep s;
        s.op = *p++;
        const int n = s.op == 'C' ? 6 : s.op == 'Q' ? 4 : s.op == 'Z' ? 0 : 2;
        for (int i = 0; i < n; ++i) {
            char* next = nullptr;
            s.p[i] = std::strtof(p, &next);
            p = next;
        }
        out.push_back(s);
    }
}

bool FontCache::advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                         double unit, std::vector<double>& adv) {
    if (chars.empty()) return true;
    // The symbol fonts of the table advance as the native build shapes them.
    std::vector<ShapedGlyph> glyphs;
    unsigned upem = 0;
    if (shape_glyphs(font.file, font.index, chars, glyph_chars, upem, glyphs)) {
        for (const ShapedGlyph& g : glyphs)
            if (g.cluster < adv.size()) adv[g.cluster] += g.x_advance * unit;
        return true;
    }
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
