// Placeholder until the text code lands: runs are collected but not drawn.
#include "render/scene.h"
#include "render/text/text.h"

namespace emfrender::text {

class FontCache {};
struct TextBuilder::State {};

// Each call makes a separate empty cache, so two builders share one only when given the same
// pointer.
std::shared_ptr<FontCache> make_font_cache() { return std::make_shared<FontCache>(); }
TextBuilder::TextBuilder(std::shared_ptr<FontCache>) : s_(std::make_unique<State>()) {}
// Defaulted here, where State is already a complete type, because destroying the owned State needs
// its full definition.
TextBuilder::~TextBuilder() = default;
void TextBuilder::on_font_style(uint32_t, uint32_t, uint32_t, uint32_t) {}
void TextBuilder::on_charset(uint32_t) {}
void TextBuilder::on_face(uint16_t, const char*) {}
void TextBuilder::on_char(uint16_t) {}
void TextBuilder::on_text_code(uint16_t) {}
void TextBuilder::on_tagged(uint32_t, uint32_t, uint32_t, uint32_t) {}
// Returns false for every item and leaves the TextOp and the warnings untouched, so a caller finds
// in them only what it put there.
bool TextBuilder::on_item(uint16_t, const uint8_t*, uint16_t, const TextContext&, TextOp&, std::vector<Warning>&) {
    return false;
}
void write_svg(std::string&, const TextOp&, const std::string&) {}
void draw_cairo(cairo_t*, const TextOp&, FontCache&, bool) {}

}  // namespace emfrender::text
