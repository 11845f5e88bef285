#pragma once
// Drawing-state fields of the document that are not saved: the saved-state stack.

#include <cstdint>

#include "frame/items.h"

namespace emf {

// One EMR_SAVEDC entry; entries are never removed, only searched.
struct SavedState {
    uint16_t level;
    uint32_t position;
    PointI window_origin;
    PointI window_extent;
    PointI viewport_origin;
    PointI viewport_extent;
    Transform world;
    uint8_t map_mode;
    uint32_t text_colour;
};

// The saved-state stack: depth entries in use, capacity allocated.
struct StateFields {
    SavedState* stack;
    uint16_t depth;
    uint32_t capacity;
};

}  // namespace emf
