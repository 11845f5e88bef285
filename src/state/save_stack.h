#pragma once
// The saved-state stack of EMR_SAVEDC and EMR_RESTOREDC.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// EMR_SAVEDC: pushes the state unless this record pushed it in an earlier pass.
void on_save_dc(FilterProc& p);
// EMR_RESTOREDC: restores the nearest earlier entry of the target level.
void on_restore_dc(FilterProc& p);

// Releases the saved-state stack.
void release_save_stack(FilterProc& p);

}  // namespace emf
