#include "objects/object_table.h"

#include "platform/heap.h"

namespace emf {

void on_create_object(FilterProc&) {}
void on_select_object(FilterProc&) {}
void select_object(FilterProc&, uint32_t, uint32_t, uint32_t) {}
void release_objects(FilterProc& p) {
    heap_release(p.doc.objects.table);
    p.doc.objects.size = 0;
    p.doc.objects.capacity = 0;
}

}  // namespace emf
