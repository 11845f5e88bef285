#include <initializer_list>

#include "extended/extended.h"
#include "extended/record_bytes.h"
#include "frame/input.h"
#include "platform/plxut.h"

namespace emf {

// Every type not named has none.
constexpr XTable::XTable() : entries{} {
    entries[EMR_HEADER] = x_frame;
    for (uint32_t t : {9u, 10u, 11u, 12u, 17u, 31u, 32u}) entries[t] = x_mapping;
    for (uint32_t t : {21u, 57u, 58u, 115u}) entries[t] = x_dc_value;
    entries[EMR_SETTEXTALIGN] = x_text_align;
    entries[EMR_OFFSETCLIPRGN] = x_clip_offset;
    entries[EMR_SETMETARGN] = x_meta_region;
    entries[EMR_EXCLUDECLIPRECT] = x_clip_rect;
    entries[EMR_INTERSECTCLIPRECT] = x_clip_rect;
    entries[EMR_SAVEDC] = x_save_dc;
    entries[EMR_RESTOREDC] = x_restore_dc;
    entries[EMR_SETWORLDTRANSFORM] = x_world_transform;
    entries[EMR_MODIFYWORLDTRANSFORM] = x_world_transform;
    for (uint32_t t : {37u, 40u, 48u}) entries[t] = x_object_use;
    entries[EMR_CREATEPEN] = x_pen;
    entries[EMR_EXTCREATEPEN] = x_pen;
    for (uint32_t t : {39u, 93u, 94u}) entries[t] = x_brush;
    entries[EMR_EXTCREATEFONTINDIRECTW] = x_font;
    entries[EMR_SELECTCLIPPATH] = x_clip_path;
    entries[EMR_GDICOMMENT] = x_comment;
    entries[EMR_EXTSELECTCLIPRGN] = x_clip_region;
    for (uint32_t t : {76u, 77u, 78u, 79u, 80u, 81u, 114u, 116u}) entries[t] = x_bitmap;
    entries[EMR_EXTTEXTOUTA] = x_ext_text_out;
    entries[EMR_EXTTEXTOUTW] = x_ext_text_out;
    entries[EMR_POLYTEXTOUTA] = x_poly_text_out;
    entries[EMR_POLYTEXTOUTW] = x_poly_text_out;
    entries[EMR_SMALLTEXTOUT] = x_small_text_out;
    entries[EMR_GRADIENTFILL] = x_gradient_fill;
}
constexpr XTable kXTable;

bool extended_requested() {
    uint32_t value = 0;
    uint32_t size = sizeof(value);
    if (UTGetGlobalOption(EMF_OPTION_EXTENDED, &value, &size) != 0) return false;
    return size == sizeof(value) && value == EMF_EXTENDED_REQUEST;
}

}  // namespace emf
