#pragma once
// GDI's binary raster operations (R2_BLACK 1 .. R2_WHITE 16): how a pen or brush colour P
// combines with the pixel D below it, bit by bit, and the nearest form in blend modes.

#include <cstdint>

#include "render/scene/basic.h"

namespace emfrender {

enum class Blend : uint8_t;
struct ShapeOp;

// The operation that paints the pen's or brush's own colour (R2_COPYPEN).
constexpr uint8_t kRop2Copy = 13;
// The operation that leaves the pixels as they are (R2_NOP).
constexpr uint8_t kRop2Nop = 11;

// Whether a code is one of the 16 operations (GDI refuses any other and keeps the one it has).
constexpr bool rop2_valid(uint32_t code) { return code >= 1 && code <= 16; }

// One channel (or any byte of bits) of the result. Code - 1 is the truth table: bit
// (P << 1 | D) of it is the result for pen bit P and pixel bit D.
constexpr uint8_t rop2_apply(uint8_t rop2, uint8_t pen, uint8_t dst) {
    const unsigned table = unsigned(rop2 - 1) & 15;
    unsigned out = 0;
    if (table & 1) out |= ~pen & ~dst;
    if (table & 2) out |= ~pen & dst;
    if (table & 4) out |= pen & ~dst;
    if (table & 8) out |= pen & dst;
    return uint8_t(out);
}

// The colour a blend step paints with, from the pen or brush colour.
enum class Rop2Colour : uint8_t { Pen, Inverted, Black, White };

// One step of a raster operation drawn with blend modes: the shape painted in `colour`,
// mixed with what is below by `blend`.
struct Rop2Step {
    Rop2Colour colour;
    Blend blend;
};

// The steps (at most two) that draw `rop2` with blend modes; their count, 0 for nothing drawn.
int rop2_steps(uint8_t rop2, Rop2Step out[2]);

// The colour of a step.
Rgba rop2_step_colour(Rop2Colour c, Rgba pen);

// Whether the blend steps give exactly the bitwise result for this pen colour over any
// pixel: they do for the operations that ignore the pen or the pixel, and for the others
// when every channel of the pen is 0 or 255.
bool rop2_blends_exact(uint8_t rop2, Rgba pen);

// rop2_blends_exact for both paints of a shape (a hatch or pattern is exact only under the
// operations that ignore the paint or paint it unchanged).
bool rop2_blends_exact(uint8_t rop2, const ShapeOp& shape);

// The area (`outline` false) or the outline of a shape alone, its solid paint in the step's
// colour: a device applies the operation to each in turn. False when the shape has no such part.
bool rop2_part(const ShapeOp& shape, bool outline, Rop2Colour colour, ShapeOp& out);

}  // namespace emfrender
