#include <initializer_list>

#include "frame/document.h"
#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "extended/extended.h"
#include "geometry/paths.h"
#include "geometry/points.h"
#include "geometry/regions.h"
#include "geometry/shapes.h"
#include "images/bitmaps.h"
#include "objects/object_table.h"
#include "objects/palettes.h"
#include "state/drawing.h"
#include "state/mapping.h"
#include "state/save_stack.h"
#include "text/text_records.h"

namespace emf {
namespace {

using Handler = void (*)(FilterProc&);

struct Dispatch {
    Handler handler;  // null: the record is skipped
    // The output flag before the handler runs: 1 when the record always counts as output,
    // 0 when its handler decides (handlers only ever set the flag).
    uint32_t output;
};

void on_eof(FilterProc& p);

constexpr Dispatch kA(Handler h) { return {h, 1}; }
constexpr Dispatch kH(Handler h) { return {h, 0}; }

// The dispatch table, indexed by record type; every type not named is skipped.
struct DispatchTable {
    Dispatch entries[EMR_LAST_TYPE + 1];
    constexpr DispatchTable() : entries{} {
        for (uint32_t t : {2u, 3u, 4u, 5u, 6u, 85u, 86u, 87u, 88u, 89u}) entries[t] = kA(on_poly);
        for (uint32_t t : {7u, 8u, 90u, 91u}) entries[t] = kA(on_poly_poly);
        entries[EMR_SETWINDOWEXTEX] = kH(on_set_window_ext);
        entries[EMR_SETWINDOWORGEX] = kA(on_set_window_org);
        entries[EMR_SETVIEWPORTEXTEX] = kH(on_set_viewport_ext);
        entries[EMR_SETVIEWPORTORGEX] = kH(on_set_viewport_org);
        entries[EMR_SETBRUSHORGEX] = kH(on_set_brush_org);
        entries[EMR_EOF] = kH(on_eof);
        entries[EMR_SETPIXELV] = kA(on_set_pixel);
        entries[EMR_SETMAPMODE] = kH(on_set_map_mode);
        entries[EMR_SETBKMODE] = kA(on_set_bk_mode);
        entries[EMR_SETPOLYFILLMODE] = kH(on_set_poly_fill_mode);
        entries[EMR_SETROP2] = kH(on_set_rop2);
        entries[EMR_SETTEXTALIGN] = kH(on_set_text_align);
        entries[EMR_SETTEXTCOLOR] = kH(on_set_text_color);
        entries[EMR_SETBKCOLOR] = kH(on_set_bk_color);
        entries[EMR_MOVETOEX] = kA(on_move_to);
        entries[EMR_INTERSECTCLIPRECT] = kA(on_intersect_clip_rect);
        entries[EMR_SCALEVIEWPORTEXTEX] = kH(on_scale_viewport_ext);
        entries[EMR_SCALEWINDOWEXTEX] = kH(on_scale_window_ext);
        entries[EMR_SAVEDC] = kH(on_save_dc);
        entries[EMR_RESTOREDC] = kH(on_restore_dc);
        entries[EMR_SETWORLDTRANSFORM] = kH(on_set_world_transform);
        entries[EMR_MODIFYWORLDTRANSFORM] = kH(on_modify_world_transform);
        entries[EMR_SELECTOBJECT] = kA(on_select_object);
        for (uint32_t t : {38u, 39u, 82u, 93u, 94u, 95u}) entries[t] = kA(on_create_object);
        entries[EMR_ANGLEARC] = kA(on_angle_arc);
        entries[EMR_ELLIPSE] = kA(on_ellipse);
        entries[EMR_RECTANGLE] = kA(on_rectangle);
        entries[EMR_ROUNDRECT] = kA(on_round_rect);
        entries[EMR_ARC] = kA(on_arc);
        entries[EMR_CHORD] = kA(on_chord);
        entries[EMR_PIE] = kA(on_pie);
        entries[EMR_SELECTPALETTE] = kH(on_select_palette);
        entries[EMR_CREATEPALETTE] = kH(on_create_palette);
        entries[EMR_SETPALETTEENTRIES] = kH(on_set_palette_entries);
        entries[EMR_RESIZEPALETTE] = kH(on_resize_palette);
        entries[EMR_EXTFLOODFILL] = kH(on_ext_flood_fill);
        entries[EMR_LINETO] = kA(on_line_to);
        entries[EMR_ARCTO] = kA(on_arc_to);
        entries[EMR_POLYDRAW] = kH(on_poly_draw);
        entries[EMR_POLYDRAW16] = kH(on_poly_draw);
        entries[EMR_SETARCDIRECTION] = kH(on_set_arc_direction);
        entries[EMR_BEGINPATH] = kH(on_begin_path);
        entries[EMR_ENDPATH] = kH(on_end_path);
        entries[EMR_CLOSEFIGURE] = kH(on_close_figure);
        entries[EMR_FILLPATH] = kA(on_fill_path);
        entries[EMR_STROKEANDFILLPATH] = kA(on_stroke_and_fill_path);
        entries[EMR_STROKEPATH] = kA(on_stroke_path);
        entries[EMR_SELECTCLIPPATH] = kA(on_select_clip_path);
        entries[EMR_ABORTPATH] = kH(on_abort_path);
        entries[EMR_FILLRGN] = kA(on_fill_rgn);
        entries[EMR_FRAMERGN] = kA(on_frame_rgn);
        entries[EMR_INVERTRGN] = kA(on_invert_rgn);
        entries[EMR_PAINTRGN] = kA(on_paint_rgn);
        for (uint32_t t : {76u, 77u, 78u, 79u, 80u, 81u, 114u}) entries[t] = kA(on_bitmap);
        entries[EMR_EXTTEXTOUTA] = kA(on_ext_text_out);
        entries[EMR_EXTTEXTOUTW] = kA(on_ext_text_out);
        entries[EMR_POLYTEXTOUTA] = kA(on_poly_text_out);
        entries[EMR_POLYTEXTOUTW] = kA(on_poly_text_out);
        entries[EMR_SMALLTEXTOUT] = kH(on_small_text_out);
    }
};

constexpr DispatchTable kDispatch;

void on_eof(FilterProc& p) { p.doc.break_answer = ask_break(p, EMF_BREAK_EOF) ? 1 : 0; }

// Runs the record's handler, or skips the record; false when the handler ran out of memory.
inline bool handle_record(FilterProc& p, const Dispatch& entry, uint32_t end) {
    p.doc.output = entry.output;
    if (entry.handler) {
        entry.handler(p);
        // Releasing the document after a failure marks the read failed as well.
        return p.doc.fail_status == 0;
    }
    InputBlock& in = *p.doc.input;
    if (!seek_checked(in, end)) report(p, HostError::BadData);
    return true;
}

// The dispatch of the loop with extended output: each type's handler, output flag and
// extended handler in one entry.
// (Aligned to a power of two so that an entry is found by a shift.)
struct alignas(4 * sizeof(void*)) XDispatch {
    Dispatch record;
    XHandler extended;
};
struct XDispatchTable {
    XDispatch entries[EMR_LAST_TYPE + 1];
    constexpr XDispatchTable() : entries{} {
        for (uint32_t t = 0; t <= EMR_LAST_TYPE; ++t) entries[t] = {kDispatch.entries[t], kXTable.entries[t]};
    }
};
constexpr XDispatchTable kXDispatch;

// handle_record for a type within the table, with the output flag as the result (or
// kFailed). The commonest types, whose records always count as output, call their
// handlers directly: over records of mixed types the target of the table's indirect call
// is mispredicted so often that the misses cost more than all the rest of the loop.
constexpr uint32_t kFailed = 2;
template <Handler kHandler, uint32_t kType> uint32_t call_direct(FilterProc& p) {
    static_assert(kDispatch.entries[kType].handler == kHandler && kDispatch.entries[kType].output == 1);
    kHandler(p);
    return p.doc.fail_status == 0 ? 1 : kFailed;
}
// With extended output (kExtended) the record's extended calls come first: the commonest
// types need no look-up for them.
template <bool kExtended> inline uint32_t handle_plain_record(FilterProc& p, uint32_t type, uint32_t end) {
    static_assert(!kXTable.entries[EMR_MOVETOEX] && !kXTable.entries[EMR_LINETO] && !kXTable.entries[EMR_SETPIXELV]);
    static_assert(kXTable.entries[EMR_SELECTOBJECT] == x_object_use && kXTable.entries[EMR_DELETEOBJECT] == x_object_use);
    if (type == EMR_MOVETOEX) {
        if constexpr (kExtended) extended_mark_only(p);
        return call_direct<on_move_to, EMR_MOVETOEX>(p);
    }
    if (type == EMR_LINETO) {
        if constexpr (kExtended) extended_mark_only(p);
        return call_direct<on_line_to, EMR_LINETO>(p);
    }
    if (type == EMR_SELECTOBJECT) {
        if constexpr (kExtended) extended_object_use(p, EMR_SELECTOBJECT);
        return call_direct<on_select_object, EMR_SELECTOBJECT>(p);
    }
    if (type == EMR_SETPIXELV) {
        if constexpr (kExtended) extended_mark_only(p);
        return call_direct<on_set_pixel, EMR_SETPIXELV>(p);
    }
    if constexpr (kExtended) {
        if (type == EMR_DELETEOBJECT) {
            extended_object_use(p, EMR_DELETEOBJECT);
            return handle_record(p, kDispatch.entries[EMR_DELETEOBJECT], end) ? p.doc.output : kFailed;
        }
        const XDispatch& entry = kXDispatch.entries[type];
        send_record_mark(p);
        if (entry.extended) entry.extended(p, p.doc.record.span);
        keep_input(p);
        return handle_record(p, entry.record, end) ? p.doc.output : kFailed;
    }
    return handle_record(p, kDispatch.entries[type], end) ? p.doc.output : kFailed;
}

// The end of a record that did not end where its size said, or whose header is out of the
// ordinary: the input moves to the record end where it may; false when the input cannot be
// walked on (a report is made first unless the record made one).
[[gnu::noinline]] bool finish_odd_record(FilterProc& p, uint32_t start, uint32_t size, uint32_t reports_before) {
    InputBlock& in = *p.doc.input;
    uint32_t end = start + size;
    uint32_t cur = position(in);
    if (cur == start || int32_t(end) < 0 || int32_t(cur) > int32_t(end)) {
        report(p, HostError::BadData);
    } else if (cur != end) {
        seek(in, end);
    }
    uint32_t advance = position(in) - start;
    // A record that does not take the input past its own start cannot be walked on.
    if (size < 8 || advance == 0 || advance > 0x7FFFFFFFu) {
        if (p.doc.reports == reports_before) report(p, HostError::BadData);
        return false;
    }
    return true;
}

// A record whose header is out of the ordinary (a type outside the table, a size below 8
// or from 2^31 on, an end from 2^31 on): the read's status, or kGoOn when the loop goes on.
constexpr uint16_t kGoOn = 0xFFFF;
// header_reports counts the reports its header read made.
[[gnu::noinline]] uint16_t odd_record(FilterProc& p, uint32_t type, uint32_t start, uint32_t size,
                                      uint32_t header_reports) {
    uint32_t reports_before = p.doc.reports - header_reports;
    if (type == 0 || type > EMR_LAST_TYPE || size == 0) report(p, HostError::BadData);
    // Entry 0 names no handler: types past the table are skipped as it is.
    const Dispatch& entry = kDispatch.entries[type <= EMR_LAST_TYPE ? type : 0];
    if (!handle_record(p, entry, start + size)) return EMF_STATUS_NO_MEMORY;
    if (!finish_odd_record(p, start, size, reports_before)) return EMF_STATUS_NOT_EMF;
    return kGoOn;
}

// The record loop; with extended output (kExtended) each record's mark and extended
// calls come before its handler. Two instances keep the default loop free of the test.
template <bool kExtended> [[gnu::always_inline]] inline uint16_t record_loop(FilterProc& p, InputBlock& in) {
    Document& d = p.doc;
    seek(in, p.save.saved_position);
    d.break_answer = 0;
    // Only a handler sets it, and the read returns as soon as one has.
    d.fail_status = 0;
    // Each record starts where the one before ended; only the odd ones measure it again.
    uint32_t start = position(in);
    for (;;) {
        d.record.span.start = start;
        uint32_t type, size;
        // Only a header that crosses the buffer end can be reported while it is read.
        uint32_t header_reports = 0;
        if (in.count_left >= 8) [[likely]] {
            // A refill that found nothing leaves no byte in the buffer: the input is not at its end.
            type = load_u32le(in.next);
            size = load_u32le(in.next + 4);
            in.next += 8;
            in.count_left -= 8;
            d.record.type = type;
            d.record.span.size = size;
        } else {
            uint32_t reports = d.reports;
            d.record.type = type = read_u32(p);
            d.record.span.size = size = read_u32(p);
            // The input is at its end: there is no further record to read.
            if (at_end(in)) return EMF_STATUS_NOT_EMF;
            header_reports = d.reports - reports;
        }
        uint32_t end = start + size;
        uint32_t output;
        // A known type, a size from 8 to 2^31 - 1 and an end below 2^31: the record then ends
        // well when the input is at its end after the handler.
        if (type - 1u < EMR_LAST_TYPE && size - 8u < 0x7FFFFFF8u && int32_t(end) >= 0) [[likely]] {
            output = handle_plain_record<kExtended>(p, type, end);
            if (output == kFailed) [[unlikely]] return EMF_STATUS_NO_MEMORY;
            if (position(in) != end) [[unlikely]] {
                // A plain record that cannot be walked on was reported while finishing it,
                // so the reports its handler made need not be told apart.
                if (!finish_odd_record(p, start, size, d.reports)) return EMF_STATUS_NOT_EMF;
                end = position(in);
            }
            start = end;
        } else {
            if constexpr (kExtended) extended_mark_only(p);
            uint16_t status = odd_record(p, type, start, size, header_reports);
            if (status != kGoOn) return status;
            start = position(in);
            output = d.output;
        }

        if (output) {
            if (!ask_break(p, EMF_BREAK_RECORD)) continue;
            d.break_answer = 1;
        } else if (!d.break_answer) {
            continue;
        }
        p.save.saved_position = start;
        return EMF_STATUS_OK;
    }
}

// The loop with extended output, out of the way of the default one.
[[gnu::noinline]] uint16_t extended_loop(FilterProc& p, InputBlock& in) { return record_loop<true>(p, in); }

}  // namespace

uint16_t read_records(FilterProc& p, InputBlock* input) {
    if (p.doc.released) return EMF_STATUS_NO_MEMORY;
    if (input) p.doc.input = input;
    if (!p.doc.input) return EMF_STATUS_NO_MEMORY;
    if (p.doc.extended) return extended_loop(p, *p.doc.input);
    return record_loop<false>(p, *p.doc.input);
}

}  // namespace emf
