#include "render/text/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <unistd.h>

#include <cctype>
#include <mutex>

#include "render/text/decode.h"
#include "render/text/substitutes.h"
#include "render/text/text.h"

namespace emfrender::text {
namespace {

// Fontconfig's default configuration is shared by the whole process.
std::mutex& fontconfig_lock() {
    static std::mutex m;
    return m;
}

// Live font caches, and whether the process-wide caches are to be released once none is left.
struct Lifetime {
    std::mutex m;
    int live = 0;
    bool release_pending = false;
};

Lifetime& lifetime() {
    static Lifetime l;
    return l;
}

struct Match {
    bool found = false;
    std::string file, family;
    int32_t index = 0;
};

// Fontconfig's answers, kept for the process: its configuration does not change while the
// process runs, and a match costs as much as converting a whole small picture.
std::map<std::tuple<std::string, std::string, bool, bool>, Match>& matches() {
    static std::map<std::tuple<std::string, std::string, bool, bool>, Match> m;
    return m;
}

// The font configuration the stand-ins are looked up in: the system's font folders and their
// caches with the generic families, without the system's rule files, whose reading costs more
// than converting most pictures (the stand-in table names the families it wants). Made once.
FcConfig*& lookup_config() {
    static FcConfig* config = nullptr;
    return config;
}

constexpr const char* kLookupConfig =
    "<fontconfig>"
    "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir><dir prefix=\"xdg\">fonts</dir>"
    "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
    "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>"
    "<alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>"
    "<alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>"
    "<alias><family>cursive</family><prefer><family>DejaVu Sans</family></prefer></alias>"
    "<alias><family>fantasy</family><prefer><family>DejaVu Sans</family></prefer></alias>"
    "</fontconfig>";

// Called with the fontconfig lock held.
FcConfig* config_for_lookups() {
    FcConfig*& config = lookup_config();
    if (config != nullptr) return config;
    config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kLookupConfig), FcFalse) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        config = nullptr;
    }
    return config;
}

void release_now() {
    std::lock_guard<std::mutex> lock(fontconfig_lock());
    matches().clear();
    if (lookup_config() != nullptr) FcConfigDestroy(lookup_config());
    lookup_config() = nullptr;
    cairo_debug_reset_static_data();
    FcFini();
}

bool file_exists(const std::string& path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

// Asks fontconfig for the best installed font of a family (and the generic family behind it).
bool match_family(const std::string& family, const char* generic, bool bold, bool italic, std::string& file,
                  int32_t& index, std::string& found_family) {
    std::lock_guard<std::mutex> lock(fontconfig_lock());
    auto key = std::make_tuple(family, std::string(generic), bold, italic);
    auto known = matches().find(key);
    if (known != matches().end()) {
        if (!known->second.found) return false;
        file = known->second.file, index = known->second.index, found_family = known->second.family;
        return true;
    }
    Match& answer = matches()[key];
    FcConfig* config = config_for_lookups();
    FcPattern* p = FcPatternCreate();
    if (p == nullptr) return false;
    if (!family.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    if (m == nullptr) return false;
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    int idx = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f != nullptr) {
        answer.found = true;
        answer.file = reinterpret_cast<const char*>(f);
        if (FcPatternGetInteger(m, FC_INDEX, 0, &idx) == FcResultMatch) answer.index = idx;
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam != nullptr)
            answer.family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(m);
    if (!answer.found) return false;
    file = answer.file, index = answer.index, found_family = answer.family;
    return true;
}

FontMetrics metrics_of(hb_font_t* font) {
    FontMetrics m;
    if (font == nullptr) return m;
    hb_face_t* face = hb_font_get_face(font);
    auto upem = int32_t(hb_face_get_upem(face));
    if (upem <= 0) return m;
    m.units_per_em = upem;
    hb_position_t v = 0;
    hb_position_t w = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &v) &&
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &w) && v + w > 0) {
        m.ascent = v, m.descent = w;
    } else {
        hb_font_extents_t e{};
        hb_font_get_h_extents(font, &e);
        m.ascent = e.ascender, m.descent = -e.descender;
        if (m.ascent + m.descent <= 0) m.ascent = upem * 9 / 10, m.descent = upem - m.ascent;
    }
    m.line_ascent = m.ascent, m.line_descent = m.descent;
    hb_font_extents_t line{};
    if (hb_font_get_h_extents(font, &line) && line.ascender - line.descender > 0)
        m.line_ascent = line.ascender, m.line_descent = -line.descender;
    m.underline_offset = upem / 10, m.underline_size = upem / 14;
    m.strike_offset = upem / 4, m.strike_size = upem / 14;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &v)) m.underline_offset = -v;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &v) && v > 0) m.underline_size = v;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, &v) && v > 0) m.strike_offset = v;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, &v) && v > 0) m.strike_size = v;
    hb_blob_t* os2 = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(os2, &length);
    if (data != nullptr && length >= 4)
        m.avg_width = int16_t(uint16_t(uint8_t(data[2]) << 8 | uint8_t(data[3])));
    hb_blob_destroy(os2);
    return m;
}

// A FreeType face is used by one thread at a time, and so is the library that made it; cairo's
// own faces of a file are shared by the whole process over one library. So each conversion
// draws a file through a face of its own, made in a library of its own: the two live as long
// as cairo keeps the font face, whichever thread lets it go last.
struct PrivateFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

