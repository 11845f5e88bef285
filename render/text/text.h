#pragma once
// Text: the filter's text calls made into laid-out runs, and the runs drawn by the writers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/scene/basic.h"
#include "render/text/text_op.h"

typedef struct _cairo cairo_t;

namespace emfrender {

struct Warning;

namespace text {

class FontCache;

// What a run needs to know of the drawing state when it ends.
struct TextContext {
    // Logical to device units: the last transform list received.
    Affine to_device;
    // Attribute 0x106.
    Rgba text_colour{0, 0, 0, 255};
    // Attribute 0x107 is 2 (opaque) and the background colour of attribute 0x108 (size 4).
    bool opaque = false;
    Rgba background{255, 255, 255, 255};
    // The current position in logical units, as the last move or position item set it, when
    // known: a run whose alignment uses the current position starts there, whatever reference
    // point its start item gives (the filter adds the position to the record's own point).
    bool has_position = false;
    PointD position;

    // Extended output: the device context's text alignment, replacing the run's own flags,
    // or -1. With it, a run of the update-current-position mode starts at `position` (its
    // record's point does not count) and gives the position's move in TextOp::advance.
    int32_t align = -1;
    // Extended output: the font as its record defines it, when `has_font`.
    bool has_font = false;
    // Signed height (negative: the character height, positive: the cell height), average
    // character width (0: the font's own), escapement in tenths of a degree, character set.
    int32_t font_height = 0, font_width = 0, escapement = 0;
    uint8_t charset = 1;
    // Extended output: the spacing values of the record (one per character, or x and y
    // pairs when `spacing_pairs`), replacing those of the run when not null.
    const std::vector<int32_t>* spacing = nullptr;
    bool spacing_pairs = false;
    // Extended output: the record's characters are glyph indices (ETO_GLYPH_INDEX).
    bool glyph_indices = false;
};

// Fonts resolved and measured for one conversion; shared by the builder and the PNG writer.
// Safe to use from one thread at a time; separate conversions on other threads use their own.
std::shared_ptr<FontCache> make_font_cache();

// Releases the process-wide font caches (fontconfig, cairo) at exit; while font caches are
// still alive the release waits for the last of them.
void release_process_fonts();

// Receives the text calls of one conversion, in the order they come, and makes runs.
class TextBuilder {
public:
    explicit TextBuilder(std::shared_ptr<FontCache> fonts);
    ~TextBuilder();
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    // Routine 141: font switches (8, switch, state, 0) and the height (9, height, 0, 0).
    void on_font_style(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Routine 90: the character-set code of what follows.
    void on_charset(uint32_t code);
    // Routine 32: the family code and the 8-bit face name.
    void on_face(uint16_t family, const char* face);
    // Routine 1: one character.
    void on_char(uint16_t ch);
    // Routine 2: a control code (1 tab, 5 line end, 14 end of run).
    void on_text_code(uint16_t code);
    // Routine 99 (the spacing value of the character just sent has tag 62).
    void on_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2);
    // Items 0x312 and 0x324 (run starts), 0x400, 0x401 and 0x325, with their payloads.
    // Returns true when a run is complete: `out` then holds it laid out in device units.
    bool on_item(uint16_t code, const uint8_t* payload, uint16_t size, const TextContext& ctx, TextOp& out,
                 std::vector<Warning>& warnings);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Appends the SVG of one run (a <text> element, XML-escaped, or a group holding its parts);
// `clip_attr` is empty or a ready ` clip-path="url(#...)"` attribute.
void write_svg(std::string& out, const TextOp& run, const std::string& clip_attr);

// The glyph outlines of one SVG document: each glyph's path is written once, where a run
// first uses it, and the runs place them.
class SvgGlyphs {
public:
    explicit SvgGlyphs(FontCache& fonts);
    ~SvgGlyphs();
    SvgGlyphs(const SvgGlyphs&) = delete;
    SvgGlyphs& operator=(const SvgGlyphs&) = delete;

    // Appends the run as glyph outlines of its stand-in; false (nothing written) when the
    // stand-in cannot be read.
    bool write_run(std::string& out, const TextOp& run, const std::string& clip_attr);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// write_svg, with the glyphs of a run marked `outlined_in_svg` drawn by `glyphs`.
void write_svg(std::string& out, const TextOp& run, const std::string& clip_attr, SvgGlyphs& glyphs);
// Draws one run on a cairo context whose user space is device units (clip already set).
// False, with the reason, when a library failed (the shaping buffer, a font face, or cairo
// drawing the glyphs).
bool draw_cairo(cairo_t* cr, const TextOp& run, FontCache& fonts, bool antialias, std::string& error);

}  // namespace text
}  // namespace emfrender
