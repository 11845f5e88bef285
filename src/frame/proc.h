#pragma once
// The per-document record: SaveData (what survives a break), the document fields, the
// host routine table, the user pair and the self reference.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "emfilter/emfilter.h"
#include "frame/items.h"
#include "geometry/fields.h"
#include "images/fields.h"
#include "objects/fields.h"
#include "state/fields.h"
#include "text/fields.h"

namespace emf {

// All drawing state that survives a break. Explicit pads keep every byte defined.
struct SaveData {
    uint32_t saved_position;
    uint8_t text_align;
    uint8_t pad0[3];
    Transform world;
    Transform mapping;
    uint8_t arc_direction;
    uint8_t fill_mode;
    uint8_t rop2;
    uint8_t map_mode;
    PointI current;
    uint32_t image_counter;
    uint32_t text_colour;
    uint16_t region_count;
    uint16_t region_index;
    uint16_t point_count;
    uint16_t point_sent;
    uint32_t bk_colour;
    FontDesc font;
    GroupItem path_bounds;
    uint32_t in_path;
    uint32_t path_aborted;
    uint32_t text_in_path;
    PointI viewport_extent;
    PointI viewport_origin;
    PointI window_extent;
    PointI window_origin;
    uint16_t save_level;
    uint8_t pad1[2];
    // Extended output only (0 otherwise): the depth of saved states as GDI counts them.
    uint32_t dc_depth;
    uint8_t reserved[4];
};
static_assert(sizeof(SaveData) == EMF_SAVEDATA_SIZE);
static_assert(std::is_trivially_copyable_v<SaveData> && std::is_standard_layout_v<SaveData>);
static_assert(offsetof(SaveData, saved_position) == 0);
static_assert(offsetof(SaveData, text_align) == 4);
static_assert(offsetof(SaveData, world) == 8);
static_assert(offsetof(SaveData, mapping) == 48);
static_assert(offsetof(SaveData, arc_direction) == 88);
static_assert(offsetof(SaveData, fill_mode) == 89);
static_assert(offsetof(SaveData, rop2) == 90);
static_assert(offsetof(SaveData, map_mode) == 91);
static_assert(offsetof(SaveData, current) == 92);
static_assert(offsetof(SaveData, image_counter) == 100);
static_assert(offsetof(SaveData, text_colour) == 104);
static_assert(offsetof(SaveData, region_count) == 108);
static_assert(offsetof(SaveData, region_index) == 110);
static_assert(offsetof(SaveData, point_count) == 112);
static_assert(offsetof(SaveData, point_sent) == 114);
static_assert(offsetof(SaveData, bk_colour) == 116);
static_assert(offsetof(SaveData, font) == 120);
static_assert(offsetof(SaveData, path_bounds) == 172);
static_assert(offsetof(SaveData, in_path) == 196);
static_assert(offsetof(SaveData, path_aborted) == 200);
static_assert(offsetof(SaveData, text_in_path) == 204);
static_assert(offsetof(SaveData, viewport_extent) == 208);
static_assert(offsetof(SaveData, viewport_origin) == 216);
static_assert(offsetof(SaveData, window_extent) == 224);
static_assert(offsetof(SaveData, window_origin) == 232);
static_assert(offsetof(SaveData, save_level) == 240);
static_assert(offsetof(SaveData, dc_depth) == 244);

// Where a record starts in the file and its size as its header gives it.
struct RecordSpan {
    uint32_t start, size;
};
// The record being handled: its type and span, in the order of the record mark that
// extended output sends, so that the mark's payload is this field itself.
struct RecordHead {
    uint32_t type;
    RecordSpan span;
};
static_assert(sizeof(RecordHead) == 12 && offsetof(RecordHead, span) == 4);

// Document fields that are not saved; cleared by VwStreamOpen.
struct Document {
    // The record being handled (set by the record loop).
    RecordHead record;
    // Set by a handler when its record may have produced output.
    uint32_t output;
    // The last answer of routine 5 in this read (EMR_EOF sets it itself).
    uint32_t break_answer;
    // Reports made to routine 20 so far (wraps).
    uint32_t reports;
    // Non-zero when a handler ran out of memory: the read returns this status at once.
    uint16_t fail_status;
    // Set once the document's buffers were released after a failure: every later read
    // returns 13 without touching them.
    uint8_t released;
    // Non-zero when the host asked for extended output at open.
    uint8_t extended;
    // Set by whatever moves the input behind the record loop's back (an embedded image
    // stream, an extended call's read); extended output puts the input back when it is set.
    uint8_t input_moved;
    GraphicHeader header;
    int32_t device_cx, device_cy;
    int32_t mm_cx, mm_cy;
    InputBlock* input;
    uint32_t section_value;
    StateFields state;
    ObjectFields objects;
    GeometryFields geometry;
    TextFields text;
    ImageFields images;
};

}  // namespace emf

struct FilterProc {
    emf::SaveData save;
    emf::Document doc;
    VwProc routines[EMF_RTN_SLOTS];
    uint64_t user1, user2;
    FilterProc* self;
};
static_assert(std::is_standard_layout_v<FilterProc>);
static_assert(offsetof(FilterProc, save) == 0);

namespace emf {

// The record may have produced output: the loop asks the host whether to stop.
inline void set_output(FilterProc& p) { p.doc.output = 1; }
// A handler ran out of memory: the read ends with status 13 after this record.
inline void fail_read(FilterProc& p) { p.doc.fail_status = EMF_STATUS_NO_MEMORY; }
// Releases every buffer of the document, each reference cleared (what VwStreamClose does).
void release_document(FilterProc& p);
// Releases every buffer and marks the document: this read and every later one end with 13.
void release_after_failure(FilterProc& p);
// Width and height of the frame rectangle computed at open.
inline int32_t frame_width(const FilterProc& p) { return int32_t(uint32_t(p.doc.header.right) - uint32_t(p.doc.header.left)); }
inline int32_t frame_height(const FilterProc& p) { return int32_t(uint32_t(p.doc.header.bottom) - uint32_t(p.doc.header.top)); }

}  // namespace emf
