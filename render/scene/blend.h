#pragma once
// How the writers express a scene blend: a cairo operator, a CSS mix-blend-mode. The
// cairo-free build (EMFRENDER_NO_CAIRO) has only the CSS form.

#ifndef EMFRENDER_NO_CAIRO
#include <cairo.h>
#endif

#include "render/scene/scene.h"

namespace emfrender {

#ifndef EMFRENDER_NO_CAIRO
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
#endif

// The CSS mix-blend-mode of a blend (null for a plain copy).
inline const char* css_blend_mode(Blend b) {
    switch (b) {
    case Blend::Multiply: return "multiply";
    case Blend::Screen: return "screen";
    case Blend::Difference: return "difference";
    case Blend::Darken: return "darken";
    case Blend::Lighten: return "lighten";
    case Blend::Exclusion: return "exclusion";
    case Blend::Normal: break;
    }
    return nullptr;
}

}  // namespace emfrender
