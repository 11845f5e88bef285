#include "text/text_records.h"

#include "platform/heap.h"

namespace emf {

void on_ext_text_out(FilterProc&) {}
void on_poly_text_out(FilterProc&) {}
void on_small_text_out(FilterProc&) {}
void release_text(FilterProc& p) {
    heap_release(p.doc.text.chars);
    p.doc.text.capacity = 0;
}

}  // namespace emf
