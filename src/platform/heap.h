#pragma once
// The process heap as the filter sees it: GetProcessHeap, HeapAlloc, HeapReAlloc and
// HeapFree over the C allocator, with a test control that makes an allocation fail.

#include <cstddef>
#include <cstdint>

namespace emf {

using HeapHandle = void*;
constexpr uint32_t kHeapZeroMemory = 0x00000008;

// The one process heap.
HeapHandle GetProcessHeap();
// A block of bytes, zero-filled with kHeapZeroMemory; null when none can be had.
void* HeapAlloc(HeapHandle heap, uint32_t flags, size_t bytes);
// The block resized (new bytes zero-filled with kHeapZeroMemory); null, and the old block kept, on failure.
void* HeapReAlloc(HeapHandle heap, uint32_t flags, void* block, size_t bytes);
// Releases a block; a null block is accepted.
bool HeapFree(HeapHandle heap, uint32_t flags, void* block);

// Shorthands used throughout the filter.
inline void* heap_alloc_zero(size_t bytes) { return HeapAlloc(GetProcessHeap(), kHeapZeroMemory, bytes); }
inline void* heap_realloc_zero(void* block, size_t bytes) {
    return HeapReAlloc(GetProcessHeap(), kHeapZeroMemory, block, bytes);
}
inline void heap_free(void* block) { HeapFree(GetProcessHeap(), 0, block); }
// Releases *block and clears the reference.
template <class T> void heap_release(T*& block) {
    heap_free(block);
    block = nullptr;
}

namespace heap_test {
// Makes the nth allocation from now (1 = the next one) fail; 0 turns failures off.
void fail_nth(uint64_t n);
// Allocations made since the counters were reset.
uint64_t allocations();
// Blocks currently allocated and not yet released.
int64_t outstanding();
// The most bytes allocated at once since reset_peak.
uint64_t peak_bytes();
// Starts a new peak from the bytes allocated now.
void reset_peak();
// Resets the allocation counter (not the outstanding count).
void reset();
}  // namespace heap_test

}  // namespace emf
