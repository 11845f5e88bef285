#include "state/save_stack.h"

#include "platform/heap.h"

namespace emf {

void on_save_dc(FilterProc&) {}
void on_restore_dc(FilterProc&) {}
void release_save_stack(FilterProc& p) {
    heap_release(p.doc.state.stack);
    p.doc.state.depth = 0;
    p.doc.state.capacity = 0;
}

}  // namespace emf
