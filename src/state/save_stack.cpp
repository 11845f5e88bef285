#include "state/save_stack.h"

#include "frame/host.h"
#include "frame/input.h"
#include "objects/handle_index.h"
#include "platform/heap.h"
#include "state/mapping.h"

namespace emf {
namespace {

constexpr uint32_t kMaxDepth = 0xFFFF;

// Slots of the level table for a capacity: a power of two, at least twice the entries.
uint32_t slots_for(uint32_t capacity) {
    uint32_t slots = 2;
    while (slots < 2 * capacity) slots *= 2;
    return slots;
}

uint32_t mix(uint32_t level) { return (level * 2654435761u) >> 7; }

// The slot of level in the table: the one holding its top entry, or the empty one where it goes.
uint32_t& level_slot(const StateFields& st, uint16_t level) {
    uint32_t mask = st.level_slots - 1;
    uint32_t i = mix(level) & mask;
    while (st.level_tops[i] != 0 && st.stack[st.level_tops[i] - 1].level != level) i = (i + 1) & mask;
    return st.level_tops[i];
}

// Makes room for one more entry, doubling the array; false when the heap has none. The
// level table moves behind the grown array and is filled again from the entries.
bool grow(StateFields& st) {
    if (st.depth < st.capacity) return true;
    uint32_t capacity = st.capacity == 0 ? 1 : st.capacity * 2;
    if (capacity > kMaxDepth) capacity = kMaxDepth;
    uint32_t slots = slots_for(capacity);
    size_t bytes = size_t(capacity) * sizeof(SavedState) + size_t(slots) * sizeof(uint32_t);
    void* block = st.stack ? heap_realloc_zero(st.stack, bytes) : heap_alloc_zero(bytes);
    if (!block) return false;
    st.stack = static_cast<SavedState*>(block);
    st.capacity = capacity;
    st.level_tops = reinterpret_cast<uint32_t*>(st.stack + capacity);
    st.level_slots = slots;
    for (uint32_t i = 0; i < slots; ++i) st.level_tops[i] = 0;
    for (uint32_t n = 1; n <= st.depth; ++n) level_slot(st, st.stack[n - 1].level) = n;
    return true;
}

}  // namespace

void on_save_dc(FilterProc& p) {
    StateFields& st = p.doc.state;
    SaveData& s = p.save;
    uint32_t at = p.doc.record.span.start;
    // Entries are pushed in file order: a top entry at or after this record means the
    // stretch is being read again and this record pushed already.
    bool pushed_before = st.depth != 0 && st.stack[st.depth - 1].position >= at;
    if (!pushed_before && st.depth < kMaxDepth) {
        if (!grow(st)) {
            report(p, HostError::NoBuffer);
            release_after_failure(p);
            return;
        }
        SavedState& e = st.stack[st.depth];
        e = SavedState{};
        e.level = s.save_level;
        e.position = at;
        e.window_origin = s.window_origin;
        e.window_extent = s.window_extent;
        e.viewport_origin = s.viewport_origin;
        e.viewport_extent = s.viewport_extent;
        e.world = s.world;
        e.map_mode = s.map_mode;
        e.text_colour = s.text_colour;
        uint32_t n = uint32_t(st.depth) + 1;
        uint32_t& top = level_slot(st, e.level);
        chain_append(st.stack, n, top);
        top = n;
        st.depth = uint16_t(n);
    }
    s.save_level = uint16_t(s.save_level + 1);
}

void on_restore_dc(FilterProc& p) {
    attr_value(p, Attr::Clip, 0);
    uint32_t at = p.doc.record.span.start;
    int32_t relative = read_i32(p);
    if (relative == 0) return;
    set_output(p);
    SaveData& s = p.save;
    uint16_t target = relative < 0 ? uint16_t(uint32_t(s.save_level) + uint32_t(relative)) : uint16_t(relative);
    const StateFields& st = p.doc.state;
    // The topmost entry of the level that lies before this record. Entries are pushed in
    // rising order of position, so positions fall along each level's chain.
    const SavedState* found = nullptr;
    if (st.depth != 0) {
        uint32_t n = chain_find(st.stack, level_slot(st, target), true,
                                [&](uint32_t i) { return st.stack[i - 1].position < at; });
        if (n != 0) found = &st.stack[n - 1];
    }
    if (!found) {
        s.save_level = target;
        return;
    }
    s.window_origin = found->window_origin;
    s.window_extent = found->window_extent;
    s.viewport_origin = found->viewport_origin;
    s.viewport_extent = found->viewport_extent;
    s.world = found->world;
    s.map_mode = found->map_mode;
    s.text_colour = found->text_colour;
    attr_value(p, Attr::TextColour, s.text_colour);
    mapping_update(p, EMR_RESTOREDC);
    s.save_level = target;
}

void release_save_stack(FilterProc& p) {
    heap_release(p.doc.state.stack);
    p.doc.state.level_tops = nullptr;
    p.doc.state.level_slots = 0;
    p.doc.state.depth = 0;
    p.doc.state.capacity = 0;
}

}  // namespace emf
