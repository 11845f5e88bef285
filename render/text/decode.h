#pragma once
// Characters of the filter's text calls made into Unicode.

#include <cstdint>
#include <map>
#include <string>

namespace emfrender::text {

// Character-set code of UTF-16 strings.
inline constexpr uint32_t kUtf16Code = 0x14B00000;
// Character-set code of the symbol set.
inline constexpr uint32_t kSymbolCode = 0x20000100;

// The Windows code page of a character-set code (1252 when the code names none).
uint32_t code_page_of(uint32_t charset_code);

// The Windows code page of a LOGFONT character set (lfCharSet), or 0 for one that names
// none (ANSI, default, symbol, Mac).
uint32_t code_page_of_charset(uint8_t charset);

// True for code pages whose 16-bit characters are lead and trail byte pairs.
bool is_double_byte(uint32_t code_page);

// The code page that a face name's script suffix (" CYR", " Greek", " CE", ...) asks for, or 0.
uint32_t code_page_of_face(const std::string& face);

// Decodes one character of a code page at a time; keeps one converter per code page.
class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    // The code point of an 8-bit character (0..255) or a double-byte pair (lead << 8 | trail);
    // 16-bit values that are no pair of the code page are taken as UTF-16 units.
    char32_t decode(uint16_t ch, uint32_t code_page);
    // True once a character of the code page was asked for and this system has no converter
    // for it (its 8-bit characters are then taken as Latin-1).
    bool lacks_converter(uint32_t code_page) const {
        auto it = converters_.find(code_page);
        return it != converters_.end() && it->second == nullptr;
    }

private:
    std::map<uint32_t, void*> converters_;
};

// Symbol fonts: their 8-bit codes live at U+F000 + code.
inline char32_t symbol_code_point(uint16_t ch) { return ch <= 0xFF ? char32_t(0xF000 + ch) : char32_t(ch); }

// The Unicode character of a code of the Symbol font (Greek, mathematical signs), or 0 when
// the code has none.
char32_t symbol_font_unicode(uint16_t ch);

// UTF-8 of code points; invalid ones (surrogates, above U+10FFFF) become U+FFFD.
std::string utf8_of(const std::u32string& s);
// Code points of UTF-8 text (invalid sequences become U+FFFD).
std::u32string utf32_of(const std::string& s);

}  // namespace emfrender::text
