#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "render/scene/markup.h"
#include "render/scene/number.h"
#include "render/text/decode.h"
#include "render/text/text.h"

namespace emfrender::text {
namespace {

// A number with at most two decimals, trailing zeros dropped (positions repeat per character,
// so this is written by hand rather than through the general formatter).
void number(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    if (std::abs(v) >= 1e15) {
        // Room for the digits of any double (1.8e308 has 309).
        char buf[320];
        out.append(buf, put_fixed_chars(buf, buf + sizeof buf, v, 0));
        return;
    }
    auto hundredths = static_cast<int64_t>(std::llround(v * 100));
    if (hundredths == 0) {
        out += '0';
        return;
    }
    if (hundredths < 0) out += '-';
    uint64_t h = hundredths < 0 ? uint64_t(0) - uint64_t(hundredths) : uint64_t(hundredths);
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t whole = h / 100;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out.append(p, end);
    unsigned frac = unsigned(h % 100);
    if (frac == 0) return;
    out += '.';
    out += char('0' + frac / 10);
    if (frac % 10 != 0) out += char('0' + frac % 10);
}

void colour(std::string& out, const char* name, Rgba c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=\"#%02x%02x%02x\"", name, c.r, c.g, c.b);
    out += buf;
    if (c.a != 255) {
        out += ' ';
        out += name;
        out += "-opacity=\"";
        number(out, c.a / 255.0);
        out += '"';
    }
}

// Characters as XML text: markup escaped, characters XML cannot hold replaced.
void text_escaped(std::string& out, const std::u32string& chars) {
    std::u32string clean;
    clean.reserve(chars.size());
    for (char32_t c : chars) {
        if (c == U'\t' || c == U'\n' || c == U'\r' || c < 0x20) c = U' ';
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) c = 0xFFFD;
        clean += c;
    }
    std::string utf8 = utf8_of(clean);
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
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
        char buf[160];
        std::snprintf(buf, sizeof buf, " matrix(%.6g %.6g %.6g %.6g 0 0)", run.glyph_map.a, run.glyph_map.b,
                      run.glyph_map.c, run.glyph_map.d);
        out += buf;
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

}  // namespace

void write_svg(std::string& out, const TextOp& run, const std::string& clip_attr) {
    if (run.chars.empty()) return;
    bool turned = run.angle != 0 || !is_identity(run.glyph_map);
    bool box = run.box_w != 0 && run.box_h != 0;
    bool group = box || (turned && !clip_attr.empty());
    if (group) out += "<g" + clip_attr + ">";
    if (box) {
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
    out += "<text xml:space=\"preserve\" x=\"";
    if (run.explicit_x) {
        for (size_t i = 0; i < run.x.size(); ++i) {
            if (i) out += ' ';
            number(out, run.x[i]);
        }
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
    text_escaped(out, run.chars);
    out += "</text>";
    if (group) out += "</g>";
}

}  // namespace emfrender::text
