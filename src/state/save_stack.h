#pragma once
// The saved-state stack of EMR_SAVEDC and EMR_RESTOREDC.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_save_dc(FilterProc& p);
void on_restore_dc(FilterProc& p);

// Releases the saved-state stack.
void release_save_stack(FilterProc& p);

}  // namespace emf
