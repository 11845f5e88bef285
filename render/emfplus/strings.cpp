/*
 * Turns strings and driver glyphs into scene text runs, measuring in world units and mapping to
 * device units only at the end. Both entry points resolve a face once, take a width for each
 * character from the shaper, and hand characters, widths and a baseline origin to one builder that
 * applies the style's map. Box layout first splits the text into lines, because vertical alignment
 * needs their count before the first baseline is known. Results are appended, so runs already in
 * the output stay.
 */
#include "render/emfplus/strings.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/text/fonts.h"
#include "render/text/layout.h"

namespace emfrender::emfplus {

namespace {

struct Face {
    const text::ResolvedFont* font = nullptr;
    hb_font_t* shaper = nullptr;
    double unit = 0;  // world units a font unit
};

Face face_of(const StringStyle& style, text::FontCache& fonts, std::vector<Warning>& warnings) {
    text::FontRequest q;
    for (char16_t ch : style.font->family) {
        if (ch == 0) break;
        q.face8 += char(uint8_t(ch));
    }
    q.bold = style.font->style & 1;
    q.italic = style.font->style & 2;
    Face f;
    f.font = &fonts.resolve(q);
    f.shaper = fonts.shaper(f.font->file, f.font->index);
    if (f.font->file.empty())
        warnings.push_back({"no installed font for the face '" + text::face_display_name(q.face8) + "'", -1});
    // The max keeps a font without a units-per-em value from dividing by zero.
    f.unit = style.em / std::max(1, f.font->metrics.units_per_em);
    return f;
}

// Advances of each character in world units.
std::vector<double> advances(const std::u32string& chars, const Face& f, double em) {
    // Widths are summed by cluster, which is used as a character index. When one glyph stands for
    // several characters, its whole width goes to the cluster's character and the others stay 0,
    // so the total is still right. Without a shaper each character gets half an em.
    std::vector<double> adv(chars.size(), 0.0);
    if (!f.shaper) {
        for (double& a : adv) a = em / 2;
        return adv;
    }
    hb_buffer_t* buf = text::shape_run(f.shaper, chars, {});
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned g = 0; g < n; ++g)
        if (info[g].cluster < adv.size()) adv[info[g].cluster] += pos[g].x_advance * f.unit;
    hb_buffer_destroy(buf);
    return adv;
}

// A run starting at the world point `at` with these world advances, through the style's map.
bool make_run(const std::u32string& chars, const std::vector<double>& adv, PointD at, const StringStyle& style,
              const Face& f, bool explicit_x, TextOp& out) {
    // The lengths of the mapped unit vectors give separate scales: widths follow x, the font size
    // follows y. With em 12 and a map scaling x by 2 and y by 3, the size is 36 and an advance of
    // 5 becomes 10.
    const Affine& m = style.to_device;
    PointD xa = m.apply_vector({1, 0}), ya = m.apply_vector({0, 1});
    double sx = std::hypot(xa.x, xa.y), sy = std::hypot(ya.x, ya.y);
    double size = style.em * sy;
    // Written as negated comparisons so that NaN fails too; a collapsed axis or a non-finite scale
    // yields no run.
    if (!(size > 0) || !std::isfinite(size) || !(sx > 0) || !std::isfinite(sx)) return false;
    PointD o = m.apply(at);
    if (!std::isfinite(o.x) || !std::isfinite(o.y)) return false;
    const text::FontMetrics& fm = f.font->metrics;
    double dunit = size / std::max(1, fm.units_per_em);
    out = TextOp{};
    out.chars = chars;
    out.x.resize(chars.size());
    // The pen moves along an unrotated baseline from the origin; rotation is carried only by the
    // angle.
    double pen = o.x, width = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        out.x[i] = pen;
        pen += adv[i] * sx;
        width += adv[i] * sx;
    }
    out.origin_x = o.x, out.origin_y = o.y, out.baseline_y = o.y;
    out.angle = -std::atan2(xa.y, xa.x) * 180 / std::numbers::pi;
    // Also turns the negative zero of an unrotated map into plain 0.
    if (std::fabs(out.angle) < 1e-9) out.angle = 0;
    out.size = size;
    out.css_family = f.font->css_family;
    out.font_file = f.font->file;
    out.font_index = f.font->index;
    out.family = f.font->family;
    uint32_t st = style.font->style;
    out.weight = st & 1 ? 700 : 400;
    out.italic = st & 2, out.underline = st & 4, out.strike = st & 8;
    out.colour = style.colour;
    out.explicit_x = explicit_x;
    out.width = width;
    out.ascent = fm.line_ascent * dunit;
    out.descent = fm.line_descent * dunit;
    out.underline_offset = fm.underline_offset * dunit;
    out.strike_offset = fm.strike_offset * dunit;
    out.line_thickness = std::max(fm.underline_size * dunit, 1e-3);
    return true;
}

}  // namespace

