#pragma once
// The decimal form of the numbers in the SVG documents.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace emfrender {

// The room put_number may need at its destination.
inline constexpr int kNumberRoom = 24;

// Writes v in fixed notation with `decimals` (0 to 17) decimals, correctly rounded, in the C
// locale's form: what std::to_chars(first, last, v, std::chars_format::fixed, decimals) writes.
// The printf form is for standard libraries without to_chars for doubles, and is built
// everywhere so that the two can be checked against each other (printf writes the exact binary
// value correctly rounded too; the renderer never changes LC_NUMERIC). Each returns the end of
// what it wrote, or `last` when the room is too small.
inline char* put_fixed_printf(char* first, char* last, double v, int decimals) {
    if (last <= first) return last;
    // A cut output is expected when the room is too small: it is told by n, not warned about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
    int n = std::snprintf(first, size_t(last - first), "%.*f", decimals, v);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return n < 0 || n >= last - first ? last : first + n;
}

inline char* put_fixed_chars(char* first, char* last, double v, int decimals) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto r = std::to_chars(first, last, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? r.ptr : last;
#else
    return put_fixed_printf(first, last, v, decimals);
#endif
}

namespace number_detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The values the fast way cannot decide (large, not finite, or a scaled fraction near one half).
[[gnu::noinline, gnu::cold]] inline char* put_general(char* p, double v, int decimals) {
    // Large values are taken as the bound, values that are not finite as 0.
    if (!(std::fabs(v) < 1e7)) {
        v = !std::isfinite(v) ? 0 : std::fmax(-1e15, std::fmin(v, 1e15));
        decimals = decimals <= 0 ? 0 : decimals >= 2 ? 2 : 1;
    }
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

// The digits of u from 10000 on: formed backwards in a buffer, then copied.
[[gnu::noinline]] inline char* put_long_digits(char* p, uint32_t u) {
    char tmp[12];
    char* const end = tmp + sizeof tmp;
    char* q = end;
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
    const auto n = size_t(end - q);
    std::memcpy(p, q, n);
    return p + n;
}

// The digits of u (at least one), written forwards.
[[gnu::always_inline]] inline char* put_digits(char* p, uint32_t u) {
    if (u < 100) {
        if (u < 10) {
            *p = char('0' + u);
            return p + 1;
        }
        std::memcpy(p, kDigitPairs + 2 * u, 2);
        return p + 2;
    }
    if (u < 10000) {
        const uint32_t hi = u / 100, lo = u - hi * 100;
        if (hi < 10) {
            *p = char('0' + hi);
            std::memcpy(p + 1, kDigitPairs + 2 * lo, 2);
            return p + 3;
        }
        std::memcpy(p, kDigitPairs + 2 * hi, 2);
        std::memcpy(p + 2, kDigitPairs + 2 * lo, 2);
        return p + 4;
    }
    return put_long_digits(p, u);
}

template <int D>
[[gnu::always_inline]] inline char* put_fixed(char* p, double v, double a) {
    constexpr uint32_t kUnit = D == 2 ? 100 : D == 1 ? 10 : 1;
    // Below 1e9 the scaled value is off its exact product by less than 1e-7, so a fraction
    // clear of one half rounds as the exact product does; one near a half goes the general way.
    const double s = a * kUnit;
    auto u = uint32_t(s);
    const double f = s - double(u);
    if (std::fabs(f - 0.5) < 1e-6) [[unlikely]]
        return put_general(p, v, D);
    u += f > 0.5;
    *p = '-';
    p += (v < 0) & (u != 0);
    if constexpr (D == 0) {
        return put_digits(p, u);
    } else {
        const uint32_t whole = u / kUnit, frac = u - whole * kUnit;
        p = put_digits(p, whole);
        if (frac == 0) return p;
        p[0] = '.';
        if constexpr (D == 1) {
            p[1] = char('0' + frac);
            return p + 2;
        } else {
            const char* pair = kDigitPairs + 2 * frac;
            std::memcpy(p + 1, pair, 2);
            return p + 3 - (pair[1] == '0');
        }
    }
}

}  // namespace number_detail

// put_number with `decimals` (0 to 2) known where it is written, inlined there: for writers
// of long runs of numbers.
template <int D>
[[gnu::always_inline]] inline char* put_number_fixed(char* p, double v) {
    static_assert(D >= 0 && D <= 2);
    const double a = std::fabs(v);
    // Not a number, infinities and large values fail this test.
    if (!(a < 1e7)) [[unlikely]]
        return number_detail::put_general(p, v, D);
    return number_detail::put_fixed<D>(p, v, a);
}

// Writes v rounded to `decimals` (0 to 2) decimals, correctly rounded as std::to_chars rounds,
// with trailing zeros and a bare point left out and no negative zero; a value that is not finite
// writes 0, one beyond 1e15 in magnitude is taken as that bound. Needs kNumberRoom bytes at p;
// returns the end of what it wrote.
inline char* put_number(char* p, double v, int decimals) {
    if (decimals >= 2) return put_number_fixed<2>(p, v);
    if (decimals == 1) return put_number_fixed<1>(p, v);
    return put_number_fixed<0>(p, v);
}

// Writes v as printf's %.*g writes it with `precision` significant digits (1 to 17), in the C
// locale's form: what std::to_chars(first, last, v, std::chars_format::general, precision)
// writes, through printf where the standard library lacks it. Returns the end of what it
// wrote, or `last` when the room is too small.
inline char* put_general_chars(char* first, char* last, double v, int precision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto r = std::to_chars(first, last, v, std::chars_format::general, precision);
    return r.ec == std::errc() ? r.ptr : last;
#else
    if (last <= first) return last;
    int n = std::snprintf(first, size_t(last - first), "%.*g", precision, v);
    return n < 0 || n >= last - first ? last : first + n;
#endif
}

}  // namespace emfrender
