#include "objects/handle_index.h"

#include <cstring>

#include "platform/heap.h"

namespace emf {
namespace {

constexpr uint32_t kFirstCapacity = 16;

// The home slot of handle: the top bits of a multiplicative hash, which spreads the small
// consecutive handles of a file over the whole table. capacity is a power of two from 2 on.
uint32_t home(uint32_t handle, uint32_t capacity) {
    return (handle * 0x9E3779B1u) >> (__builtin_clz(capacity) + 1);
}

// The slot of handle, or the empty slot where it would go. capacity is a power of two and
// at least one slot is empty.
HandleSlot& slot_for(HandleSlot* slots, uint32_t capacity, uint32_t handle) {
    uint32_t mask = capacity - 1;
    uint32_t i = home(handle, capacity);
    while (slots[i].last != 0 && slots[i].handle != handle) i = (i + 1) & mask;
    return slots[i];
}

bool grow(HandleIndex& index) {
    uint32_t capacity = index.capacity == 0 ? kFirstCapacity : index.capacity * 2;
    if (capacity < index.capacity) return false;
    auto* slots = static_cast<HandleSlot*>(heap_alloc_zero(size_t(capacity) * sizeof(HandleSlot)));
    if (!slots) return false;
    for (uint32_t i = 0; i < index.capacity; ++i)
        if (index.slots[i].last != 0) slot_for(slots, capacity, index.slots[i].handle) = index.slots[i];
    heap_free(index.slots);
    index.slots = slots;
    index.capacity = capacity;
    return true;
}

}  // namespace

uint32_t index_find(const HandleIndex& index, uint32_t handle) {
    if (index.count == 0) return 0;
    return slot_for(index.slots, index.capacity, handle).last;
}

bool index_put(HandleIndex& index, uint32_t handle, uint32_t node, uint32_t& prev) {
    prev = 0;
    if (index.count > 0) {
        HandleSlot& s = slot_for(index.slots, index.capacity, handle);
        if (s.last != 0) {
            prev = s.last;
            s.last = node;
            return true;
        }
    }
    // Keep at most half of the slots taken.
    if (uint64_t(index.count + 1) * 2 > index.capacity && !grow(index)) return false;
    slot_for(index.slots, index.capacity, handle) = {handle, node};
    ++index.count;
    return true;
}

void index_clear(HandleIndex& index) {
    if (index.slots) std::memset(index.slots, 0, size_t(index.capacity) * sizeof(HandleSlot));
    index.count = 0;
}

void index_release(HandleIndex& index) {
    heap_release(index.slots);
    index.capacity = 0;
    index.count = 0;
}

}  // namespace emf