const cairo_user_data_key_t kPrivateFaceKey{};

void release_private_face(void* data) {
    auto* p = static_cast<PrivateFace*>(data);
    if (p->face != nullptr) FT_Done_Face(p->face);
    if (p->library != nullptr) FT_Done_FreeType(p->library);
    delete p;
}

// A cairo face of a font file, unhinted, over a FreeType face of its own; null when the file
// cannot be read as a font or a library call fails.
cairo_font_face_t* private_face(const std::string& file, int32_t index) {
    auto* p = new PrivateFace;
    if (FT_Init_FreeType(&p->library) != 0) {
        p->library = nullptr;
        release_private_face(p);
        return nullptr;
    }
    if (FT_New_Face(p->library, file.c_str(), index < 0 ? 0 : index, &p->face) != 0) {
        p->face = nullptr;
        release_private_face(p);
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(p->face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &kPrivateFaceKey, p, release_private_face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        release_private_face(p);
        return nullptr;
    }
    return face;
}

}  // namespace

FontCache::FontCache() {
    // HarfBuzz makes its process-wide default language on first use and publishes it through
    // an atomic of its own; making it once here, before any conversion shapes text, orders
    // that first use before every later one in a way that thread checkers can see.
    static std::once_flag language_made;
    std::call_once(language_made, [] { hb_language_get_default(); });
    std::lock_guard<std::mutex> lock(lifetime().m);
    ++lifetime().live;
}

FontCache::~FontCache() {
    for (auto& [key, font] : shapers_)
        if (font != nullptr) hb_font_destroy(font);
    for (auto& [key, face] : cairo_faces_)
        if (face != nullptr) cairo_font_face_destroy(face);
    std::lock_guard<std::mutex> lock(lifetime().m);
    if (--lifetime().live == 0 && lifetime().release_pending) {
        lifetime().release_pending = false;
        release_now();
    }
}

const ResolvedFont& FontCache::resolve(const FontRequest& q) {
    auto key = q.key();
    auto it = resolved_.find(key);
    if (it != resolved_.end()) return it->second;
    ResolvedFont r;
    const auto [in_table, sub, display, generic] = table_answer(q);
    if (in_table && !sub.file.empty()) {
        std::string file = sub.file;
        if (q.bold && file.size() > 10 && file.compare(file.size() - 10, 10, "tahoma.ttf") == 0)
            file.replace(file.size() - 4, 4, "bd.ttf");
        if (file_exists(file)) {
            r.file = file, r.family = sub.family, r.unlisted = true;
            r.symbol_unicode = sub.family == "Symbol";
            r.symbol_glyphs = !r.symbol_unicode && sub.generic == "fantasy";
        }
    }
    if (r.file.empty()) {
        std::string want = in_table ? sub.family : display;
        if (!match_family(want, generic.c_str(), q.bold, q.italic, r.file, r.index, r.family)) r.file.clear();
    }
    r.css_family = css_family_list(display, r.family, generic);
    r.metrics = metrics_of(shaper(r.file, r.index));
    return resolved_.emplace(key, std::move(r)).first->second;
}

const ResolvedFont& FontCache::cjk_fallback(const FontRequest& q) {
    auto key = q.key();
    auto it = cjk_.find(key);
    if (it != cjk_.end()) return it->second;
    ResolvedFont r = resolve(q);
    std::string file, family;
    int32_t index = 0;
    const char* cjk = cjk_family(q.code_page);
    if (cjk == nullptr) cjk = "Noto Sans CJK JP";
    if (match_family(cjk, "sans-serif", q.bold, q.italic, file, index, family)) {
        r.file = file, r.index = index, r.family = family;
        r.symbol_glyphs = r.symbol_unicode = r.unlisted = false;
        std::string css;
        std::string display = face_display_name(q.face8);
        if (!display.empty()) append_css_name(css, display);
        append_css_name(css, family);
        r.css_family = css + ", sans-serif";
        r.metrics = metrics_of(shaper(r.file, r.index));
    }
    return cjk_.emplace(key, std::move(r)).first->second;
}

hb_font_t* FontCache::shaper(const std::string& file, int32_t index) {
    if (file.empty()) return nullptr;
    auto [it, fresh] = shapers_.try_emplace(std::make_pair(file, index), nullptr);
    if (!fresh) return it->second;
    hb_font_t*& font = it->second;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (blob != nullptr) {
        hb_face_t* face = hb_face_create(blob, unsigned(index < 0 ? 0 : index));
        hb_blob_destroy(blob);
        if (hb_face_get_glyph_count(face) > 0) font = hb_font_create(face);
        hb_face_destroy(face);
    }
    return font;
}

cairo_font_face_t* FontCache::cairo_face(const std::string& file, int32_t index) {
    if (file.empty()) return nullptr;
    auto [it, fresh] = cairo_faces_.try_emplace(std::make_pair(file, index), nullptr);
    if (!fresh) return it->second;
    it->second = private_face(file, index);
    return it->second;
}

std::shared_ptr<FontCache> make_font_cache() { return std::make_shared<FontCache>(); }

void release_process_fonts() {
    std::lock_guard<std::mutex> lock(lifetime().m);
    if (lifetime().live > 0) {
        lifetime().release_pending = true;
        return;
    }
    release_now();
}

}  // namespace emfrender::text
