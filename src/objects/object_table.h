#pragma once
// The object table: registration of creation records, selection, stock objects, pens, brushes, pattern brushes and fonts.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_create_object(FilterProc& p);
void on_select_object(FilterProc& p);

// Selects object handle as EMR_SELECTOBJECT does: a stock object, or the latest creation of
// the handle not after test_position; the input is then moved to resume_position.
void select_object(FilterProc& p, uint32_t handle, uint32_t test_position, uint32_t resume_position);

// Releases the object table.
void release_objects(FilterProc& p);

}  // namespace emf
