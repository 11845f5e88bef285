#pragma once
// The decimal form of the numbers in the SVG documents.

namespace emfrender {

// The room put_number may need at its destination.
inline constexpr int kNumberRoom = 24;

// Writes v rounded to `decimals` (0 to 2) decimals, correctly rounded as std::to_chars rounds,
// with trailing zeros and a bare point left out and no negative zero; a value that is not finite
// writes 0, one beyond 1e15 in magnitude is taken as that bound. Needs kNumberRoom bytes at p;
// returns the end of what it wrote.
char* put_number(char* p, double v, int decimals);

}  // namespace emfrender
