#pragma once
// The decimal form of the numbers in the SVG documents.

#include <charconv>
#include <cstddef>
#include <cstdio>

namespace emfrender {

// The room put_number may need at its destination.
inline constexpr int kNumberRoom = 24;

// Writes v rounded to `decimals` (0 to 2) decimals, correctly rounded as std::to_chars rounds,
// with trailing zeros and a bare point left out and no negative zero; a value that is not finite
// writes 0, one beyond 1e15 in magnitude is taken as that bound. Needs kNumberRoom bytes at p;
// returns the end of what it wrote.
char* put_number(char* p, double v, int decimals);

// Writes v in fixed notation with `decimals` (0 to 17) decimals, correctly rounded, in the C
// locale's form: what std::to_chars(first, last, v, std::chars_format::fixed, decimals) writes.
// The printf form is for standard libraries without to_chars for doubles, and is built
// everywhere so that the two can be checked against each other (printf writes the exact binary
// value correctly rounded too; the renderer never changes LC_NUMERIC). Each returns the end of
// what it wrote, or `last` when the room is too small.
inline char* put_fixed_printf(char* first, char* last, double v, int decimals) {
    if (last <= first) return last;
    int n = std::snprintf(first, size_t(last - first), "%.*f", decimals, v);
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

}  // namespace emfrender
