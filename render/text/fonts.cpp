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
#include "render/text/text.h"

namespace emfrender::text {
namespace {

struct TableEntry {
    const char* windows_face;
    const char* family;
    const char* file;
    const char* generic;
};

constexpr const char* kWineFonts = "/usr/share/wine/fonts/";

// Windows faces and the stand-ins that Wine's font replacements and fontconfig's metric
// aliases use; CJK faces also under their localised names.
constexpr TableEntry kTable[] = {
    {"Arial", "Liberation Sans", "", "sans-serif"},
    {"Arial Narrow", "Liberation Sans Narrow", "", "sans-serif"},
    {"Helvetica", "Liberation Sans", "", "sans-serif"},
    {"Microsoft Sans Serif", "Liberation Sans", "", "sans-serif"},
    {"Times New Roman", "Liberation Serif", "", "serif"},
    {"Times", "Liberation Serif", "", "serif"},
    {"Courier New", "Liberation Mono", "", "monospace"},
    {"Courier", "Liberation Mono", "", "monospace"},
    {"Calibri", "Carlito", "", "sans-serif"},
    {"Cambria", "Caladea", "", "serif"},
    {"Symbol", "Symbol", "symbol.ttf", "serif"},
    {"Wingdings", "Wingdings", "wingding.ttf", "fantasy"},
    {"Wingdings 2", "Wingdings", "wingding.ttf", "fantasy"},
    {"Wingdings 3", "Wingdings", "wingding.ttf", "fantasy"},
    {"Webdings", "Webdings", "webdings.ttf", "fantasy"},
    {"Marlett", "Marlett", "marlett.ttf", "fantasy"},
    {"Tahoma", "Tahoma", "tahoma.ttf", "sans-serif"},
    {"MS Sans Serif", "MS Sans Serif", "ms_sans_serif.ttf", "sans-serif"},
    {"MS Gothic", "Noto Sans CJK JP", "", "sans-serif"},
    {"MS PGothic", "Noto Sans CJK JP", "", "sans-serif"},
    {"MS UI Gothic", "Noto Sans CJK JP", "", "sans-serif"},
    {"MS Mincho", "Noto Serif CJK JP", "", "serif"},
    {"MS PMincho", "Noto Serif CJK JP", "", "serif"},
    {"Meiryo", "Noto Sans CJK JP", "", "sans-serif"},
    {"Yu Gothic", "Noto Sans CJK JP", "", "sans-serif"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "Noto Sans CJK JP", "", "sans-serif"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "Noto Sans CJK JP", "",
     "sans-serif"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "Noto Serif CJK JP", "", "serif"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "Noto Serif CJK JP", "", "serif"},
    {"\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA", "Noto Sans CJK JP", "", "sans-serif"},
    {"SimSun", "Noto Sans CJK SC", "", "serif"},
    {"NSimSun", "Noto Sans CJK SC", "", "serif"},
    {"SimHei", "Noto Sans CJK SC", "", "sans-serif"},
    {"Microsoft YaHei", "Noto Sans CJK SC", "", "sans-serif"},
    {"\xE5\xAE\x8B\xE4\xBD\x93", "Noto Sans CJK SC", "", "serif"},
    {"\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93", "Noto Sans CJK SC", "", "serif"},
    {"\xE9\xBB\x91\xE4\xBD\x93", "Noto Sans CJK SC", "", "sans-serif"},
    {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", "Noto Sans CJK SC", "", "sans-serif"},
    {"MingLiU", "Noto Serif CJK TC", "", "serif"},
    {"PMingLiU", "Noto Serif CJK TC", "", "serif"},
    {"Microsoft JhengHei", "Noto Sans CJK TC", "", "sans-serif"},
    {"\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "Noto Serif CJK TC", "", "serif"},
    {"\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "Noto Serif CJK TC", "", "serif"},
    {"\xE5\xBE\xAE\xE8\xBB\x9F\xE6\xAD\xA3\xE9\xBB\x91\xE9\xAB\x94", "Noto Sans CJK TC", "", "sans-serif"},
    {"Gulim", "Noto Sans CJK KR", "", "sans-serif"},
    {"Dotum", "Noto Sans CJK KR", "", "sans-serif"},
    {"Malgun Gothic", "Noto Sans CJK KR", "", "sans-serif"},
    {"Batang", "Noto Serif CJK KR", "", "serif"},
    {"Gungsuh", "Noto Serif CJK KR", "", "serif"},
    {"\xEA\xB5\xB4\xEB\xA6\xBC", "Noto Sans CJK KR", "", "sans-serif"},
    {"\xEB\x8F\x8B\xEC\x9B\x80", "Noto Sans CJK KR", "", "sans-serif"},
    {"\xEB\xA7\x91\xEC\x9D\x80 \xEA\xB3\xA0\xEB\x94\x95", "Noto Sans CJK KR", "", "sans-serif"},
    {"\xEB\xB0\x94\xED\x83\x95", "Noto Serif CJK KR", "", "serif"},
    {"\xEA\xB6\x81\xEC\x84\x9C", "Noto Serif CJK KR", "", "serif"},
};

// Fontconfig's default configuration is shared by the whole process.
std::mutex& fontconfig_lock() {
    static std::mutex m;
    return m;
}

std::string lower_ascii(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* generic_of(uint16_t family_code) {
    switch (family_code) {
    case 2: return "serif";
    case 4: return "monospace";
    case 5: return "cursive";
    case 6: return "fantasy";
    default: return "sans-serif";
    }
}

void append_css_name(std::string& css, const std::string& name) {
    if (!css.empty()) css += ", ";
    css += '\'';
    for (char c : name) {
        if (c == '\'' || c == '\\') css += '\\';
        css += c;
    }
    css += '\'';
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

// The table's entry for a face name as the filter sends it, or null.
const TableEntry* table_entry(const std::string& face8) {
    std::string key = lower_ascii(face8);
    if (key.empty()) return nullptr;
    for (const TableEntry& e : kTable)
        if (lower_ascii(face_as_sent(e.windows_face)) == key) return &e;
    return nullptr;
}

// The CJK family that draws a double-byte code page, or null for other code pages.
const char* cjk_family(uint32_t code_page) {
    return code_page == 932   ? "Noto Sans CJK JP"
           : code_page == 936 ? "Noto Sans CJK SC"
           : code_page == 949 ? "Noto Sans CJK KR"
           : code_page == 950 ? "Noto Sans CJK TC"
                              : nullptr;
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

std::string face_as_sent(const std::string& utf8_face) {
    std::string out;
    for (char32_t c : utf32_of(utf8_face)) {
        if (c >= 0x10000) {
            char16_t hi = char16_t(0xD800 + ((c - 0x10000) >> 10));
            char16_t lo = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            if ((hi & 0xFF) == 0) break;
            out += char(hi & 0xFF);
            if ((lo & 0xFF) == 0) break;
            out += char(lo & 0xFF);
            continue;
        }
        if ((c & 0xFF) == 0) break;
        out += char(c & 0xFF);
    }
    return out;
}

bool substitute_for(const std::string& face8, uint32_t code_page, Substitute& out) {
    if (const TableEntry* e = table_entry(face8)) {
        out = {e->windows_face, e->family, *e->file ? std::string(kWineFonts) + e->file : std::string(), e->generic};
        return true;
    }
    const char* cjk = cjk_family(code_page);
    if (cjk == nullptr) return false;
    out = {face_display_name(face8), cjk, "", "sans-serif"};
    return true;
}

std::string face_display_name(const std::string& face8) {
    if (face8.empty()) return {};
    if (const TableEntry* e = table_entry(face8)) return e->windows_face;
    std::u32string latin1;
    for (char c : face8) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) latin1 += char32_t(b);
    }
    return utf8_of(latin1);
}

double em_of_height(const FontMetrics& m, double height, bool cell_height) {
    if (!cell_height) return height;
    int32_t cell = m.ascent + m.descent;
    if (cell <= 0 || m.units_per_em <= 0) return height;
    return height * m.units_per_em / cell;
}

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
    Substitute sub;
    bool in_table = substitute_for(q.face8, q.code_page, sub);
    // A picture font (its glyphs at the symbol set's codes) asked for in a text character set
    // is drawn as text in an ordinary face, as the reference renderers draw it.
    if (in_table && sub.generic == "fantasy" && !q.symbol_set) in_table = false;
    std::string display = face_display_name(q.face8);
    std::string generic = in_table ? sub.generic : generic_of(q.family_code);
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
    append_css_name(r.css_family, display);
    if (!r.family.empty() && lower_ascii(r.family) != lower_ascii(display)) append_css_name(r.css_family, r.family);
    if (!r.css_family.empty()) r.css_family += ", ";
    r.css_family += generic;
    if (display.empty()) r.css_family = generic;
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
