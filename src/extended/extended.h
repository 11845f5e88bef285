#pragma once
// Extended output: for a host that asked at open, a mark before every record and the
// record's fields as the file gives them, sent before the record's default calls. The
// extended calls never report, never set the output flag and leave the input where they
// found it, so the default calls of the record are the same with them as without.

#include <cstdint>
#include <initializer_list>

#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"

namespace emf {

// True when the global option asks for extended output (read by VwStreamOpen).
bool extended_requested();

using XHandler = void (*)(FilterProc&, const RecordSpan&);

// The extended handlers of the record families, by record type.
void x_text_align(FilterProc& p, const RecordSpan& r);
void x_save_dc(FilterProc& p, const RecordSpan& r);
void x_restore_dc(FilterProc& p, const RecordSpan& r);
void x_dc_value(FilterProc& p, const RecordSpan& r);
void x_mapping(FilterProc& p, const RecordSpan& r);
void x_world_transform(FilterProc& p, const RecordSpan& r);
void x_frame(FilterProc& p, const RecordSpan& r);
void x_object_use(FilterProc& p, const RecordSpan& r);
void x_clip_region(FilterProc& p, const RecordSpan& r);
void x_clip_rect(FilterProc& p, const RecordSpan& r);
void x_clip_offset(FilterProc& p, const RecordSpan& r);
void x_clip_path(FilterProc& p, const RecordSpan& r);
void x_meta_region(FilterProc& p, const RecordSpan& r);
void x_comment(FilterProc& p, const RecordSpan& r);
void x_create_pen(FilterProc& p, const RecordSpan& r);
void x_ext_create_pen(FilterProc& p, const RecordSpan& r);
void x_brush(FilterProc& p, const RecordSpan& r);
void x_pattern_brush(FilterProc& p, const RecordSpan& r);
void x_font(FilterProc& p, const RecordSpan& r);
void x_ext_text_out(FilterProc& p, const RecordSpan& r);
void x_poly_text_out(FilterProc& p, const RecordSpan& r);
void x_small_text_out(FilterProc& p, const RecordSpan& r);
void x_gradient_fill(FilterProc& p, const RecordSpan& r);
void x_bitmap(FilterProc& p, const RecordSpan& r);

// The extended handler of every record type that has one, by type; every type not named
// has none.
struct XTable {
    XHandler entries[EMR_LAST_TYPE + 1];
    constexpr XTable() : entries{} {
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
        entries[EMR_CREATEPEN] = x_create_pen;
        entries[EMR_EXTCREATEPEN] = x_ext_create_pen;
        entries[EMR_CREATEBRUSHINDIRECT] = x_brush;
        entries[EMR_CREATEMONOBRUSH] = x_pattern_brush;
        entries[EMR_CREATEDIBPATTERNBRUSHPT] = x_pattern_brush;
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
};
inline constexpr XTable kXTable;

// EMF_XATTR_OBJECT's payload.
struct ObjectAttr {
    uint32_t type, handle;
};
static_assert(sizeof(ObjectAttr) == 8);

// The mark of the record just read: the record's head as the loop keeps it.
inline void send_record_mark(FilterProc& p) { emit(p, Item(EMF_XITEM_RECORD), p.doc.record); }

// Puts the input back right after the record's header, with no end of input seen, where the
// loop had it (a header read in full leaves it so).
void restore_input(FilterProc& p);
// The input as the loop left it after the record's header, whatever moved it during the
// extended calls: their own reads, or a host that read an image stream during a call.
inline void keep_input(FilterProc& p) {
    if (p.doc.input_moved) [[unlikely]] restore_input(p);
}

// The extended calls of a record whose header was just read and that has no fields of its
// own to send, or whose header is out of the ordinary: its mark.
inline void extended_mark_only(FilterProc& p) {
    send_record_mark(p);
    keep_input(p);
}
// The same for EMR_SELECTOBJECT and EMR_DELETEOBJECT: the mark and the handle, read before
// the mark while the buffer holds it where the header ended.
inline void extended_object_use(FilterProc& p, uint32_t type) {
    const InputBlock& in = *p.doc.input;
    if (in.count_left >= 4 && p.doc.record.span.size >= 12) [[likely]] {
        ObjectAttr use{type, load_u32le(in.next)};
        send_record_mark(p);
        attr(p, Attr(EMF_XATTR_OBJECT), use);
    } else {
        send_record_mark(p);
        x_object_use(p, p.doc.record.span);
    }
    keep_input(p);
}

}  // namespace emf
