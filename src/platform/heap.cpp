/*
 * Serves blocks from the C allocator, each behind a header holding its size, and hands out the
 * address just past that header. Resizing and freeing step back one header from the caller's
 * pointer, so they accept only pointers obtained here. Allocation and resizing first pass a shared
 * attempt counter, which can make one chosen attempt return null. Atomic counters follow the live
 * blocks, their bytes and the peak.
 */
#include "platform/heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace emf {
namespace {

// Blocks carry their size in a header so that HeapReAlloc can zero-fill the new tail.
struct alignas(16) BlockHeader {
    size_t bytes;
};

// Process-wide counters of the heap stand-in (the real process heap is process-wide too).
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_fail_at{0};
std::atomic<int64_t> g_outstanding{0};
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_peak_bytes{0};
int g_heap_identity = 0;

// Adds before it subtracts, so a resize from 100 to 200 bytes counts both blocks towards the peak:
// 300.
void count_bytes(size_t added, size_t removed) {
    uint64_t now = g_bytes.fetch_add(added) + added;
    g_bytes.fetch_sub(removed);
    uint64_t peak = g_peak_bytes.load();
    while (now > peak && !g_peak_bytes.compare_exchange_weak(peak, now)) {
    }
}

// Failing attempts are counted too; the equality test fails one attempt and lets later ones
// through.
bool should_fail() {
    uint64_t n = g_allocations.fetch_add(1) + 1;
    uint64_t at = g_fail_at.load();
    return at != 0 && n == at;
}

}  // namespace

HeapHandle GetProcessHeap() { return &g_heap_identity; }

void* HeapAlloc(HeapHandle, uint32_t flags, size_t bytes) {
    // The size limit keeps the sum with the header from wrapping.
    if (should_fail() || bytes > (SIZE_MAX >> 1)) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
    if (!h) return nullptr;
    h->bytes = bytes;
    if (flags & kHeapZeroMemory) std::memset(h + 1, 0, bytes);
    g_outstanding.fetch_add(1);
    count_bytes(bytes, 0);
    return h + 1;
}

void* HeapReAlloc(HeapHandle heap, uint32_t flags, void* block, size_t bytes) {
    if (!block) return HeapAlloc(heap, flags, bytes);
    if (should_fail() || bytes > (SIZE_MAX >> 1)) return nullptr;
    auto* old = static_cast<BlockHeader*>(block) - 1;
    // Read before realloc, which may release the old header.
    size_t old_bytes = old->bytes;
    auto* h = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + bytes));
    if (!h) return nullptr;
    h->bytes = bytes;
    count_bytes(bytes, old_bytes);
    if ((flags & kHeapZeroMemory) && bytes > old_bytes)
        std::memset(reinterpret_cast<unsigned char*>(h + 1) + old_bytes, 0, bytes - old_bytes);
    return h + 1;
}

bool HeapFree(HeapHandle, uint32_t, void* block) {
    if (!block) return true;
    auto* h = static_cast<BlockHeader*>(block) - 1;
    g_bytes.fetch_sub(h->bytes);
    std::free(h);
    g_outstanding.fetch_sub(1);
    return true;
}

namespace heap_test {
void fail_nth(uint64_t n) {
    // With 5 attempts counted, n = 1 stores 6, the number the next attempt gets.
    g_fail_at.store(n == 0 ? 0 : g_allocations.load() + n);
}
uint64_t allocations() { return g_allocations.load(); }
int64_t outstanding() { return g_outstanding.load(); }
uint64_t peak_bytes() { return g_peak_bytes.load(); }
void reset_peak() { g_peak_bytes.store(g_bytes.load()); }
void reset() {
    g_fail_at.store(0);
    g_allocations.store(0);
}
}  // namespace heap_test

}  // namespace emf
