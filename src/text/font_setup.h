#pragma once
// Font set-up and character output of a text run: the font switches, height,
// character set and face name, then one host call per character.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// Character-set code of UTF-16 strings (code page 1200).
constexpr uint32_t kCharsetUtf16 = 0x14B00000u;

// Character-set code of a font character set (lfCharSet) for routine 90.
uint32_t charset_code(uint8_t charset);
// Family code of routine 32 from the family bits of lfPitchAndFamily.
uint16_t family_code(uint8_t pitch_family);
// True when the byte starts a two-byte character in the character set.
bool is_lead_byte(uint8_t charset, uint16_t byte);

// Sends the selected font: the four switches off, those the font has on, the height,
// the character-set code and, when the font has one, the face name.
void send_font_setup(FilterProc& p);
// Sends n characters: control codes as special codes, double-byte pairs of 8-bit strings
// as one character, and with spacing, one value of the spacing array at the input after
// each character (none once the input has run out).
void send_chars(FilterProc& p, const uint16_t* units, uint32_t n, bool eight_bit, bool spacing);
// Sends n characters unchanged, one call each.
void send_plain_chars(FilterProc& p, const uint16_t* units, uint32_t n);

}  // namespace emf
