#pragma once
// The object table: registration of creation records, selection, stock objects, pens, brushes, pattern brushes and fonts.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_create_object(FilterProc& p);
void on_select_object(FilterProc& p);

// Releases the object table.
void release_objects(FilterProc& p);

}  // namespace emf
