#pragma once
// Graphic-object fields of the document (not saved): object table, current pen and
// brush, palette list and palette colour table.

#include <cstdint>

namespace emf {

// One object table entry: handle index (0 = free) and the creation record's position.
struct ObjectEntry {
    uint32_t handle;
    uint32_t position;
};

// The last pen attribute sent.
struct PenState {
    uint32_t style;
    int32_t width_x, width_y;
    uint32_t colour;
};

// The last brush attribute sent.
struct BrushState {
    uint32_t style, colour, hatch;
};

// One logical palette: its handle index and the positions of its records.
struct Palette {
    uint32_t handle;
    uint16_t count;
    uint16_t capacity;
    uint32_t* positions;
};

struct ObjectFields {
    ObjectEntry* table;
    uint32_t size;
    uint32_t capacity;
    PenState pen;
    BrushState brush;
    Palette* palettes;
    uint16_t palette_count;
    uint32_t palette_capacity;
    uint32_t colour_table_handle;
    uint32_t colour_table_count;
    uint32_t colour_table[256];
};

}  // namespace emf
