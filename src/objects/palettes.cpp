#include "objects/palettes.h"

#include "frame/host.h"
#include "frame/input.h"
#include "objects/handle_index.h"
#include "platform/heap.h"

namespace emf {
namespace {

constexpr uint16_t kPositionStep = 10;
constexpr uint32_t kFirstListCapacity = 8;
constexpr uint32_t kMostPalettes = 0xFFFF;
constexpr uint32_t kTableEntries = 256;

// Positions are compared as signed 32-bit values.
constexpr bool before(uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); }

void fail_memory(FilterProc& p, bool release) {
    if (release)
        release_after_failure(p);
    else
        fail_read(p);
    report(p, HostError::NoMemory);
}

// One palette entry: peRed, peGreen, peBlue, peFlags (not used). Past the end of the input
// every byte reads as 0xFF, so the entry is white without a read.
uint32_t read_entry(FilterProc& p) {
    if (at_end(input_of(p))) return 0x00FFFFFF;
    uint8_t b[4];
    read_four_silent(p, b);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
}

// The palette a change record names (the last one created with its handle), or null.
Palette* palette_of(ObjectFields& o, uint32_t handle) {
    uint32_t n = index_find(o.palette_handles, handle);
    return n == 0 ? nullptr : &o.palettes[n - 1];
}

// Room for one more palette; false when the list cannot grow.
bool reserve_palette(ObjectFields& o) {
    if (o.palette_count < o.palette_capacity) return true;
    uint32_t capacity = o.palette_capacity == 0 ? kFirstListCapacity : o.palette_capacity * 2;
    if (capacity > kMostPalettes) capacity = kMostPalettes;
    void* grown = heap_realloc_zero(o.palettes, size_t(capacity) * sizeof(Palette));
    if (!grown) return false;
    o.palettes = static_cast<Palette*>(grown);
    o.palette_capacity = capacity;
    return true;
}

// EMR_SETPALETTEENTRIES and EMR_RESIZEPALETTE: the record's position joins its palette.
void record_change(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    uint32_t s = p.doc.record.span.start;
    Palette* pal = palette_of(o, read_u32(p));
    if (!pal) return;
    if (before(s, pal->positions[0]) || !before(pal->positions[pal->count - 1], s)) return;
    if (pal->count == pal->capacity) {
        // The 16-bit counters hold no more: further records of this palette are not recorded.
        if (uint32_t(pal->capacity) + kPositionStep > 0xFFFF) return;
        uint16_t capacity = uint16_t(pal->capacity + kPositionStep);
        void* grown = heap_realloc_zero(pal->positions, size_t(capacity) * sizeof(uint32_t));
        if (!grown) return fail_memory(p, false);
        pal->positions = static_cast<uint32_t*>(grown);
        pal->capacity = capacity;
    }
    pal->positions[pal->count++] = s;
}

void mark(uint32_t* written, uint32_t i) { written[i >> 5] |= 1u << (i & 31); }

// Applies the EMR_SETPALETTEENTRIES or EMR_RESIZEPALETTE at position to the colour table,
// marking the entries it writes.
void apply_change(FilterProc& p, uint32_t position, uint32_t* written) {
    ObjectFields& o = p.doc.objects;
    seek_to(p, position);
    uint32_t type = read_u32(p);
    read_u32(p);  // nSize
    if (type == EMR_SETPALETTEENTRIES) {
        read_u32(p);  // ihPal
        uint32_t first = read_u32(p);
        uint32_t count = read_u32(p);
        // Both ends are 16-bit signed values; entries at negative indexes are read and skipped.
        int32_t i = int16_t(uint16_t(first));
        int32_t end = int16_t(uint16_t(first + count));
        for (; i < end && i < int32_t(kTableEntries); ++i) {
            uint32_t entry = read_entry(p);
            if (i < 0) continue;
            o.colour_table[i] = entry;
            mark(written, uint32_t(i));
        }
    } else if (type == EMR_RESIZEPALETTE) {
        read_u32(p);  // ihPal
        uint32_t n = read_u32(p);
        if (n > kTableEntries) n = kTableEntries;
        for (; o.colour_table_count < n; ++o.colour_table_count) {
            o.colour_table[o.colour_table_count] = 0;
            mark(written, o.colour_table_count);
        }
    }
}

// The number of the palette's change records at or before position: they lie in rising
// order after the creation.
uint32_t changes_before(const Palette& pal, uint32_t at) {
    uint32_t lo = 1, hi = pal.count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (before(at, pal.positions[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// A kept state of palette n that the selection can start from (changes before upto), or null.
PaletteState* state_of(ObjectFields& o, uint32_t n, const Palette& pal, uint32_t upto) {
    for (PaletteState& s : o.palette_states)
        if (s.node == n && s.created == pal.positions[0] && s.applied <= upto) return &s;
    return nullptr;
}

// The colour table as the kept state leaves it over the table there is now.
void lay_over(ObjectFields& o, const PaletteState& s) {
    for (uint32_t i = 0; i < kTableEntries; ++i)
        if (s.written[i >> 5] >> (i & 31) & 1u) o.colour_table[i] = s.table[i];
    o.colour_table_count = s.count;
}

void keep_state(ObjectFields& o, PaletteState& s, uint32_t n, const Palette& pal, uint32_t applied) {
    s.node = n;
    s.created = pal.positions[0];
    s.applied = applied;
    s.count = o.colour_table_count;
    for (uint32_t i = 0; i < kTableEntries; ++i) s.table[i] = o.colour_table[i];
}

}  // namespace

void on_create_palette(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    uint32_t at = p.doc.record.span.start + 8;
    if (o.palette_count > 0 && !before(o.palettes[o.palette_count - 1].positions[0], at)) return;
    // The 16-bit count holds no more palettes.
    if (o.palette_count == kMostPalettes) return;
    uint32_t handle = read_u32(p);
    if (!reserve_palette(o)) return fail_memory(p, o.palettes != nullptr);
    auto* positions = static_cast<uint32_t*>(heap_alloc_zero(kPositionStep * sizeof(uint32_t)));
    if (!positions) return fail_memory(p, false);
    uint32_t n = uint32_t(o.palette_count) + 1;
    uint32_t prev = 0;
    if (!index_put(o.palette_handles, handle, n, prev)) {
        heap_free(positions);
        return fail_memory(p, true);
    }
    Palette& pal = o.palettes[n - 1];
    pal = {handle, 1, kPositionStep, positions, {}};
    positions[0] = at;
    chain_append(o.palettes, n, prev);
    o.palette_count = uint16_t(n);
}

void on_set_palette_entries(FilterProc& p) { record_change(p); }
void on_resize_palette(FilterProc& p) { record_change(p); }

void on_select_palette(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    uint32_t start = p.doc.record.span.start;
    uint32_t at = start + 8;
    uint32_t handle = read_u32(p);
    if (handle == 0 || handle > o.size) return;
    // Palettes are recorded in rising order of position, so every chain falls.
    uint32_t n = chain_find(o.palettes, index_find(o.palette_handles, handle), true,
                            [&](uint32_t i) { return before(o.palettes[i - 1].positions[0], at); });
    if (n == 0) return;
    const Palette& pal = o.palettes[n - 1];
    uint32_t upto = changes_before(pal, at);
    uint32_t reports = p.doc.reports;

    // A kept state stands for the records it applied: they were read without a report,
    // and their bytes read the same again. Only the later ones are read.
    PaletteState* kept = at_end(input_of(p)) ? nullptr : state_of(o, n, pal, upto);
    uint32_t from = 1;
    o.colour_table_handle = handle;
    if (kept) {
        lay_over(o, *kept);
        from = kept->applied;
    } else {
        kept = &o.palette_states[o.next_palette_state];
        o.next_palette_state = (o.next_palette_state + 1) % kPaletteStates;
        kept->node = 0;
        for (uint32_t& w : kept->written) w = 0;
        seek_to(p, pal.positions[0]);
        read_u32(p);  // ihPal
        read_u16(p);  // palVersion
        uint32_t entries = read_u16(p);
        o.colour_table_count = entries > kTableEntries ? kTableEntries : entries;
        for (uint32_t i = 0; i < o.colour_table_count; ++i) {
            o.colour_table[i] = read_entry(p);
            mark(kept->written, i);
        }
    }
    for (uint32_t k = from; k < upto; ++k) apply_change(p, pal.positions[k], kept->written);
    // Records read with a report, or into the end of the input, are read again next time.
    if (p.doc.reports == reports && !at_end(input_of(p)))
        keep_state(o, *kept, n, pal, upto);
    else
        kept->node = 0;
    seek_to(p, start + p.doc.record.span.size);
}

void release_palettes(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    if (o.palettes)
        for (uint32_t i = 0; i < o.palette_count; ++i) heap_release(o.palettes[i].positions);
    heap_release(o.palettes);
    index_release(o.palette_handles);
    o.palette_count = 0;
    o.palette_capacity = 0;
}

}  // namespace emf
