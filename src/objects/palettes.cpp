#include "objects/palettes.h"

#include "platform/heap.h"

namespace emf {

void on_select_palette(FilterProc&) {}
void on_create_palette(FilterProc&) {}
void on_set_palette_entries(FilterProc&) {}
void on_resize_palette(FilterProc&) {}
void release_palettes(FilterProc& p) {
    ObjectFields& o = p.doc.objects;
    if (o.palettes)
        for (uint32_t i = 0; i < o.palette_count; ++i) heap_release(o.palettes[i].positions);
    heap_release(o.palettes);
    o.palette_count = 0;
    o.palette_capacity = 0;
}

}  // namespace emf
