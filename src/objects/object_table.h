#pragma once
// The object table: registration of creation records, selection, stock objects, pens, brushes, pattern brushes and fonts.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// Registers a creation record (EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_EXTCREATEFONTINDIRECTW,
// EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT, EMR_EXTCREATEPEN) by its position.
void on_create_object(FilterProc& p);
// EMR_SELECTOBJECT.
void on_select_object(FilterProc& p);

// Selects object handle as EMR_SELECTOBJECT does: a stock object, or the latest creation of
// the handle not after test_position; the input is then moved to resume_position.
// After a failure to get memory the document is released (p.doc.released is set).
void select_object(FilterProc& p, uint32_t handle, uint32_t test_position, uint32_t resume_position);

// Clears the fields for a new document; the colour table is left, the caches are marked empty.
void clear_object_fields(ObjectFields& o);

// Releases the object table, its index and a pattern block still held, each reference cleared.
void release_objects(FilterProc& p);

}  // namespace emf
