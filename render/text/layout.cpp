/*
 * Collects the characters of a text run as they arrive and, when the run ends, turns them into one
 * positioned drawing operation. The style, charset and face handlers set state that lasts from run
 * to run, while a begin item opens a run and clears its characters. Characters, control codes and
 * spacing values count only while a run is open, and a spacing value belongs to the character just
 * before it. The end item calls finish, which picks the font, decodes the characters, finds their
 * advances and places them. The pen offset that finish keeps lets a later run continue on the same
 * baseline.
 */
#include "render/text/layout.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

#include "host/calls.h"
#include "render/scene/scene.h"
#include "render/text/decode.h"
#include "render/text/fonts.h"
#include "render/text/text.h"

namespace emfrender::text {
namespace {

// The masks overlap: centre (6) contains the right bit (2) and baseline (24) contains the bottom
// bit (8). Tests therefore compare the whole wider mask first and the single bit after it.
constexpr unsigned kUpdateCp = 1, kRight = 2, kCentre = 6, kBottom = 8, kBaseline = 24;
constexpr uint32_t kSpacingTag = 62;
// Height of the default font of a device context, in device units, for runs before any font.
constexpr double kDefaultHeight = 16;

// One code as received, with the charset in force when it arrived. For a control unit ch is
// already the final character and skips decoding; dx means something only when has_dx is set.
struct Unit {
    uint16_t ch = 0;
    uint32_t code = 0;
    bool control = false;
    bool has_dx = false;
    int32_t dx = 0;
};

bool is_high(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Returns the start and moves the pen in one call. With pen 0 and width 100, left alignment starts
// at 0 and leaves the pen at 100, right starts at -100 and leaves it at -100, and centre starts at
// -50 and leaves the pen where it was.
double run_start(unsigned align, double width, double& pen) {
    double start = pen;
    if ((align & kCentre) == kCentre) {
        start = pen - width / 2;
    } else if (align & kRight) {
        start = pen - width;
        pen -= width;
    } else {
        pen += width;
    }
    return start;
}

// With ascent 12 and descent 3 on a y-down page, baseline alignment gives 0, bottom gives -3 (the
// baseline sits above the point) and top gives 12.
double baseline_offset(unsigned align, double ascent, double descent) {
    if ((align & kBaseline) == kBaseline) return 0;
    if (align & kBottom) return -descent;
    return ascent;
}

double run_angle(double orientation_tenths, const Affine& to_device) {
    double t = std::fmod(orientation_tenths / 10, 360.0) * std::numbers::pi / 180;
    // A unit vector along the baseline goes through the map and its angle is read back; y is
    // negated both ways because the page runs downwards. 900 tenths under the identity stays 90
    // degrees, and under a map that flips y it becomes 270. A vector that collapses to zero or is
    // not finite leaves the font's own angle.
    PointD v = to_device.apply_vector({std::cos(t), -std::sin(t)});
    double angle = orientation_tenths / 10;
    if (std::isfinite(v.x) && std::isfinite(v.y) && (v.x != 0 || v.y != 0))
        angle = std::atan2(-v.y, v.x) * 180 / std::numbers::pi;
    angle = std::fmod(angle, 360.0);
    if (!std::isfinite(angle)) return 0;
    if (angle < 0) angle += 360;
    // Rounding removes trigonometric noise, so equal directions compare equal in finish. It can
    // also lift 359.9999999 to 360, which is why the range is reduced once more afterwards.
    angle = std::round(angle * 1e6) / 1e6;
    if (angle >= 360) angle -= 360;
    return angle;
}

struct TextBuilder::State {
    std::shared_ptr<FontCache> fonts;
    Decoder decoder;
    bool bold = false, italic = false, underline = false, strike = false;
    uint32_t height = 0;
    // The last charset other than UTF-16, which decides the code page and the symbol set;
    // char_code is the one stamped on each arriving character.
    uint32_t font_code = 0x14E40100;
    uint32_t char_code = 0x14E40100;
    uint16_t family = 1;
    std::string face;

    bool in_run = false;
    int32_t ref_x = 0, ref_y = 0;
    unsigned align = 0, last_align = 0;
    double orientation = 0;
    std::vector<Unit> units;

    // Where the last run in update-position mode left the pen: its reference point in device
    // units, its angle, and the offset along the baseline.
    bool cp_valid = false;
    double cp_x = 0, cp_y = 0, cp_angle = 0, cp_pen = 0;
    std::set<std::string> warned;

    // The run starts with item 0x324, whose point is the record's own.
    bool rotated_start = false;

    // Dropping the units here means that a run begun before the previous one ended replaces it.
    void start_run(int32_t x, int32_t y, unsigned flags, double orient, bool rotated) {
        in_run = true, ref_x = x, ref_y = y, align = flags, orientation = orient, rotated_start = rotated;
        units.clear();
    }
    bool finish(const TextContext& ctx, TextOp& out, std::vector<Warning>& warnings);
    std::u32string decode(const ResolvedFont& font, uint32_t code_page, std::vector<double>& dx, bool& all_dx,
                          std::u32string& glyph_chars);
};

// Gives one character and one dx entry per unit, except that a surrogate pair becomes one of each.
// glyph_chars stays empty unless the font is the Symbol font; all_dx ends true only if each unit
// had a spacing value.
std::u32string TextBuilder::State::decode(const ResolvedFont& font, uint32_t code_page, std::vector<double>& dx,
                                          bool& all_dx, std::u32string& glyph_chars) {
    std::u32string chars;
    glyph_chars.clear();
    all_dx = true;
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        double d = u.dx;
        bool has = u.has_dx;
        char32_t c = u.ch;
        if (u.control) {
            c = u.ch;
        } else if (font.symbol_glyphs) {
            c = symbol_code_point(u.ch);
        } else if (font.symbol_unicode) {
            // Both forms of a code meet here: 0xF061 becomes 0x61, and 0x61 stays. A code without
            // a Unicode character falls back to its symbol code point.
            uint16_t v = (u.ch >= 0xF020 && u.ch <= 0xF0FF) ? uint16_t(u.ch - 0xF000) : u.ch;
            char32_t m = symbol_font_unicode(v);
            c = m != 0 ? m : symbol_code_point(v);
            // Control characters that came before the first symbol code have no entry yet; spaces
            // fill their places so that both strings keep the same indices.
            glyph_chars.resize(chars.size(), U' ');
            glyph_chars += v;
        } else if (u.code == kUtf16Code) {
            if (is_high(c) && i + 1 < units.size() && !units[i + 1].control && units[i + 1].code == kUtf16Code &&
                is_low(units[i + 1].ch)) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The pair's two spacing
                // values are added, and the pair counts as spaced only if both halves are.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1].ch - 0xDC00);
                d += units[i + 1].dx;
                has = has && units[i + 1].has_dx;
                ++i;
            } else if (is_high(c) || is_low(c)) {
                c = 0xFFFD;
            }
        } else if (u.code == kSymbolCode) {
            c = u.ch;
        } else {
            c = decoder.decode(u.ch, code_page);
        }
        chars += c;
        if (!glyph_chars.empty() && glyph_chars.size() < chars.size()) glyph_chars += c;
        dx.push_back(d);
        all_dx = all_dx && has;
    }
    return chars;
}

bool TextBuilder::State::finish(const TextContext& ctx, TextOp& out, std::vector<Warning>& warnings) {
    // Cleared before anything can fail, so later characters are ignored until the next begin item.
    // A false return leaves out and the stored pen unchanged.
    in_run = false;
    if (units.empty()) return false;
    FontRequest q;
    q.face8 = face;
    q.family_code = family;
    q.symbol_set = font_code == kSymbolCode;
    q.code_page = q.symbol_set ? 1252 : code_page_of(font_code);
    q.bold = bold, q.italic = italic;
    // Kept apart from the request's page: the font is still looked up under the charset's page,
    // while decoding may switch to the face's page or, if that leaves 1252, to that of the
    // context's charset.
    uint32_t decode_page = q.code_page;
    if (decode_page == 1252 && code_page_of_face(face) != 0) decode_page = code_page_of_face(face);
    // The font's own character set decides the 8-bit characters the filter sends as 1252.
    if (ctx.has_font && decode_page == 1252 && !q.symbol_set && code_page_of_charset(ctx.charset) != 0)
        decode_page = code_page_of_charset(ctx.charset);
    const unsigned flags = ctx.align >= 0 ? unsigned(ctx.align) : align;
    // An alignment from the context replaces the run's own flags, and the stored pen is then
    // neither read nor written; the movement goes back in out.advance instead.
    const bool own_position = ctx.align >= 0;
    // An escapement of whole turns is upright.
    if (ctx.has_font) orientation = ctx.escapement % 3600 == 0 ? 0 : double(ctx.escapement);
    // The record's spacing values, one per character (x of each pair): where the filter's
    // differ (paired values read one per character), the record's count.
    if (ctx.spacing != nullptr) {
        // The count is compared with the units before surrogate pairs are joined: five units need
        // five values, or ten when paired. Any other count keeps the values that came with the
        // characters.
        size_t step = ctx.spacing_pairs ? 2 : 1;
        if (ctx.spacing->size() == step * units.size())
            for (size_t i = 0; i < units.size(); ++i) units[i].has_dx = true, units[i].dx = (*ctx.spacing)[step * i];
    }

    const ResolvedFont* font = &fonts->resolve(q);
    std::vector<double> dx;
    bool all_dx = false;
    std::u32string glyph_chars;
    std::u32string chars;
    const std::unordered_map<uint32_t, char32_t>* of =
        ctx.glyph_indices ? fonts->characters_of_glyphs(*font) : nullptr;
    if (of != nullptr) {
        // Glyph indices, drawn as the glyphs of those indices in the face that draws the run:
        // each as the character the face maps to it (U+FFFD for a glyph no character maps to).
        all_dx = true;
        for (const Unit& u : units) {
            auto it = of->find(u.ch);
            chars += u.control ? char32_t(u.ch) : it != of->end() ? it->second : U'\uFFFD';
            dx.push_back(u.dx);
            all_dx = all_dx && u.has_dx;
        }
    } else {
        chars = decode(*font, decode_page, dx, all_dx, glyph_chars);
    }
    // One missing character from U+2E80 up moves the whole run to the fallback, as the operation
    // carries a single font. Glyph indices are left out because they belong to the face already
    // chosen.
    if (!font->symbol_glyphs && !ctx.glyph_indices) {
        for (char32_t c : chars) {
            if (c >= 0x2E80 && fonts->lacks_glyph(*font, c)) {
                font = &fonts->cjk_fallback(q);
                break;
            }
        }
    }
    if (decoder.lacks_converter(decode_page) && warned.insert("code page " + std::to_string(decode_page)).second)
        warnings.push_back({"code page " + std::to_string(decode_page) +
                                " cannot be decoded on this system: its characters are drawn as Latin-1",
                            -1});
    if (font->file.empty() && warned.insert(face).second)
        warnings.push_back({"no installed font for the face '" + face_display_name(face) + "'", -1});

    // Spacing values run along the baseline: their scale is that of the map in its direction.
    double turn = std::fmod(orientation / 10, 360.0) * std::numbers::pi / 180;
    PointD x_axis = ctx.to_device.apply_vector({std::cos(turn), -std::sin(turn)});
    PointD y_axis = ctx.to_device.apply_vector({0, 1});
    // Under a map that scales x by 2 and y by 3, an upright run has sx 2 and one turned by 90
    // degrees has sx 3; sy is 3 for both.
    double sx = std::hypot(x_axis.x, x_axis.y);
    double sy = std::hypot(y_axis.x, y_axis.y);
    double logical_height = ctx.has_font ? std::fabs(double(ctx.font_height)) : double(height);
    double h_dev = logical_height == 0 ? kDefaultHeight : logical_height * sy;
    const FontMetrics& m = font->metrics;
    // A positive LOGFONT height is the cell's (the em less the internal leading).
    double size = em_of_height(m, h_dev, ctx.has_font && ctx.font_height > 0);
    // Written as a negation so that a NaN size is refused too.
    if (!(size > 0) || !std::isfinite(size) || !std::isfinite(sx)) return false;
    // Device units per font unit: a size of 20.48 with 2048 units per em gives 0.01.
    double unit = size / m.units_per_em;

    std::vector<double> adv(chars.size(), 0.0);
    // Given spacing is used only when it covers the entire run; otherwise the font's advances
    // serve, or half an em per character when the font cannot be measured.
    if (all_dx) {
        for (size_t i = 0; i < chars.size(); ++i) adv[i] = dx[i] * sx;
    } else if (!fonts->advances(*font, chars, glyph_chars, unit, adv)) {
        for (double& a : adv) a = size / 2;
    }
    // A LOGFONT width other than the font's own average makes the face narrower or wider.
    double condense = 1;
    if (ctx.has_font && ctx.font_width != 0 && m.avg_width > 0) {
        // The requested width over the natural average width, both in device units: width 8 at
        // scale 1 against 1000 font units at 0.01 gives 0.8. Ratios outside 0.05 to 20, or within
        // 0.001 of 1, leave the face as it is.
        double k = std::fabs(double(ctx.font_width)) * sx / (m.avg_width * unit);
        if (std::isfinite(k) && k > 0.05 && k < 20 && std::fabs(k - 1) > 1e-3) condense = k;
    }
    // Explicit spacing is already the final distance, so only measured advances shrink or grow
    // with the glyphs.
    if (!all_dx)
        for (double& a : adv) a *= condense;
    double width = 0;
    for (double a : adv) width += a;

    PointD ref{double(ref_x), double(ref_y)};
    if ((flags & kUpdateCp) && (own_position || !rotated_start) && ctx.has_position) ref = ctx.position;
    PointD p = ctx.to_device.apply(ref);
    double angle = run_angle(orientation, ctx.to_device);
    double pen = 0;
    if ((flags & kUpdateCp) && !own_position) {
        // A run continues the last one only if its reference point and angle match. The tolerance
        // is half a device unit, or a thousandth of the size when that is larger: 1 unit at size
        // 1000.
        double tol = std::max(0.5, size * 1e-3);
        if (cp_valid && std::abs(p.x - cp_x) <= tol && std::abs(p.y - cp_y) <= tol && std::abs(angle - cp_angle) < 1e-6)
            pen = cp_pen;
    }
    // This also advances pen, so the pen must be stored after it.
    double start = run_start(flags, width, pen);
    if ((flags & kUpdateCp) && !own_position) cp_valid = true, cp_x = p.x, cp_y = p.y, cp_angle = angle, cp_pen = pen;

    out = TextOp{};
    out.chars = std::move(chars);
    out.glyph_chars = std::move(glyph_chars);
    out.x.resize(out.chars.size());
    // Positions are those of the unturned baseline; the turn is carried separately in out.angle.
    double at = p.x + start;
    for (size_t i = 0; i < adv.size(); ++i) {
        out.x[i] = at;
        at += adv[i];
    }
    out.ascent = m.line_ascent * unit;
    out.descent = m.line_descent * unit;
    out.origin_x = p.x, out.origin_y = p.y;
    out.baseline_y = p.y + baseline_offset(flags, out.ascent, out.descent);
    out.angle = angle;
    out.size = size;
    out.css_family = font->css_family;
    out.font_file = font->file;
    out.font_index = font->index;
    out.outlined_in_svg = font->unlisted || font->symbol_glyphs || font->symbol_unicode;
    out.family = font->family;
    out.weight = bold ? 700 : 400;
    out.italic = italic, out.underline = underline, out.strike = strike;
    out.colour = ctx.text_colour;
    out.explicit_x = all_dx;
    out.anchor = all_dx ? 0 : (flags & kCentre) == kCentre ? 1 : (flags & kRight) ? 2 : 0;
    if (own_position && (flags & kUpdateCp)) out.advance = pen;
    out.width = width;
    out.underline_offset = m.underline_offset * unit;
    out.strike_offset = m.strike_offset * unit;
    out.line_thickness = std::max(m.underline_size * unit, 1e-3);
    if (ctx.opaque) {
        out.box_x = p.x + start, out.box_y = out.baseline_y - out.ascent;
        out.box_w = width, out.box_h = out.ascent + out.descent;
        out.box_colour = ctx.background;
        out.box_colour.a = 255;
    }
    if (condense != 1) {
        // The glyphs narrowed along the baseline about the origin: the map turns with the
        // run, and the positions are set back so that the map puts them where they are.
        double t = angle * std::numbers::pi / 180, c = std::cos(t), sn = std::sin(t), f = condense;
        // Scales by f along the run and by 1 across it: at angle 0 the diagonal is f, 1 and at 90
        // degrees 1, f. Positions are divided to match: with the origin at 100 and f 0.5, x 120 is
        // stored as 140, which the map brings back to 120.
        out.glyph_map = {f * c * c + sn * sn, (1 - f) * c * sn, (1 - f) * c * sn, f * sn * sn + c * c, 0, 0};
        for (double& x : out.x) x = p.x + (x - p.x) / f;
        out.box_x = p.x + (out.box_x - p.x) / f, out.box_w /= f;
        out.width /= f;
    }
    return true;
}

TextBuilder::TextBuilder(std::shared_ptr<FontCache> fonts) : s_(std::make_unique<State>()) {
    s_->fonts = fonts ? std::move(fonts) : make_font_cache();
}
TextBuilder::~TextBuilder() = default;

// With a equal to 9, b is the height, which finish uses only when the context has no font. With a
// equal to 8, b selects the style and a nonzero c turns it on.
void TextBuilder::on_font_style(uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    if (a == 9) {
        s_->height = b;
        return;
    }
    if (a != 8) return;
    bool on = c != 0;
    switch (b) {
    case 2: s_->bold = on; break;
    case 3: s_->italic = on; break;
    case 4: s_->underline = on; break;
    case 12: s_->strike = on; break;
    default: break;
    }
}

void TextBuilder::on_charset(uint32_t code) {
    s_->char_code = code;
    if (code != kUtf16Code) s_->font_code = code;
}

void TextBuilder::on_face(uint16_t family, const char* face) {
    s_->family = family;
    s_->face = face != nullptr ? std::string(face) : std::string();
}

void TextBuilder::on_char(uint16_t ch) {
    if (s_->in_run) s_->units.push_back({ch, s_->char_code, false, false, 0});
}

// These become control units, so no code page or symbol mapping touches them; shape_run later
// measures them as spaces.
void TextBuilder::on_text_code(uint16_t code) {
    if (!s_->in_run) return;
    if (code == 1) s_->units.push_back({u'\t', s_->char_code, true, false, 0});
    if (code == 5) s_->units.push_back({u'\n', s_->char_code, true, false, 0});
}

void TextBuilder::on_tagged(uint32_t tag, uint32_t, uint32_t v1, uint32_t) {
    if (tag != kSpacingTag || !s_->in_run || s_->units.empty()) return;
    Unit& u = s_->units.back();
    // The first value for a character wins. The cast keeps negative spacing: 0xFFFFFFFF becomes
    // -1.
    if (u.has_dx) return;
    u.has_dx = true;
    u.dx = int32_t(v1);
}

// True only when an end item yields an operation in out. A begin item whose payload cannot be read
// changes nothing.
bool TextBuilder::on_item(uint16_t code, const uint8_t* payload, uint16_t size, const TextContext& ctx, TextOp& out,
                          std::vector<Warning>& warnings) {
    State& s = *s_;
    switch (code) {
    case EMF_ITEM_TEXT_BEGIN: {
        emfhost::calls::TextBegin begin;
        if (!emfhost::calls::read(emfhost::calls::Payload(payload, size), begin)) return false;
        s.last_align = begin.align & 0xFF;
        s.start_run(begin.at.x, begin.at.y, s.last_align, 0, false);
        return false;
    }
    case EMF_ITEM_TEXT_BEGIN_ROTATED: {
        emfhost::calls::TextBeginRotated begin;
        if (!emfhost::calls::read(emfhost::calls::Payload(payload, size), begin)) return false;
        // A rotated start takes the alignment of the last plain start. The item holds the negated
        // angle, so -900 becomes 900, a quarter turn counter-clockwise.
        s.start_run(begin.at.x, begin.at.y, s.last_align, -double(begin.minus_orientation), true);
        return false;
    }
    case EMF_ITEM_CHARS_END:
        if (!s.in_run) return false;
        return s.finish(ctx, out, warnings);
    default: return false;
    }
}


}  // namespace emfrender::text
