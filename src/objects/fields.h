#pragma once
// Graphic-object fields of the document (not saved): object table, current pen and
// brush, palette list and palette colour table.

#include <cstdint>

namespace emf {

// Links of one node in the chain of its handle (node numbers are index + 1; 0 is none):
// the previous node of the same handle, a jump further back along the chain, the depth.
struct ChainLink {
    uint32_t prev, jump, depth;
};

// The last node of each handle: an open-addressed table, empty where last is 0.
struct HandleSlot {
    uint32_t handle;
    uint32_t last;
};
struct HandleIndex {
    HandleSlot* slots;
    uint32_t capacity;
    uint32_t count;
};

// One object table entry: handle index (0 = free) and the creation record's position.
struct ObjectEntry {
    uint32_t handle;
    uint32_t position;
    ChainLink link;
};

// The selected font.
struct FontDesc {
    int32_t height;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strike_out;
    uint8_t charset;
    uint8_t pitch_family;
    uint8_t face[32];
    uint8_t pad[3];
};
static_assert(sizeof(FontDesc) == 52);

// What a pen, brush or font creation record yields before the drawing state is applied,
// kept by the record's position: a selection of a kept record need not seek back to it.
struct ObjectShape {
    uint32_t position;
    // The creation record's type; 0 when the slot is empty.
    uint32_t type;
    uint32_t style;
    int32_t width_x, width_y;
    uint32_t hatch;
    // The COLORREF bytes in file order.
    uint8_t colour[4];
    FontDesc font;
};

// A palette's colour table as a selection leaves it after the creation record and the
// change records before `applied`: the entries the records wrote (bit i of written for
// entry i) and the count. Entries not written keep what the table held before the selection.
struct PaletteState {
    // The palette number (index + 1); 0 when the slot is empty.
    uint32_t node;
    // The palette's creation position, so that a slot outlives no palette list.
    uint32_t created;
    uint32_t applied;
    uint32_t count;
    uint32_t written[8];
    uint32_t table[256];
};

// Palette states kept at once, replaced in turn.
constexpr uint32_t kPaletteStates = 2;

// Slots of the shape cache (a power of two); a slot is chosen by position.
constexpr uint32_t kShapeSlots = 64;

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
    ChainLink link;
};

struct ObjectFields {
    ObjectEntry* table;
    uint32_t size;
    uint32_t capacity;
    // Entries below used are taken, the rest are free (taken entries are never freed).
    uint32_t used;
    // Set when a registration broke the rising order of positions: searches then walk
    // each chain entry by entry.
    uint32_t unsorted;
    // The last table entry of each handle.
    HandleIndex handles;
    // The 40-byte block of a monochrome pattern brush while routine 91 registers it.
    uint8_t* pattern_block;
    PenState pen;
    BrushState brush;
    Palette* palettes;
    uint16_t palette_count;
    uint32_t palette_capacity;
    // The last palette of each handle.
    HandleIndex palette_handles;
    uint32_t colour_table_handle;
    uint32_t colour_table_count;
    // The table and the caches stay last: a new document clears none of their bytes. An
    // entry of the table from the count on is written before any read of it.
    uint32_t colour_table[256];
    ObjectShape shapes[kShapeSlots];
    PaletteState palette_states[kPaletteStates];
    uint32_t next_palette_state;
};

}  // namespace emf
