#include "objects/object_table.h"

#include <cstddef>
#include <cstring>

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "objects/brushes.h"
#include "objects/fonts.h"
#include "objects/handle_index.h"
#include "objects/pens.h"
#include "platform/heap.h"

namespace emf {
namespace {

constexpr uint32_t kFirstGrowth = 16;

// Stock objects: brushes go through routine 39, pens through routine 38.
struct StockObject {
    uint32_t handle;
    bool pen;
    uint32_t style, colour;
};
constexpr StockObject kStock[] = {
    {0x80000000, false, EMF_BRUSH_SOLID, 0x00FFFFFF},  // WHITE_BRUSH
    {0x80000001, false, EMF_BRUSH_SOLID, 0x00C0C0C0},  // LTGRAY_BRUSH
    {0x80000002, false, EMF_BRUSH_SOLID, 0x00808080},  // GRAY_BRUSH
    {0x80000003, false, EMF_BRUSH_SOLID, 0x00404040},  // DKGRAY_BRUSH
    {0x80000004, false, EMF_BRUSH_SOLID, 0x00000000},  // BLACK_BRUSH
    {0x80000005, false, EMF_BRUSH_NULL, 0x00FFFFFF},   // NULL_BRUSH
    {0x80000006, true, 0, 0x00FFFFFF},                 // WHITE_PEN
    {0x80000007, true, 0, 0x00000000},                 // BLACK_PEN
    {0x80000008, true, 5, 0x00FFFFFF},                 // NULL_PEN
};
// The stock handles run on from the first one: a handle indexes the table.
constexpr bool stock_in_order() {
    for (uint32_t i = 0; i < sizeof(kStock) / sizeof(kStock[0]); ++i)
        if (kStock[i].handle != kStock[0].handle + i) return false;
    return true;
}
static_assert(stock_in_order());

void select_stock(FilterProc& p, uint32_t handle) {
    ObjectFields& o = p.doc.objects;
    uint32_t i = handle - kStock[0].handle;
    if (i < sizeof(kStock) / sizeof(kStock[0])) {
        const StockObject& s = kStock[i];
        if (s.pen) {
            o.pen = {s.style, 0, 0, s.colour};
            emit(p, Item::StockPen, PenAttr{o.pen.style, o.pen.width_x, o.pen.width_y, o.pen.colour});
        } else {
            o.brush = {s.style, s.colour, 0};
            attr(p, Attr::Brush, BrushAttr{o.brush.style, o.brush.colour, o.brush.hatch});
        }
    }
}

// The section start clears every entry's handle behind the table's back: the taken
// entries and the index then start afresh.
void sync_with_table(ObjectFields& o) {
    if (o.used == 0) return;
    if (o.used <= o.size && o.table && o.table[o.used - 1].handle != 0) return;
    o.used = 0;
    o.unsorted = 0;
    index_clear(o.handles);
}

// One more entry at the end of the table (free); false when the table cannot grow.
bool grow_table(ObjectFields& o) {
    if (o.size == UINT32_MAX) return false;
    if (o.size == o.capacity) {
        uint32_t capacity = o.capacity < kFirstGrowth ? kFirstGrowth : o.capacity * 2;
        if (capacity <= o.capacity) capacity = UINT32_MAX;
        void* grown = heap_realloc_zero(o.table, size_t(capacity) * sizeof(ObjectEntry));
        if (!grown) return false;
        o.table = static_cast<ObjectEntry*>(grown);
        o.capacity = capacity;
    }
    o.table[o.size] = {};
    ++o.size;
    return true;
}

void fail_table(FilterProc& p) {
    release_after_failure(p);
    report(p, HostError::NoMemory);
}

// The last entry of handle whose creation record does not lie after test_position.
uint32_t find_entry(const ObjectFields& o, uint32_t handle, uint32_t test_position) {
    uint32_t last = index_find(o.handles, handle);
    return chain_find(o.table, last, !o.unsorted, [&](uint32_t n) { return o.table[n - 1].position <= test_position; });
}

// What a table object turns into when it is selected, by the type of its creation record.
enum class Kind : uint8_t { None, Pen, Brush, Pattern, Font };
Kind kind_of(uint32_t type) {
    switch (type) {
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: return Kind::Pen;
        case EMR_CREATEBRUSHINDIRECT: return Kind::Brush;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: return Kind::Pattern;
        case EMR_EXTCREATEFONTINDIRECTW: return Kind::Font;
        default: return Kind::None;
    }
}

ObjectShape& shape_slot(ObjectFields& o, uint32_t position) {
    return o.shapes[((position >> 2) * 2654435761u) >> 26];
}
static_assert(kShapeSlots == 1u << (32 - 26));

// Bytes from a record's start that a selection reads, for the kinds a shape can keep (0: none).
uint32_t shape_bytes(uint32_t type) {
    switch (type) {
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: return pen_record_bytes(type);
        case EMR_CREATEBRUSHINDIRECT: return kBrushRecordBytes;
        case EMR_EXTCREATEFONTINDIRECTW: return kFontRecordBytes;
        default: return 0;
    }
}

// Keeps the shape of the record at position when its bytes lie in the buffer from rec on
// (bytes of them there): bytes read from the file, so every later read gives the same.
void keep_shape(ObjectFields& o, uint32_t position, const uint8_t* rec, uint32_t bytes) {
    if (bytes < 8) return;
    uint32_t type = load_u32le(rec) & 0xFFFF;
    uint32_t need = shape_bytes(type);
    if (need == 0 || bytes < need) return;
    ObjectShape& s = shape_slot(o, position);
    s = ObjectShape{};
    s.position = position;
    s.type = type;
    if (type == EMR_CREATEBRUSHINDIRECT) {
        brush_shape(rec, s);
    } else if (type == EMR_EXTCREATEFONTINDIRECTW) {
        font_shape(rec, s);
    } else {
        pen_shape(rec, type, s);
    }
}

// Bytes of the buffer from the input's position on, read from the file.
uint32_t bytes_in_buffer(const InputBlock& in) {
    return in.count_left > 0 && !at_end(in) ? uint32_t(in.count_left) : 0;
}

// Selects the kept shape of the record at start; false when none is kept.
bool select_shape(FilterProc& p, uint32_t start) {
    ObjectShape& s = shape_slot(p.doc.objects, start);
    if (s.type == 0 || s.position != start) return false;
    if (s.type == EMR_CREATEBRUSHINDIRECT) {
        select_brush_shape(p, s);
    } else if (s.type == EMR_EXTCREATEFONTINDIRECTW) {
        p.save.font = s.font;
    } else {
        select_pen_shape(p, s);
    }
    return true;
}

void select_table_object(FilterProc& p, uint32_t handle, uint32_t test_position) {
    ObjectFields& o = p.doc.objects;
    sync_with_table(o);
    uint32_t n = find_entry(o, handle, test_position);
    if (n == 0) {
        o.brush.hatch = 0;
        return;
    }
    uint32_t start = o.table[n - 1].position;
    // At the end of the input the record is read again as it always was.
    InputBlock& in = input_of(p);
    bool live = !at_end(in);
    if (live && select_shape(p, start)) return;
    seek_to(p, start);
    if (live) {
        keep_shape(o, start, in.next, bytes_in_buffer(in));
        if (select_shape(p, start)) return;
    }
    uint32_t type = read_u32(p) & 0xFFFF;
    read_u32(p);  // nSize
    // Pens and fonts leave the brush alone; every brush kind sets its third field itself.
    switch (kind_of(type)) {
        case Kind::Pen: select_pen(p, type); break;
        case Kind::Font: select_font(p); break;
        case Kind::Brush: select_brush(p); break;
        case Kind::Pattern: select_pattern_brush(p, start); break;
        case Kind::None: o.brush.hatch = 0; break;
    }
}

}  // namespace

static_assert(offsetof(ObjectFields, shapes) > offsetof(ObjectFields, colour_table) &&
              offsetof(ObjectFields, palette_states) > offsetof(ObjectFields, shapes) &&
              offsetof(ObjectFields, next_palette_state) > offsetof(ObjectFields, palette_states));

void clear_object_fields(ObjectFields& o) {
    std::memset(static_cast<void*>(&o), 0, offsetof(ObjectFields, colour_table));
    for (ObjectShape& s : o.shapes) s.type = 0;
    for (PaletteState& s : o.palette_states) s.node = 0;
    o.next_palette_state = 0;
}

void on_create_object(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    sync_with_table(o);
    uint32_t start = p.doc.record.span.start;
    uint32_t handle = read_u32(p);
    // A record at or before the last taken entry was registered in an earlier pass over
    // this stretch of the file; a free entry is not reason enough to record it again.
    if (o.used > 0 && start - 4 <= o.table[o.used - 1].position) return;
    if (o.used == o.size && !grow_table(o)) return fail_table(p);
    ObjectEntry& e = o.table[o.used];
    e.handle = handle;
    e.position = start;
    // Handle 0 leaves the entry free: the next registration takes it again.
    if (handle == 0) return;
    if (o.used > 0 && start <= o.table[o.used - 1].position) o.unsorted = 1;
    uint32_t n = o.used + 1;
    uint32_t prev = 0;
    if (!index_put(o.handles, handle, n, prev)) return fail_table(p);
    chain_append(o.table, n, prev);
    o.used = n;
    // The record's type, size and handle were just taken from the buffer when it holds them.
    // A selection seeks to the 32-bit position: past 4 GiB that is another place in the file.
    InputBlock& in = input_of(p);
    bool below_4gib = in.start >= 0 && uint64_t(in.start) + in.filled <= UINT32_MAX;
    if (below_4gib && tell(p) == start + 12 && in.next - in.buffer >= 12)
        keep_shape(o, start, in.next - 12, 12 + bytes_in_buffer(in));
}

void on_select_object(FilterProc& p) {
    uint32_t start = p.doc.record.span.start;
    uint32_t handle = read_u32(p);
    select_object(p, handle, start, tell(p));
}

void select_object(FilterProc& p, uint32_t handle, uint32_t test_position, uint32_t resume_position) {
    if (handle == 0 || handle >= p.doc.objects.size)
        select_stock(p, handle);
    else
        select_table_object(p, handle, test_position);
    seek_to(p, resume_position);
}

void release_objects(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    heap_release(o.table);
    heap_release(o.pattern_block);
    index_release(o.handles);
    o.size = 0;
    o.capacity = 0;
    o.used = 0;
    o.unsorted = 0;
}

}  // namespace emf
