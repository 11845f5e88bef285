#pragma once
// Mode and colour records, and the colour reader.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// EMR_SETBRUSHORGEX: the origin with the frame size, as attribute 0x10F.
void on_set_brush_org(FilterProc& p);
// EMR_SETBKMODE: passed on as read.
void on_set_bk_mode(FilterProc& p);
// EMR_SETPOLYFILLMODE: passed on as read, low byte kept.
void on_set_poly_fill_mode(FilterProc& p);
// EMR_SETROP2: passed on as read, low byte kept.
void on_set_rop2(FilterProc& p);
// EMR_SETTEXTALIGN: merged into the kept alignment, nothing sent.
void on_set_text_align(FilterProc& p);
// EMR_SETTEXTCOLOR: sent and kept; a monochrome pattern brush takes the colour and is sent again.
void on_set_text_color(FilterProc& p);
// EMR_SETBKCOLOR: sent and kept.
void on_set_bk_color(FilterProc& p);
// EMR_SETARCDIRECTION: low byte kept.
void on_set_arc_direction(FilterProc& p);

// Reads a colour field in COLORREF order (PALETTEINDEX through the palette table, PALETTERGB kept).
uint32_t read_colour(FilterProc& p);
// The colour of four COLORREF bytes already read (b[0] first).
uint32_t colour_from_bytes(const FilterProc& p, const uint8_t b[4]);

// Reads a colour table entry in RGBQUAD order.
uint32_t read_colour_rgbquad(FilterProc& p);

}  // namespace emf
