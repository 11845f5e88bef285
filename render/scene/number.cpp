#include "render/scene/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace emfrender {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The general way, for the values the fast one cannot decide.
[[gnu::noinline, gnu::cold]] char* put_general(char* p, double v, int decimals) {
    char buf[kNumberRoom + 8];
    char* end = put_fixed_chars(buf, buf + sizeof buf, v, decimals);
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    const char* q = buf;
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') q = buf + 1;
    while (q < end) *p++ = *q++;
    return p;
}

// Writes the digits of u (at least one): formed backwards in a buffer whose tail is copied
// whole, 16 bytes, which is why the destination needs room beyond the digits.
char* put_digits(char* p, uint32_t u) {
    char tmp[32] = {};
    char* const end = tmp + 16;
    char* q = end;
    while (u >= 100) {
        const char* d = kDigitPairs + 2 * (u % 100);
        u /= 100;
        q -= 2;
        std::memcpy(q, d, 2);
    }
    if (u >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * u, 2);
    } else {
        *--q = char('0' + u);
    }
    std::memcpy(p, q, 16);
    return p + (end - q);
}

template <unsigned D>
char* put_fixed(char* p, double v, double a) {
    constexpr uint32_t kUnit = D == 2 ? 100 : D == 1 ? 10 : 1;
    // Below 1e9 the scaled value is off its exact product by less than 1e-7, so a fraction
    // clear of one half rounds as the exact product does; one near a half goes the general way.
    double s = a * kUnit;
    auto u = uint32_t(s);
    double f = s - double(u);
    if (std::fabs(f - 0.5) < 1e-6) return put_general(p, v, int(D));
    u += f > 0.5;
    *p = '-';
    p += (v < 0) & (u != 0);
    if constexpr (D == 0) {
        return put_digits(p, u);
    } else {
        uint32_t frac = u % kUnit;
        p = put_digits(p, u / kUnit);
        if (frac == 0) return p;
        p[0] = '.';
        if constexpr (D == 1) {
            p[1] = char('0' + frac);
            return p + 2;
        } else {
            std::memcpy(p + 1, kDigitPairs + 2 * frac, 2);
            return p + (frac % 10 ? 3 : 2);
        }
    }
}

}  // namespace

char* put_number(char* p, double v, int decimals) {
    double a = std::fabs(v);
    // Not a number, infinities and large values fail this test.
    if (!(a < 1e7)) {
        return put_general(p, !std::isfinite(v) ? 0 : std::fmax(-1e15, std::fmin(v, 1e15)),
                           decimals <= 0 ? 0 : decimals >= 2 ? 2 : 1);
    }
    if (decimals >= 2) return put_fixed<2>(p, v, a);
    if (decimals == 1) return put_fixed<1>(p, v, a);
    return put_fixed<0>(p, v, a);
}

}  // namespace emfrender
