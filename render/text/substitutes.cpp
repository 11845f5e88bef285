#include "render/text/substitutes.h"

#include <cctype>

#include "render/text/decode.h"
#include "render/text/fonts.h"

namespace emfrender::text {
namespace {

struct TableEntry {
    const char* windows_face;
    const char* family;
    // Relative to kWineFonts; empty when the family is to be found by name, which is also what
    // is_stand_in tests.
    const char* file;
    const char* generic;
};

// The closing slash matters: file names are appended directly.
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

// The table's entry for a face name as the filter sends it, or null.
const TableEntry* table_entry(const std::string& face8) {
    // Both sides are narrowed first and lower-cased after, since narrowing can yield ASCII
    // letters: U+5B8B U+4F53 becomes the bytes 8B 53, and 53 is 'S'.
    std::string key = lower_ascii(face8);
    if (key.empty()) return nullptr;
    // The first match wins, so of two names that narrow to the same bytes the earlier entry
    // answers.
    for (const TableEntry& e : kTable)
        if (lower_ascii(face_as_sent(e.windows_face)) == key) return &e;
    return nullptr;
}

}  // namespace

std::string lower_ascii(const std::string& s) {
    std::string out = s;
    // The cast keeps bytes from 0x80 up out of the negative range, where tolower is undefined.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* generic_of(uint16_t family_code) {
    switch (family_code) {
    case 2: return "serif";
    case 4: return "monospace";
    case 5: return "cursive";
    case 6: return "fantasy";
    // Codes without a case, such as 0 and 3, also end here.
    default: return "sans-serif";
    }
}

void append_css_name(std::string& css, const std::string& name) {
    if (!css.empty()) css += ", ";
    css += '\'';
    for (char c : name) {
        // A quote or backslash would otherwise end or alter the quoted name: O'Hara becomes
        // 'O\'Hara'.
        if (c == '\'' || c == '\\') css += '\\';
        css += c;
    }
    css += '\'';
}

const char* cjk_family(uint32_t code_page) {
    return code_page == 932   ? "Noto Sans CJK JP"
           : code_page == 936 ? "Noto Sans CJK SC"
           : code_page == 949 ? "Noto Sans CJK KR"
           : code_page == 950 ? "Noto Sans CJK TC"
                              : nullptr;
}

TableAnswer table_answer(const FontRequest& q) {
    TableAnswer a;
    // True also for a face missing from the table when its code page is a CJK one.
    a.in_table = substitute_for(q.face8, q.code_page, a.sub);
    // A picture font (its glyphs at the symbol set's codes) asked for in a text character set
    // is drawn as text in an ordinary face, as the reference renderers draw it.
    if (a.in_table && a.sub.generic == "fantasy" && !q.symbol_set) a.in_table = false;
    a.display = face_display_name(q.face8);
    // Chosen after the picture-font test, so a rejected Wingdings takes its generic from the
    // family code instead of "fantasy". a.sub stays filled in that case, so in_table must be
    // checked before using it.
    a.generic = a.in_table ? a.sub.generic : generic_of(q.family_code);
    return a;
}

std::string css_family_list(const std::string& display, const std::string& family, const std::string& generic) {
    if (display.empty()) return generic;
    std::string css;
    append_css_name(css, display);
    if (!family.empty() && lower_ascii(family) != lower_ascii(display)) append_css_name(css, family);
    return css + ", " + generic;
}

std::vector<std::string> table_faces() {
    std::vector<std::string> faces;
    for (const TableEntry& e : kTable) faces.emplace_back(e.windows_face);
    return faces;
}

bool is_stand_in(const std::string& family) {
    std::string key = lower_ascii(family);
    for (const TableEntry& e : kTable)
        if (!*e.file && lower_ascii(e.family) == key) return true;
    return false;
}

// Keeps the low byte of each UTF-16 unit and stops at the first zero byte, as a C string would.
// ASCII names pass unchanged.
std::string face_as_sent(const std::string& utf8_face) {
    std::string out;
    for (char32_t c : utf32_of(utf8_face)) {
        // Characters past U+FFFF count as two units. U+1F600 is D83D DE00: the first gives 3D, the
        // second has a zero low byte and ends the name.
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
        // An empty file must stay empty; joined to the prefix it would become the path of the
        // directory.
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
    // A table hit restores the full UTF-8 name that narrowing had lost.
    if (const TableEntry* e = table_entry(face8)) return e->windows_face;
    std::u32string latin1;
    for (char c : face8) {
        auto b = static_cast<unsigned char>(c);
        // Other bytes are read as Latin-1, so E9 becomes U+00E9; control bytes are dropped. A name
        // made up of control bytes comes out empty, and css_family_list then returns the generic
        // alone.
        if (b >= 0x20 && b != 0x7F) latin1 += char32_t(b);
    }
    return utf8_of(latin1);
}

// Turns a requested height into an em size. A character height is the em already; a cell height
// spans ascent plus descent and is scaled down or up by the font's proportions.
double em_of_height(const FontMetrics& m, double height, bool cell_height) {
    if (!cell_height) return height;
    int32_t cell = m.ascent + m.descent;
    // Guards the division: metrics without a positive cell or em leave the height as it is.
    if (cell <= 0 || m.units_per_em <= 0) return height;
    // With 1000 units per em, ascent 900 and descent 300, a cell height of 24 gives 24 * 1000 /
    // 1200 = 20. height is a double, so no step truncates.
    return height * m.units_per_em / cell;
}

}  // namespace emfrender::text
