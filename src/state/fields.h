#pragma once
// Drawing-state fields of the document that are not saved: the saved-state stack.

#include <cstdint>

#include "frame/items.h"
#include "objects/fields.h"

namespace emf {

// One EMR_SAVEDC entry; entries are never removed, only searched. The link chains the
// earlier entries of the same level (entry numbers are index + 1).
struct SavedState {
    ChainLink link;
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

// The saved-state stack: depth entries in use, capacity allocated. The same block holds,
// after the capacity entries, an open-addressed table of the top entry number of each level
// (level_slots of them, empty where 0).
struct StateFields {
    SavedState* stack;
    uint32_t* level_tops;
    uint32_t level_slots;
    uint16_t depth;
    uint32_t capacity;
};

}  // namespace emf
