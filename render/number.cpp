#include "render/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace emfrender {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr double kScale[3] = {1, 10, 100};

// The general way, for the values the fast one cannot decide.
[[gnu::noinline, gnu::cold]] char* put_general(char* p, double v, int decimals) {
    char buf[kNumberRoom + 8];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    const char* q = buf;
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') q = buf + 1;
    while (q < end) *p++ = *q++;
    return p;
}

// Writes the digits of u (at least one).
char* put_digits(char* p, uint32_t u) {
    int n = u >= 100000 ? (u >= 10000000 ? (u >= 100000000 ? (u >= 1000000000 ? 10 : 9) : 8) : u >= 1000000 ? 7 : 6)
                        : u >= 100 ? (u >= 10000 ? 5 : u >= 1000 ? 4 : 3) : u >= 10 ? 2 : 1;
    char* q = p + n;
    while (u >= 100) {
        const char* d = kDigitPairs + 2 * (u % 100);
        u /= 100;
        *--q = d[1], *--q = d[0];
    }
    if (u >= 10) {
        *--q = kDigitPairs[2 * u + 1], *--q = kDigitPairs[2 * u];
    } else {
        *--q = char('0' + u);
    }
    return p + n;
}

}  // namespace

char* put_number(char* p, double v, int decimals) {
    unsigned d = decimals <= 0 ? 0u : decimals >= 2 ? 2u : 1u;
    double a = std::fabs(v);
    // Not a number, infinities and large values fail this test.
    if (!(a < 1e7)) return put_general(p, !std::isfinite(v) ? 0 : std::fmax(-1e15, std::fmin(v, 1e15)), int(d));
    // Below 1e9 the scaled value is off its exact product by less than 1e-7, so a fraction
    // clear of one half rounds as the exact product does; one near a half goes the general way.
    double s = a * kScale[d];
    auto u = uint32_t(s);
    double f = s - double(u);
    if (std::fabs(f - 0.5) < 1e-6) return put_general(p, v, int(d));
    u += f > 0.5;
    if (u == 0) {
        *p = '0';
        return p + 1;
    }
    *p = '-';
    p += v < 0;
    if (d == 2) {
        uint32_t frac = u % 100;
        p = put_digits(p, u / 100);
        if (frac == 0) return p;
        p[0] = '.', p[1] = kDigitPairs[2 * frac], p[2] = kDigitPairs[2 * frac + 1];
        return p + (frac % 10 ? 3 : 2);
    }
    if (d == 0) return put_digits(p, u);
    uint32_t frac = u % 10;
    p = put_digits(p, u / 10);
    if (frac == 0) return p;
    p[0] = '.', p[1] = char('0' + frac);
    return p + 2;
}

}  // namespace emfrender
