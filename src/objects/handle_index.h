#pragma once
// The index by handle shared by the object table and the palette list: the last node of
// each handle, and chains back through the earlier nodes of the same handle. Jump links
// (skew-binary, as in Myers' random-access lists) let a search back along a chain whose
// positions fall take a logarithmic number of steps.

#include <cstdint>

#include "objects/fields.h"

namespace emf {

// The last node number recorded for handle, or 0.
uint32_t index_find(const HandleIndex& index, uint32_t handle);
// Records node as the last one of handle, prev taking the one before (0 for none); false
// when the index could not grow.
bool index_put(HandleIndex& index, uint32_t handle, uint32_t node, uint32_t& prev);
// Records node as the last one of handle; false when the index could not grow.
inline bool index_put(HandleIndex& index, uint32_t handle, uint32_t node) {
    uint32_t prev = 0;
    return index_put(index, handle, node, prev);
}
// Forgets every handle, keeping the slots.
void index_clear(HandleIndex& index);
// Releases the slots, each reference cleared.
void index_release(HandleIndex& index);

// Links node n (1-based) into the chain behind prev (0 when n is the first of its handle).
template <class Node> void chain_append(Node* nodes, uint32_t n, uint32_t prev) {
    ChainLink& l = nodes[n - 1].link;
    l.prev = prev;
    if (prev == 0) {
        l.jump = n;
        l.depth = 0;
        return;
    }
    const ChainLink& pl = nodes[prev - 1].link;
    const ChainLink& jl = nodes[pl.jump - 1].link;
    const ChainLink& jjl = nodes[jl.jump - 1].link;
    l.depth = pl.depth + 1;
    l.jump = pl.depth - jl.depth == jl.depth - jjl.depth ? jl.jump : prev;
}

// The first node from `from` back along its chain for which found(node) holds, or 0.
// found must hold for every node behind one for which it holds (positions that fall
// along the chain); with monotone false, every node is looked at in turn.
template <class Node, class Found> uint32_t chain_find(const Node* nodes, uint32_t from, bool monotone, Found found) {
    uint32_t n = from;
    while (n != 0 && !found(n)) {
        const ChainLink& l = nodes[n - 1].link;
        // Every node between n and its jump target lies between them in position.
        n = monotone && l.jump != n && !found(l.jump) ? l.jump : l.prev;
    }
    return n;
}

}  // namespace emf