void layout_string(const std::u16string& text16, const double box[4], const FormatData& format, const StringStyle& style,
                   text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings) {
    if (!style.font || !(style.em > 0) || !std::isfinite(style.em)) return;
    // UTF-16 to code points (a lone surrogate as the replacement character).
    std::u32string chars;
    for (size_t i = 0; i < text16.size(); ++i) {
        char32_t c = text16[i];
        // A valid pair is joined and its second half consumed by the increment: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text16.size() && text16[i + 1] >= 0xDC00 && text16[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text16[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c == 0) break;
        chars += c;
    }
    Face f = face_of(style, fonts, warnings);
    const text::FontMetrics& fm = f.font->metrics;
    double ascent = fm.ascent * f.unit, line = (fm.ascent + fm.descent) * f.unit;
    // A sixth of an em is kept free on both sides: em 12 in a box 100 wide leaves 96 for wrapped
    // text.
    double margin = style.em / 6;
    double x = box[0], y = box[1], w = std::max(0.0, box[2]), h = std::max(0.0, box[3]);
    if (!std::isfinite(x + y + w + h)) return;
    bool wrap = w > 0 && !(format.flags & 0x1000);
    double room = std::max(0.0, w - 2 * margin);

    // Lines: broken at line ends, then (when wrapping) at the last space that fits.
    std::vector<std::pair<std::u32string, std::vector<double>>> lines;
    std::u32string cur;
    // Trailing spaces and carriage returns go before measuring, so they don't shift centred or
    // far-aligned lines. Each line is shaped afresh, and empty ones are kept because they take up
    // height.
    auto flush = [&](std::u32string s) {
        while (!s.empty() && (s.back() == U' ' || s.back() == U'\r')) s.pop_back();
        std::vector<double> adv = advances(s, f, style.em);
        lines.emplace_back(std::move(s), std::move(adv));
    };
    std::vector<std::u32string> paragraphs(1);
    for (char32_t c : chars) {
        if (c == U'\n') paragraphs.emplace_back();
        else paragraphs.back() += c == U'\t' ? U' ' : c;
    }
    for (std::u32string& para : paragraphs) {
        if (!wrap) {
            flush(para);
            continue;
        }
        std::vector<double> adv = advances(para, f, style.em);
        size_t start = 0;
        while (start < para.size()) {
            double run = 0;
            size_t end = start, last_space = std::u32string::npos;
            // The first character is taken even when wider than the room; otherwise the loop would
            // never advance.
            while (end < para.size() && (run + adv[end] <= room || end == start)) {
                if (para[end] == U' ') last_space = end;
                run += adv[end++];
            }
            // Goes back to just after the last space taken. With room 60 and advances of 10, "abcd
            // efgh" fits up to "e", then breaks after "abcd ". A space at the line's start doesn't
            // count, and without another the word itself is split.
            if (end < para.size() && last_space != std::u32string::npos && last_space > start) end = last_space + 1;
            flush(para.substr(start, end - start));
            start = end;
            while (start < para.size() && para[start] == U' ') ++start;
        }
        // The loop above never runs for an empty paragraph, so its blank line is added here.
        if (para.empty()) flush({});
    }

    double total = line * double(lines.size());
    // Text taller than the box overflows it: centring 30 units of lines in a height of 20 starts 5
    // above the box.
    double top = format.line_align == 1 ? y + (h - total) / 2 : format.line_align == 2 ? y + h - total : y;
    uint32_t align = format.align;
    // Bit 0 of the flags swaps the near and far edges; centring is unaffected.
    if (format.flags & 1) align = align == 0 ? 2 : align == 2 ? 0 : align;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [s, adv] = lines[i];
        if (s.empty()) continue;
        double lw = 0;
        for (double a : adv) lw += a;
        double lx = align == 1 ? x + (w - lw) / 2 : align == 2 ? x + w - margin - lw : x + margin;
        TextOp run;
        if (make_run(s, adv, {lx, top + ascent + line * double(i)}, style, f, false, run)) out.push_back(std::move(run));
    }
}

void place_glyphs(const std::u32string& chars, const std::vector<PointD>& positions, const StringStyle& style,
                  text::FontCache& fonts, std::vector<TextOp>& out, std::vector<Warning>& warnings) {
    if (!style.font || chars.empty() || positions.empty() || !(style.em > 0) || !std::isfinite(style.em)) return;
    Face f = face_of(style, fonts, warnings);
    std::vector<double> adv = advances(chars, f, style.em);
    // Only a position for every character overrides the shaped widths: x values 0, 7, 15 give
    // advances 7 and 8, and the last character keeps its own. Otherwise the run starts at the
    // first position and flows by shaped widths.
    bool all = positions.size() == chars.size();
    if (all) {
        // Advances along the baseline from each given position to the next.
        for (size_t i = 0; i + 1 < chars.size(); ++i) {
            double d = positions[i + 1].x - positions[i].x;
            if (std::isfinite(d)) adv[i] = d;
        }
    }
    TextOp run;
    if (make_run(chars, adv, positions[0], style, f, all, run)) out.push_back(std::move(run));
}

}  // namespace emfrender::emfplus
