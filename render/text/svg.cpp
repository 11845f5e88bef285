#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "render/scene/markup.h"
#include "render/scene/number.h"
#include "render/text/decode.h"
#include "render/text/fonts.h"
#include "render/text/layout.h"
#include "render/text/text.h"

namespace emfrender::text {
namespace {

// The room put_text_number may need: the digits of any double (1.8e308 has 309) and a sign.
constexpr size_t kTextNumberRoom = 320;

// A number with at most two decimals, trailing zeros dropped: the hundredths nearest v, halves
// away from zero (positions repeat per character, so this is written by hand rather than
// through the general formatter). Needs kTextNumberRoom bytes at p; returns the end.
char* put_text_number(char* p, double v) {
    if (!std::isfinite(v)) v = 0;
    if (std::abs(v) >= 1e15) return put_fixed_chars(p, p + kTextNumberRoom, v, 0);
    // Rounded as llround rounds: the scaled value less its integer part is exact.
    const double scaled = v * 100;
    auto hundredths = int64_t(scaled);
    const double rest = scaled - double(hundredths);
    hundredths += (rest >= 0.5) - (rest <= -0.5);
    if (hundredths == 0) {
        *p = '0';
        return p + 1;
    }
    *p = '-';
    p += hundredths < 0;
    const uint64_t h = hundredths < 0 ? uint64_t(0) - uint64_t(hundredths) : uint64_t(hundredths);
    const uint64_t whole = h / 100;
    if (whole <= UINT32_MAX) {
        p = number_detail::put_digits(p, uint32_t(whole));
    } else {
        char digits[24];
        char* const end = digits + sizeof digits;
        char* q = end;
        for (uint64_t w = whole; w != 0; w /= 10) *--q = char('0' + w % 10);
        std::memcpy(p, q, size_t(end - q));
        p += end - q;
    }
    const unsigned frac = unsigned(h - whole * 100);
    if (frac != 0) {
        p[0] = '.';
        std::memcpy(p + 1, number_detail::kDigitPairs + 2 * frac, 2);
        p += frac % 10 ? 3 : 2;
    }
    return p;
}

void number(std::string& out, double v) {
    char buf[kTextNumberRoom];
    out.append(buf, size_t(put_text_number(buf, v) - buf));
}

// A number as printf's %.6g writes it.
void general6(std::string& out, double v) {
    char buf[32];
    out.append(buf, put_general_chars(buf, buf + sizeof buf, v, 6));
}

void colour(std::string& out, const char* name, Rgba c) {
    static const char kHex[] = "0123456789abcdef";
    out += ' ';
    out += name;
    const char hex[9] = {'=', '"', '#', kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4],
                         kHex[c.g & 15], kHex[c.b >> 4], kHex[c.b & 15]};
    out.append(hex, sizeof hex);
    out += '"';
    if (c.a != 255) {
        out += ' ';
        out += name;
        out += "-opacity=\"";
        number(out, c.a / 255.0);
        out += '"';
    }
}

// Characters as XML text, in UTF-8: markup escaped, characters XML cannot hold replaced
// (controls by spaces, surrogates, non-characters and values past Unicode by U+FFFD).
void text_escaped(std::string& out, const std::u32string& chars) {
    char buf[256];
    char* w = buf;
    for (char32_t c : chars) {
        // Room for the longest form, "&amp;".
        if (w > buf + sizeof buf - 8) out.append(buf, size_t(w - buf)), w = buf;
        if (c < 0x20) c = U' ';
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            switch (c) {
            case U'&': std::memcpy(w, "&amp;", 5), w += 5; break;
            case U'<': std::memcpy(w, "&lt;", 4), w += 4; break;
            case U'>': std::memcpy(w, "&gt;", 4), w += 4; break;
            default: *w++ = char(c);
            }
        } else if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *w++ = char(0xE0 | (c >> 12));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        } else {
            *w++ = char(0xF0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3F));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        }
    }
    out.append(buf, size_t(w - buf));
}

