/*
 * Holds the slower paths of number writing: rounding through the library, and integers of many
 * digits.
 */
#include "render/scene/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace emfrender::number_detail {

char* put_general(char* p, double v, int decimals) {
    // Large values are taken as the bound, values that are not finite as 0.
    if (!(std::fabs(v) < 1e7)) {
        v = !std::isfinite(v) ? 0 : std::fmax(-1e15, std::fmin(v, 1e15));
        decimals = decimals <= 0 ? 0 : decimals >= 2 ? 2 : 1;
    }
    char buf[kNumberRoom + 8];
    char* end = put_fixed_chars(buf, buf + sizeof buf, v, decimals);
    // With decimals there is a point to stop at, so 100.00 becomes 100 and keeps its whole zeros.
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    const char* q = buf;
    // A tiny negative such as -0.001 at 2 decimals is trimmed to -0, and loses its sign here.
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') q = buf + 1;
    while (q < end) *p++ = *q++;
    return p;
}

char* put_long_digits(char* p, uint32_t u) {
    // Formed backwards in a buffer, then copied.
    char tmp[12];
    char* const end = tmp + sizeof tmp;
    char* q = end;
    // Two digits go per division: 12345 stores 45, then 23, and leaves 1 for the single digit
    // case.
    while (u >= 100) {
        const uint32_t next = u / 100;
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (u - next * 100), 2);
        u = next;
    }
    if (u >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * u, 2);
    } else {
        *--q = char('0' + u);
    }
    const size_t n = size_t(end - q);
    std::memcpy(p, q, n);
    return p + n;
}

}  // namespace emfrender::number_detail
