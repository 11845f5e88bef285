#pragma once
// Fonts: the Windows face of a run resolved to an installed stand-in, its metrics and shaping.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace emfrender::text {

// The stand-in that the renderer's own table gives for a Windows face.
struct Substitute {
    // The Windows face as users know it (UTF-8; for a localised name its own script).
    std::string windows_face;
    // The installed family drawn in its place.
    std::string family;
    // A font file drawn directly (Wine's fonts, which fontconfig does not list), or empty.
    std::string file;
    // CSS generic family.
    std::string generic;
};

// The table's stand-in for a face name as the filter sends it (8 bits: the low byte of each
// UTF-16 unit of the LOGFONT name), then for a double-byte code page alone; false when neither
// is in the table.
bool substitute_for(const std::string& face8, uint32_t code_page, Substitute& out);

// The 8-bit form the filter makes of a UTF-8 face name: the low byte of each UTF-16 unit,
// ended at the first 0.
std::string face_as_sent(const std::string& utf8_face);

// The Windows face as text (UTF-8): the table's name, else the 8-bit bytes as Latin-1.
std::string face_display_name(const std::string& face8);

// Font design metrics in font units, the way GDI reads them.
struct FontMetrics {
    int32_t units_per_em = 2048;
    // OS/2 winAscent and winDescent (hhea when there is no OS/2 table): the cell is their sum.
    int32_t ascent = 1854, descent = 434;
    // The horizontal header's ascender and descender (what FreeType-based layouts use for the
    // top and bottom of a line); the OS/2 values when the header gives none.
    int32_t line_ascent = 1854, line_descent = 434;
    // Underline offset below the baseline and strike-out offset above it, and their thickness.
    int32_t underline_offset = 217, underline_size = 150;
    int32_t strike_offset = 530, strike_size = 102;
    // OS/2 xAvgCharWidth (what a LOGFONT's width asks the font to be), 0 when unknown.
    int32_t avg_width = 0;
};

// The em size of a font height in device units: a character height is the em itself, a cell
// height holds the internal leading too (cell = ascent + descent).
double em_of_height(const FontMetrics& m, double height, bool cell_height);

// What a run is drawn with.
struct ResolvedFont {
    // CSS font-family list: the Windows face, the stand-in, the generic family.
    std::string css_family;
    std::string family;
    std::string file;
    int32_t index = 0;
    FontMetrics metrics;
    // The face draws 8-bit codes of the symbol set at U+F000 + code.
    bool symbol_glyphs = false;
    // The face is the Symbol font: its codes have Unicode characters.
    bool symbol_unicode = false;
    // The file is drawn directly (fontconfig, and so a browser, does not know it).
    bool unlisted = false;
};

// One glyph of a shaped run: the character it is drawn for, the glyph, and its offsets and
// advance in font units.
struct ShapedGlyph {
    uint32_t cluster = 0, glyph = 0;
    int32_t x_offset = 0, y_offset = 0, x_advance = 0;
};

// One step of a glyph outline in font units, y upwards: 'M' and 'L' with a point, 'Q' with a
// control point and a point, 'C' with two control points and a point, 'Z' closing a contour.
struct OutlineStep {
    char op = 'Z';
    float p[6] = {};
};

// What a run asks for.
struct FontRequest {
    std::string face8;
    uint16_t family_code = 1;
    uint32_t code_page = 1252;
    bool symbol_set = false;
    bool bold = false, italic = false;
    auto key() const { return std::tie(face8, family_code, code_page, symbol_set, bold, italic); }
};

}  // namespace emfrender::text

namespace emfrender::text {

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // The stand-in for a request, looked up once per request.
    const ResolvedFont& resolve(const FontRequest& request);
    // A face that draws the CJK ideographs, kana and hangul, for runs the stand-in cannot draw.
    const ResolvedFont& cjk_fallback(const FontRequest& request);
    // Whether the font surely has no glyph for c (false when that cannot be told).
    bool lacks_glyph(const ResolvedFont& font, char32_t c);
    // Adds each character's advance along the run, in font units times `unit`, to adv (one
    // entry per character, ligatures counted on their first); false when the font cannot be
    // measured (adv is then left alone).
    bool advances(const ResolvedFont& font, const std::u32string& chars, const std::u32string& glyph_chars,
                  double unit, std::vector<double>& adv);
    // The character each glyph of the font is the nominal glyph of (the lowest one), made
    // once per face; null when the font's glyphs cannot be told.
    const std::unordered_map<uint32_t, char32_t>* characters_of_glyphs(const ResolvedFont& font);
    // The run shaped with a file's font, and the font's units per em; false when the file
    // cannot be read (the browser's fonts cannot give their glyphs).
    bool shape_glyphs(const std::string& file, int32_t index, const std::u32string& chars,
                      const std::u32string& glyph_chars, unsigned& units_per_em, std::vector<ShapedGlyph>& out);
    // The outline of one glyph of a file's font; empty when it draws nothing.
    void glyph_outline(const std::string& file, int32_t index, uint32_t glyph, std::vector<OutlineStep>& out);
    // HarfBuzz font of a file (scale: font units), or null when the file cannot be read.
    hb_font_t* shaper(const std::string& file, int32_t index);
    // Cairo face of a file, unhinted, over a FreeType face that only this cache uses; or null.
    cairo_font_face_t* cairo_face(const std::string& file, int32_t index);

private:
    std::map<std::tuple<std::string, uint16_t, uint32_t, bool, bool, bool>, ResolvedFont> resolved_;
    std::map<std::tuple<std::string, uint16_t, uint32_t, bool, bool, bool>, ResolvedFont> cjk_;
    std::map<std::pair<std::string, int32_t>, hb_font_t*> shapers_;
    std::map<std::pair<std::string, int32_t>, std::unordered_map<uint32_t, char32_t>> glyph_characters_;
    std::map<std::pair<std::string, int32_t>, cairo_font_face_t*> cairo_faces_;
};

}  // namespace emfrender::text