// A run whose characters each have a position: the first at the element's x, each other in
// a tspan of its own. (A list of positions in one x attribute says the same, but some
// viewers, librsvg among them, take only its first value and lay the rest out themselves.)
void positioned_chars(std::string& out, const TextOp& run) {
    std::u32string one(1, U' ');
    for (size_t i = 0; i < run.chars.size(); ++i) {
        one[0] = run.chars[i];
        if (i == 0) {
            text_escaped(out, one);
            continue;
        }
        out += "<tspan x=\"";
        number(out, run.x[i]);
        out += "\">";
        text_escaped(out, one);
        out += "</tspan>";
    }
}

bool is_identity(const Affine& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1; }

void transform(std::string& out, const TextOp& run) {
    if (run.angle == 0 && is_identity(run.glyph_map)) return;
    out += " transform=\"translate(";
    number(out, run.origin_x);
    out += ' ';
    number(out, run.origin_y);
    out += ')';
    if (!is_identity(run.glyph_map)) {
        out += " matrix(";
        general6(out, run.glyph_map.a);
        out += ' ';
        general6(out, run.glyph_map.b);
        out += ' ';
        general6(out, run.glyph_map.c);
        out += ' ';
        general6(out, run.glyph_map.d);
        out += " 0 0)";
    }
    if (run.angle != 0) {
        out += " rotate(";
        number(out, -run.angle);
        out += ')';
    }
    out += " translate(";
    number(out, -run.origin_x);
    out += ' ';
    number(out, -run.origin_y);
    out += ")\"";
}

// The opaque box behind a run.
void box_rect(std::string& out, const TextOp& run) {
    out += "<rect x=\"";
    number(out, run.box_x);
    out += "\" y=\"";
    number(out, run.box_y);
    out += "\" width=\"";
    number(out, std::abs(run.box_w));
    out += "\" height=\"";
    number(out, std::abs(run.box_h));
    out += '"';
    colour(out, "fill", run.box_colour);
    transform(out, run);
    out += "/>";
}

// An underline or strike-out bar `offset` below the baseline.
void bar(std::string& out, const TextOp& run, double offset) {
    out += "<rect x=\"";
    number(out, run.x.empty() ? run.origin_x : run.x.front());
    out += "\" y=\"";
    number(out, run.baseline_y + offset - run.line_thickness / 2);
    out += "\" width=\"";
    number(out, run.width);
    out += "\" height=\"";
    number(out, run.line_thickness);
    out += "\"/>";
}

}  // namespace

struct SvgGlyphs::State {
    FontCache& fonts;
    // A number for each font file and face index, and the glyphs already written (with an
    // outline or none).
    std::map<std::pair<std::string, int32_t>, int> font_ids;
    std::map<std::pair<int, uint32_t>, bool> written;
    std::vector<OutlineStep> steps;
    explicit State(FontCache& f) : fonts(f) {}

    // The glyph's definition, written before its first use; false when it draws nothing.
    bool define(std::string& out, const TextOp& run, int font_id, uint32_t glyph) {
        auto [it, fresh] = written.try_emplace({font_id, glyph}, false);
        if (!fresh) return it->second;
        fonts.glyph_outline(run.font_file, run.font_index, glyph, steps);
        if (steps.empty()) return false;
        // SVG path data in font units with y upwards.
        std::string d;
        for (const OutlineStep& s : steps) {
            d += s.op;
            const int n = s.op == 'C' ? 6 : s.op == 'Q' ? 4 : s.op == 'Z' ? 0 : 2;
            for (int i = 0; i < n; ++i) {
                if (i) d += ' ';
                number(d, s.p[i]);
            }
        }
        out += "<defs><path id=\"t" + std::to_string(font_id) + "_" + std::to_string(glyph) + "\" d=\"";
        out += d;
        out += "\"/></defs>";
        return it->second = true;
    }
};

SvgGlyphs::SvgGlyphs(FontCache& fonts) : s_(std::make_unique<State>(fonts)) {}
SvgGlyphs::~SvgGlyphs() = default;

