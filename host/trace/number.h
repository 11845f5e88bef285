#pragma once
// Decimal numbers written straight into a character buffer, for the trace writers' hot
// paths (no locale, no allocation).

#include <cstdint>
#include <string>

namespace emfhost {

// The longest number put_int writes ("-9223372036854775808").
inline constexpr size_t kIntChars = 20;

// Writes v in decimal at p; returns the end.
inline char* put_int(char* p, int64_t v) {
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    if (v < 0) *p++ = '-';
    char tmp[kIntChars];
    char* t = tmp + sizeof tmp;
    do {
        *--t = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (t < tmp + sizeof tmp) *p++ = *t++;
    return p;
}

// Writes "0x" and the last `digits` hex digits of v (upper case) at p; returns the end.
inline char* put_hex(char* p, uint64_t v, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    *p++ = '0';
    *p++ = 'x';
    for (int i = digits - 1; i >= 0; --i) *p++ = kDigits[(v >> (4 * i)) & 0xF];
    return p;
}

// Appends v in decimal.
inline void append_int(std::string& out, int64_t v) {
    char buf[kIntChars + 1];
    out.append(buf, size_t(put_int(buf, v) - buf));
}

}  // namespace emfhost
