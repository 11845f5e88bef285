/*
 * Draws one text run on a cairo context: its background box, then its glyphs, then underline and
 * strike bars. With both a cairo face and a HarfBuzz font for the run's file, the text is shaped
 * and each glyph placed from the run's own x positions; otherwise cairo picks a sans-serif face
 * and characters are shown one by one. Everything is drawn under a transform set around the run's
 * origin, and the context's state is saved first and restored on each path that got that far.
 */
#include <cairo.h>
#include <hb.h>

#include <cmath>
#include <mutex>
#include <string>
#include <numbers>
#include <vector>

#include "render/text/fonts.h"
#include "render/text/layout.h"
#include "render/text/text.h"

namespace emfrender::text {
namespace {

void set_colour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// Faces that cairo finds through fontconfig itself share one FreeType library across the
// process: the rare run drawn with one is drawn by one thread at a time.
std::mutex& shared_face_lock() {
    static std::mutex m;
    return m;
}

// False when the shaping buffer could not be had.
bool place_glyphs(const TextOp& run, hb_font_t* shaper, std::vector<cairo_glyph_t>& glyphs) {
    // The shaper keeps HarfBuzz's default scale of font units, so this converts its results: at
    // size 20 with 2048 units per em, an advance of 1024 becomes 10.
    double unit = run.size / hb_face_get_upem(hb_font_get_face(shaper));
    hb_buffer_t* buf = shape_run(shaper, run.chars, run.glyph_chars);
    if (!hb_buffer_allocation_successful(buf)) {
        hb_buffer_destroy(buf);
        return false;
    }
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // Starts at a value that is no character index, so the first glyph kept opens a new cluster.
    unsigned cluster = ~0u;
    double within = 0;
    for (unsigned g = 0; g < n; ++g) {
        unsigned c = info[g].cluster;
        if (c >= run.x.size()) continue;
        // The run's x positions override the font's advances from one cluster to the next;
        // advances count only inside a cluster. Two glyphs of a cluster at x 100, the first 6
        // wide, land at 100 and 106.
        if (c != cluster) cluster = c, within = 0;
        if (run.chars[c] >= 0x20)
            glyphs.push_back({info[g].codepoint, run.x[c] + within + pos[g].x_offset * unit,
                              run.baseline_y - pos[g].y_offset * unit});
        within += pos[g].x_advance * unit;
    }
    hb_buffer_destroy(buf);
    return true;
}

}  // namespace

bool draw_cairo(cairo_t* cr, const TextOp& run, FontCache& fonts, bool antialias, std::string& error) {
    // Written as !(size > 0) so that NaN is caught as well. Nothing to draw counts as success, and
    // the box and bars are skipped too.
    if (run.chars.empty() || !(run.size > 0) || !std::isfinite(run.size)) return true;
    cairo_save(cr);
    cairo_translate(cr, run.origin_x, run.origin_y);
    const Affine& g = run.glyph_map;
    cairo_matrix_t map;
    cairo_matrix_init(&map, g.a, g.b, g.c, g.d, 0, 0);
    cairo_matrix_t inverse = map;
    // The inversion, done on a copy, is only a test: a singular matrix would put the context into
    // an error state and stop all further drawing, so such a map is left out.
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) cairo_transform(cr, &map);
    // Cairo applies the latest transform first, so points are rotated about the origin before the
    // glyph map acts. The minus sign makes positive angles counter-clockwise where y points down.
    cairo_rotate(cr, -run.angle * std::numbers::pi / 180);
    cairo_translate(cr, -run.origin_x, -run.origin_y);

    if (run.box_w != 0 && run.box_h != 0) {
        set_colour(cr, run.box_colour);
        cairo_rectangle(cr, run.box_x, run.box_y, run.box_w, run.box_h);
        cairo_fill(cr);
    }
    set_colour(cr, run.colour);
    cairo_antialias_t aa = antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, aa);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // The font options govern glyphs only; this setting covers the filled bars below.
    cairo_set_antialias(cr, aa);

    cairo_font_face_t* face = fonts.cairo_face(run.font_file, run.font_index);
    hb_font_t* shaper = fonts.shaper(run.font_file, run.font_index);
    // Both are needed, since the glyph numbers the shaper yields have meaning only in the same
    // font file that cairo draws from.
    if (face != nullptr && shaper != nullptr) {
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, run.size);
        std::vector<cairo_glyph_t> glyphs;
        if (!place_glyphs(run, shaper, glyphs)) {
            cairo_restore(cr);
            error = "text could not be shaped: out of memory";
            return false;
        }
        if (!glyphs.empty()) cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    } else {
        std::lock_guard<std::mutex> lock(shared_face_lock());
        cairo_select_font_face(cr, "sans-serif", run.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               run.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, run.size);
        for (size_t i = 0; i < run.chars.size() && i < run.x.size(); ++i) {
            char32_t c = run.chars[i];
            // Surrogates and values past U+10FFFF would make invalid UTF-8, which cairo answers
            // with a lasting error on the context.
            if (c < 0x20 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
            // Four bytes for the longest sequence and one for the terminating zero.
            char utf8[5] = {};
            if (c < 0x80) {
                utf8[0] = char(c);
            } else if (c < 0x800) {
                utf8[0] = char(0xC0 | (c >> 6)), utf8[1] = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8[0] = char(0xE0 | (c >> 12)), utf8[1] = char(0x80 | ((c >> 6) & 0x3F)), utf8[2] = char(0x80 | (c & 0x3F));
            } else {
                utf8[0] = char(0xF0 | (c >> 18)), utf8[1] = char(0x80 | ((c >> 12) & 0x3F));
                utf8[2] = char(0x80 | ((c >> 6) & 0x3F)), utf8[3] = char(0x80 | (c & 0x3F));
            }
            cairo_move_to(cr, run.x[i], run.baseline_y);
            cairo_show_text(cr, utf8);
        }
    }
    double x0 = run.x.empty() ? run.origin_x : run.x.front();
    if (run.underline) {
        // The bar is centred on its offset: baseline 100, offset 4 and thickness 2 fill from 103
        // to 105.
        cairo_rectangle(cr, x0, run.baseline_y + run.underline_offset - run.line_thickness / 2, run.width,
                        run.line_thickness);
        cairo_fill(cr);
    }
    if (run.strike) {
        cairo_rectangle(cr, x0, run.baseline_y - run.strike_offset - run.line_thickness / 2, run.width,
                        run.line_thickness);
        cairo_fill(cr);
    }
    // Cairo's errors stick to the context, so one check here covers all the drawing calls above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = "text could not be drawn: " + std::string(cairo_status_to_string(cairo_status(cr)));
        cairo_restore(cr);
        return false;
    }
    cairo_restore(cr);
    return true;
}

}  // namespace emfrender::text
