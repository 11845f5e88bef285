#pragma once
// Mode and colour records, and the colour reader.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_set_brush_org(FilterProc& p);
void on_set_bk_mode(FilterProc& p);
void on_set_poly_fill_mode(FilterProc& p);
void on_set_rop2(FilterProc& p);
void on_set_text_align(FilterProc& p);
void on_set_text_color(FilterProc& p);
void on_set_bk_color(FilterProc& p);
void on_set_arc_direction(FilterProc& p);

// Reads a colour field in COLORREF order (PALETTEINDEX through the palette table, PALETTERGB kept).
uint32_t read_colour(FilterProc& p);

// Reads a colour table entry in RGBQUAD order.
uint32_t read_colour_rgbquad(FilterProc& p);

}  // namespace emf
