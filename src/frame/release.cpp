/*
 * Frees the document part by part through each module's own release function; the failure path
 * runs that same release first, then sets the flags that end reading.
 */
#include "frame/proc.h"
#include "geometry/paths.h"
#include "images/bitmaps.h"
#include "objects/object_table.h"
#include "objects/palettes.h"
#include "state/save_stack.h"
#include "text/text_records.h"

namespace emf {

void release_document(FilterProc& p) {
    release_objects(p);
    release_palettes(p);
    release_geometry(p);
    release_save_stack(p);
    release_text(p);
    release_images(p);
}

void release_after_failure(FilterProc& p) {
    release_document(p);
    p.doc.released = 1;
    fail_read(p);
}

}  // namespace emf
