#pragma once
// Text that the writers put into markup: XML-escaped strings and base64 data.

#include <cstdint>
#include <string>

namespace emfrender {

// Appends `s` escaped for XML text and double-quoted attribute values; `apostrophe` escapes
// single quotes too (for HTML, whose attributes may be quoted either way).
inline void append_xml_escaped(std::string& out, const std::string& s, bool apostrophe = false) {
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'':
            if (apostrophe) {
                out += "&#39;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

// Appends the base64 form of `in` (with padding), as data URIs carry it.
inline void append_base64(std::string& out, const std::string& in) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (in.size() + 2) / 3 * 4);
    // Formed a block at a time: 3 bytes of input make 4 characters.
    char block[4000];
    size_t i = 0;
    while (i + 3 <= in.size()) {
        char* w = block;
        for (; i + 3 <= in.size() && w < block + sizeof block; i += 3, w += 4) {
            uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
            w[0] = kDigits[v >> 18], w[1] = kDigits[(v >> 12) & 63], w[2] = kDigits[(v >> 6) & 63], w[3] = kDigits[v & 63];
        }
        out.append(block, size_t(w - block));
    }
    if (size_t rest = in.size() - i) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16 | (rest > 1 ? uint32_t(uint8_t(in[i + 1])) << 8 : 0);
        out += kDigits[v >> 18], out += kDigits[(v >> 12) & 63];
        out += rest > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace emfrender
