/*
 * Turns single character codes into Unicode code points and converts strings between UTF-8 and
 * UTF-32. The code page lookups work from a character-set code, a charset byte or the ending of a
 * face name, and their result is the page that Decoder::decode takes with each code. decode
 * answers UTF-16 and ASCII directly and sends other codes through iconv, opening a converter the
 * first time a page needs one. The converters carry state and the map grows during decoding, with
 * no lock here, so threads must not share a Decoder unguarded.
 */
#include "render/text/decode.h"

#include <iconv.h>

#include <cctype>
#include <cstdio>

namespace emfrender::text {
namespace {

// Codes 0x20..0xFF of the Symbol font; 0 where the code has no character.
constexpr char16_t kSymbolFont[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80..0x9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
    0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
    0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0,      0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

// Returns iconv_t(-1), not null, when neither name can be opened; decode turns that into the null
// it stores.
iconv_t open_converter(uint32_t code_page) {
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", unsigned(code_page));
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd != iconv_t(-1)) return cd;
    // C libraries that know these code pages only by their standard names (musl).
    const char* other = code_page == 932 ? "SHIFT_JIS" : code_page == 936 ? "GBK" : code_page == 874 ? "TIS-620" : nullptr;
    return other != nullptr ? iconv_open("UTF-32LE", other) : cd;
}

}  // namespace

uint32_t code_page_of(uint32_t charset_code) {
    uint32_t high = charset_code >> 16;
    // The page sits in the upper half, offset by 0x1000: kUtf16Code 0x14B00000 gives 0x14B0, less
    // 0x1000 is 0x4B0, or 1200, the page decode passes through. kSymbolCode gives 0x2000, just
    // outside the range, and so falls to 1252.
    if (high >= 0x1000 && high < 0x2000) return high - 0x1000;
    return 1252;
}

uint32_t code_page_of_charset(uint8_t charset) {
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

// decode relies on this to choose between splitting a 16-bit value into two bytes and returning it
// unchanged.
bool is_double_byte(uint32_t code_page) {
    return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

uint32_t code_page_of_face(const std::string& face) {
    struct Suffix {
        const char* text;
        uint32_t code_page;
    };
    static constexpr Suffix kSuffixes[] = {{" ce", 1250},  {" cyr", 1251},  {" greek", 1253},
                                           {" tur", 1254}, {" baltic", 1257}};
    std::string lower;
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7F would be
    // where char is signed.
    for (char c : face) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const Suffix& s : kSuffixes) {
        std::string t = s.text;
        // The strict comparison demands some name before the suffix. "Arial CYR" becomes "arial
        // cyr", whose last four characters match " cyr" and give 1251.
        if (lower.size() > t.size() && lower.compare(lower.size() - t.size(), t.size(), t) == 0) return s.code_page;
    }
    return 0;
}

Decoder::~Decoder() {
    // Null entries record pages whose converter could not be opened, so there is nothing to close
    // for them.
    for (auto& [page, cd] : converters_)
        if (cd != nullptr) iconv_close(static_cast<iconv_t>(cd));
}

char32_t Decoder::decode(uint16_t ch, uint32_t code_page) {
    if (code_page == 1200) return ch;
    bool pair = ch > 0xFF;
    if (pair && !is_double_byte(code_page)) return ch;
    // ASCII returns before the map is touched, so plain text opens no converter and leaves
    // lacks_converter false even for a page the system does not know.
    if (!pair && ch < 0x80) return ch;
    auto it = converters_.find(code_page);
    if (it == converters_.end()) {
        iconv_t cd = open_converter(code_page);
        // A failure is stored as null too: later characters of the page then skip the costly open,
        // and lacks_converter can report it.
        it = converters_.emplace(code_page, cd == iconv_t(-1) ? nullptr : static_cast<void*>(cd)).first;
    }
    if (it->second == nullptr) return ch;
    auto cd = static_cast<iconv_t>(it->second);
    char in[2];
    size_t in_left = 0;
    if (pair) {
        // The lead byte goes first, whatever the machine's byte order: 0x82A0 in page 932 is sent
        // as 82 A0 and comes back as U+3042.
        in[0] = char(ch >> 8), in[1] = char(ch & 0xFF), in_left = 2;
    } else {
        in[0] = char(ch), in_left = 1;
    }
    unsigned char out[8] = {};
    char* in_p = in;
    char* out_p = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    // Returns the kept converter to its initial state, so that a failed or incomplete earlier
    // character cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    // Success means all input used and exactly one four-byte code point written. Otherwise a pair
    // keeps its 16-bit value, while a single byte becomes U+FFFD.
    if (r == size_t(-1) || in_left != 0 || out_left != 4) return pair ? char32_t(ch) : char32_t(0xFFFD);
    // The output is little-endian, so 42 30 00 00 gives 0x3042. The last byte is widened to
    // unsigned before its shift to keep it out of a signed int's sign bit.
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
}

char32_t symbol_font_unicode(uint16_t ch) {
    // The table starts at 0x20, so 0x61 reads entry 0x41, U+03B1. Codes outside the table give the
    // same 0 as its empty entries.
    if (ch < 0x20 || ch > 0xFF) return 0;
    return kSymbolFont[ch - 0x20];
}

std::string utf8_of(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        // Replacing bad values first leaves at most 21 bits, which the four-byte form below can
        // hold.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string utf32_of(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence, such as a stray continuation byte.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            out += char32_t(0xFFFD);
            ++i;
            continue;
        }
        // The shifted mask keeps just the lead byte's payload bits: for E2 82 AC, extra is 2, the
        // mask 0x0F and c starts at 2; the next two bytes make it 0x82, then 0x20AC.
        char32_t c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= s.size() || (static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = c << 6 | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        }
        if (!ok) {
            out += char32_t(0xFFFD);
            // Only the lead byte is skipped, so the bytes after it are examined afresh: E2 41
            // yields U+FFFD and then "A", not a lost letter.
            ++i;
            continue;
        }
        out += c;
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace emfrender::text
