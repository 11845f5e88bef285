/*
 * Turns a bitwise raster operation into at most two painting steps in blend modes. A caller gets
 * the steps from rop2_steps, then has rop2_part cut the shape down to its area or outline in each
 * step's colour, and paints the results in order. The exactness tests tell whether this equals the
 * bitwise result. No state is kept between calls.
 */
#include "render/scene/rop.h"

#include "render/scene/scene.h"

namespace emfrender {

int rop2_steps(uint8_t rop2, Rop2Step out[2]) {
    using C = Rop2Colour;
    // The comma operator stores the step before yielding the count; entries past the count stay
    // unset.
    auto one = [out](C c, Blend b) { return out[0] = {c, b}, 1; };
    auto two = [out](C c0, Blend b0, C c1, Blend b1) { return out[0] = {c0, b0}, out[1] = {c1, b1}, 2; };
    switch (rop2) {
    case 1: return one(C::Black, Blend::Normal);
    case 2: return two(C::Pen, Blend::Screen, C::White, Blend::Difference);       // ~(P | D)
    case 3: return one(C::Inverted, Blend::Multiply);                             // ~P & D
    case 4: return one(C::Inverted, Blend::Normal);                               // ~P
    // Order matters: with P and D both 0, Difference gives 255 and Multiply then 0, while the
    // reverse order is case 8 and gives 255.
    case 5: return two(C::White, Blend::Difference, C::Pen, Blend::Multiply);     // P & ~D
    case 6: return one(C::White, Blend::Difference);                              // ~D
    case 7: return one(C::Pen, Blend::Difference);                                // P ^ D
    case 8: return two(C::Pen, Blend::Multiply, C::White, Blend::Difference);     // ~(P & D)
    case 9: return one(C::Pen, Blend::Multiply);                                  // P & D
    case 10: return one(C::Inverted, Blend::Difference);                          // ~(P ^ D)
    case 11: return 0;                                                            // D
    case 12: return one(C::Inverted, Blend::Screen);                              // ~P | D
    case 14: return two(C::White, Blend::Difference, C::Pen, Blend::Screen);      // P | ~D
    case 15: return one(C::Pen, Blend::Screen);                                   // P | D
    case 16: return one(C::White, Blend::Normal);
    // Code 13 lands here, as does any code out of range.
    default: return one(C::Pen, Blend::Normal);
    }
}

Rgba rop2_step_colour(Rop2Colour c, Rgba pen) {
    switch (c) {
    case Rop2Colour::Inverted: return {uint8_t(255 - pen.r), uint8_t(255 - pen.g), uint8_t(255 - pen.b), pen.a};
    case Rop2Colour::Black: return {0, 0, 0, pen.a};
    case Rop2Colour::White: return {255, 255, 255, pen.a};
    case Rop2Colour::Pen: break;
    }
    return pen;
}

bool rop2_blends_exact(uint8_t rop2, Rgba pen) {
    switch (rop2) {
    case 1: case 4: case 6: case 11: case 13: case 16: return true;
    default: break;
    }
    // Blends agree with bit logic at the ends of the range only: 128 & 128 is 128, but Multiply
    // gives about 64.
    auto pure = [](uint8_t v) { return v == 0 || v == 255; };
    return pure(pen.r) && pure(pen.g) && pure(pen.b);
}

bool rop2_blends_exact(uint8_t rop2, const ShapeOp& shape) {
    auto exact = [rop2](const Paint& p) {
        if (p.kind == PaintKind::None) return true;
        if (p.kind == PaintKind::Solid) return rop2_blends_exact(rop2, p.colour);
        // Code 4 is not accepted here: rop2_part inverts p.colour alone, not a pattern's pixels.
        return rop2 == 1 || rop2 == 6 || rop2 == kRop2Nop || rop2 == kRop2Copy || rop2 == 16;
    };
    return exact(shape.fill) && exact(shape.stroke.paint);
}

bool rop2_part(const ShapeOp& shape, bool outline, Rop2Colour colour, ShapeOp& out) {
    const Paint& paint = outline ? shape.stroke.paint : shape.fill;
    if (paint.kind == PaintKind::None) return false;
    out = shape;
    // A default Paint has kind None, so the copy draws one part only.
    if (outline) out.fill = Paint{};
    else out.stroke.paint = Paint{};
    Paint& p = outline ? out.stroke.paint : out.fill;
    p.colour = rop2_step_colour(colour, p.colour);
    return true;
}

}  // namespace emfrender
