#pragma once
// Logical palettes and the palette colour table.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_select_palette(FilterProc& p);
void on_create_palette(FilterProc& p);
void on_set_palette_entries(FilterProc& p);
void on_resize_palette(FilterProc& p);

// Releases every palette's positions, then the palette list.
void release_palettes(FilterProc& p);

}  // namespace emf
