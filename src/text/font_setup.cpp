/*
 * Turns the selected font and a run of character units into host calls. Font set-up only reads
 * p.save.font, while character output also reads the input when spacing is asked for, so the
 * caller must first place the input at the spacing array. The font's character set serves both
 * parts: it selects the code sent to the host and decides whether bytes of an 8-bit string are
 * joined in pairs.
 */
#include "text/font_setup.h"

#include <cstring>
#include <initializer_list>

#include "frame/host.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr uint32_t kStyleSwitch = 8;
constexpr uint32_t kStyleHeight = 9;
constexpr uint32_t kSwitchBold = 2;
constexpr uint32_t kSwitchItalic = 3;
constexpr uint32_t kSwitchUnderline = 4;
constexpr uint32_t kSwitchStrikeOut = 12;
constexpr int32_t kBoldWeight = 700;
constexpr uint32_t kSpacingTag = 62;
constexpr uint32_t kSpacingKind = 4;

struct ByteRange {
    uint8_t first, last;
};

struct LeadBytes {
    uint8_t charset;
    ByteRange ranges[3];  // unused ranges are {0, 0}: byte 0 never leads
};

// Both ends of a range are inclusive. Character sets without a row here are never paired.
constexpr LeadBytes kLeadBytes[] = {
    {128, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}},
    {129, {{0xA1, 0xAC}, {0xB0, 0xC8}, {0xCA, 0xFD}}},
    {134, {{0xA1, 0xA9}, {0xB0, 0xF7}, {0, 0}}},
    {136, {{0xA1, 0xC6}, {0xC9, 0xF9}, {0, 0}}},
};

const LeadBytes* lead_bytes_of(uint8_t charset) {
    for (const LeadBytes& l : kLeadBytes)
        if (l.charset == charset) return &l;
    return nullptr;
}

// Joined pairs cannot be mistaken for control codes, since their lead byte puts them at 0x8100 or
// above.
void send_one(FilterProc& p, uint16_t c) {
    if (c == 9)
        send_text_code(p, EMF_TEXT_TAB);
    else if (c == 10 || c == 11 || c == 13)
        send_text_code(p, EMF_TEXT_LINE_BREAK);
    else
        send_char(p, c);
}

}  // namespace

uint32_t charset_code(uint8_t charset) {
    switch (charset) {
        case 2: return 0x20000100u;
        case 128: return 0x13A40000u;
        case 129: return 0x13B50000u;
        case 134: return 0x13A80000u;
        case 136: return 0x13B60000u;
        case 255: return 0x11B50100u;
        default: return 0x14E40100u;
    }
}

uint16_t family_code(uint8_t pitch_family) {
    // The low four bits hold the pitch and are masked off: 0x22 counts as 0x20 and gives 3.
    switch (pitch_family & 0xF0) {
        case 0x10: return 2;
        case 0x20: return 3;
        case 0x30: return 4;
        case 0x40: return 5;
        case 0x50: return 6;
        default: return 1;
    }
}

bool is_lead_byte(uint8_t charset, uint16_t byte) {
    const LeadBytes* l = lead_bytes_of(charset);
    // Zero must be refused here because it would match the unused {0, 0} ranges; units above 0xFF
    // are not single bytes.
    if (!l || byte == 0 || byte > 0xFF) return false;
    for (const ByteRange& r : l->ranges)
        if (byte >= r.first && byte <= r.last) return true;
    return false;
}

void send_font_setup(FilterProc& p) {
    const FontDesc f = p.save.font;
    // All four switches are cleared first so that no style from an earlier run carries over into
    // this one.
    for (uint32_t s : {kSwitchBold, kSwitchItalic, kSwitchUnderline, kSwitchStrikeOut})
        send_font_style(p, kStyleSwitch, s, 0, 0);
    if (f.weight >= kBoldWeight) send_font_style(p, kStyleSwitch, kSwitchBold, 1, 0);
    if (f.italic) send_font_style(p, kStyleSwitch, kSwitchItalic, 1, 0);
    if (f.underline) send_font_style(p, kStyleSwitch, kSwitchUnderline, 1, 0);
    if (f.strike_out) send_font_style(p, kStyleSwitch, kSwitchStrikeOut, 1, 0);
    if (f.height != 0) send_font_style(p, kStyleHeight, uint32_t(f.height), 0, 0);
    send_charset(p, charset_code(f.charset));
    // With an empty name no face is sent; the switches, height and character set have gone out by
    // then.
    if (f.face[0] == 0) return;
    // The face field need not hold a terminator: a name of all 32 bytes gets one after them.
    char face[sizeof f.face + 1];
    std::memcpy(face, f.face, sizeof f.face);
    face[sizeof f.face] = 0;
    send_font_face(p, family_code(f.pitch_family), face);
}

void send_chars(FilterProc& p, const uint16_t* units, uint32_t n, bool eight_bit, bool spacing) {
    const uint8_t charset = p.save.font.charset;
    const bool pairing = eight_bit && lead_bytes_of(charset) != nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t c = units[i];
        // A lead byte in the last unit has no partner in the string and goes alone.
        if (pairing && i + 1 < n && is_lead_byte(charset, c)) c = uint16_t((c << 8) | units[++i]);
        send_one(p, c);
        if (!spacing) continue;
        // One value is read per character sent, so a joined pair takes one value, not two.
        uint32_t value = read_u32(p);
        // The spacing array ends with the input: a value cut short is not sent, nor any after it.
        if (at_end(input_of(p))) {
            // Only the spacing stops here; the remaining characters are still sent.
            spacing = false;
            continue;
        }
        send_tagged(p, kSpacingTag, kSpacingKind, value, 0);
    }
}

void send_plain_chars(FilterProc& p, const uint16_t* units, uint32_t n) {
    // Tabs and line breaks get no special codes here and bytes are not paired, unlike in
    // send_chars.
    for (uint32_t i = 0; i < n; ++i) send_char(p, units[i]);
}

}  // namespace emf