bool SvgGlyphs::write_run(std::string& out, const TextOp& run, const std::string& clip_attr) {
    if (run.font_file.empty() || !(run.size > 0) || !std::isfinite(run.size)) return false;
    unsigned upem = 0;
    std::vector<ShapedGlyph> glyphs;
    if (!s_->fonts.shape_glyphs(run.font_file, run.font_index, run.chars, run.glyph_chars, upem, glyphs) || upem == 0)
        return false;
    const int font_id = s_->font_ids.try_emplace({run.font_file, run.font_index}, int(s_->font_ids.size())).first->second;
    const double unit = run.size / upem;
    // Each glyph where the PNG writer puts it: the shaped glyphs of each character from its x.
    std::string uses;
    unsigned cluster = ~0u;
    double within = 0;
    for (const ShapedGlyph& g : glyphs) {
        const unsigned c = g.cluster;
        if (c >= run.x.size() || c >= run.chars.size()) continue;
        if (c != cluster) cluster = c, within = 0;
        if (run.chars[c] >= 0x20 && s_->define(out, run, font_id, g.glyph)) {
            uses += "<use xlink:href=\"#t" + std::to_string(font_id) + "_" + std::to_string(g.glyph) +
                    "\" transform=\"matrix(";
            general6(uses, unit);
            uses += " 0 0 ";
            general6(uses, -unit);
            uses += ' ';
            number(uses, run.x[c] + within + g.x_offset * unit);
            uses += ' ';
            number(uses, run.baseline_y - g.y_offset * unit);
            uses += ")\"/>";
        }
        within += g.x_advance * unit;
    }
    out += "<g";
    out += clip_attr;
    out += '>';
    if (run.box_w != 0 && run.box_h != 0) box_rect(out, run);
    out += "<g";
    colour(out, "fill", run.colour);
    transform(out, run);
    out += '>';
    out += uses;
    if (run.underline) bar(out, run, run.underline_offset);
    if (run.strike) bar(out, run, -run.strike_offset);
    out += "</g></g>";
    return true;
}

void write_svg(std::string& out, const TextOp& run, const std::string& clip_attr, SvgGlyphs& glyphs) {
    if (run.outlined_in_svg && !run.chars.empty() && glyphs.write_run(out, run, clip_attr)) return;
    write_svg(out, run, clip_attr);
}

void write_svg(std::string& out, const TextOp& run, const std::string& clip_attr) {
    if (run.chars.empty()) return;
    bool turned = run.angle != 0 || !is_identity(run.glyph_map);
    bool box = run.box_w != 0 && run.box_h != 0;
    bool group = box || (turned && !clip_attr.empty());
    if (group) out += "<g" + clip_attr + ">";
    if (box) box_rect(out, run);
    out += "<text xml:space=\"preserve\" x=\"";
    bool positioned = run.explicit_x && run.x.size() == run.chars.size();
    if (positioned) {
        number(out, run.x.front());
    } else if (run.explicit_x) {
        // Through a buffer: a position for every character.
        char buf[2048];
        char* w = buf;
        for (size_t i = 0; i < run.x.size(); ++i) {
            if (size_t(buf + sizeof buf - w) < kTextNumberRoom + 1) out.append(buf, size_t(w - buf)), w = buf;
            if (i) *w++ = ' ';
            w = put_text_number(w, run.x[i]);
        }
        out.append(buf, size_t(w - buf));
    } else {
        double start = run.x.empty() ? run.origin_x : run.x.front();
        number(out, run.anchor == 1 ? start + run.width / 2 : run.anchor == 2 ? start + run.width : start);
    }
    out += "\" y=\"";
    number(out, run.baseline_y);
    out += "\" font-family=\"";
    append_xml_escaped(out, run.css_family);
    out += "\" font-size=\"";
    number(out, run.size);
    out += '"';
    if (run.weight >= 600) out += " font-weight=\"bold\"";
    if (run.italic) out += " font-style=\"italic\"";
    if (run.underline || run.strike) {
        out += " text-decoration=\"";
        out += run.underline && run.strike ? "underline line-through" : run.underline ? "underline" : "line-through";
        out += '"';
    }
    if (!run.explicit_x && run.anchor != 0) out += run.anchor == 1 ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    colour(out, "fill", run.colour);
    transform(out, run);
    if (!group) out += clip_attr;
    out += '>';
    if (positioned) positioned_chars(out, run);
    else text_escaped(out, run.chars);
    out += "</text>";
    if (group) out += "</g>";
}

}  // namespace emfrender::text
