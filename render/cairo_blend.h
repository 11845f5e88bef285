#pragma once
// The cairo operator that draws a scene blend.

#include <cairo.h>

#include "render/scene.h"

namespace emfrender {

// The cairo operator of a blend (OVER for a plain copy).
inline cairo_operator_t cairo_operator_of(Blend b) {
    switch (b) {
    case Blend::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Blend::Screen: return CAIRO_OPERATOR_SCREEN;
    case Blend::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case Blend::Darken: return CAIRO_OPERATOR_DARKEN;
    case Blend::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Blend::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case Blend::Normal: break;
    }
    return CAIRO_OPERATOR_OVER;
}

}  // namespace emfrender
