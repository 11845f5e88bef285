#pragma once
// Calls of the host output routines. Only this component knows routine IDs, slots,
// C types and the user pair; handlers call the typed emitters below.

#include <cstdint>

#include "frame/items.h"
#include "frame/proc.h"

namespace emf {

// A run of routine IDs and the first of the consecutive slots they map to.
struct SlotRange {
    int first_id, last_id, first_slot;
};

// ID ranges and the slots they map to, in order; IDs 119 and 120 have none.
inline constexpr SlotRange kSlots[] = {
    {1, 1, 0},       {2, 26, 6},      {27, 30, 33},    {31, 35, 42},    {36, 69, 48},
    {70, 75, 83},    {76, 103, 90},   {104, 104, 47},  {105, 108, 118}, {109, 112, 38},
    {113, 113, 37},  {114, 114, 89},  {115, 118, 122}, {121, 121, 128}, {122, 122, 82},
    {123, 128, 129}, {129, 129, 3},   {130, 130, 135}, {131, 132, 4},   {133, 134, 136},
    {135, 136, 31},  {137, 137, 138}, {138, 139, 1},   {140, 140, 139}, {141, 142, 141},
    {143, 143, 140}, {144, 144, 143},
};

// The slot of every ID up to the last (-1 where none), built from kSlots.
struct SlotTable {
    int16_t slot[EMF_RTN_LAST_ID + 1];
    constexpr SlotTable() : slot{} {
        for (int16_t& s : slot) s = -1;
        for (const SlotRange& r : kSlots)
            for (int id = r.first_id; id <= r.last_id; ++id) slot[id] = int16_t(r.first_slot + (id - r.first_id));
    }
};
// The slots of all IDs.
inline constexpr SlotTable kSlotOf;

// The routine of ID kId as its C type, the slot found at compile time.
template <class Fn, int kId> Fn routine_at(const FilterProc& p) {
    static_assert(kSlotOf.slot[kId] >= 0);
    return reinterpret_cast<Fn>(p.routines[kSlotOf.slot[kId]]);
}

// The routine slot of an ID (1..144), or -1 for IDs without a slot.
int slot_of(int id);
// Resets every slot to the do-nothing routine of its ID's type.
void reset_routines(FilterProc& p);
// Stores a routine under its ID; unknown IDs are ignored, null and SODummy stand for the
// do-nothing routine of the ID's own type.
void register_routine(FilterProc& p, int id, VwProc routine);
// True when the slot of an ID holds no host routine (its do-nothing routine).
bool does_nothing(const FilterProc& p, int id);

// Routine 38 with a payload whose size is the type's size.
inline void emit_bytes(FilterProc& p, Item code, const void* payload, uint16_t size) {
    routine_at<EmfRtnItem, EMF_RTN_ITEM>(p)(uint16_t(code), size, size ? payload : nullptr, p.user1, p.user2);
}
template <class Payload> void emit(FilterProc& p, Item code, const Payload& v) {
    static_assert(kPayload<Payload>);
    emit_bytes(p, code, &v, uint16_t(sizeof(Payload)));
}
// Routine 38 with no payload (a null reference).
inline void emit_none(FilterProc& p, Item code) { emit_bytes(p, code, nullptr, 0); }

// Routine 39.
inline void attr_bytes(FilterProc& p, Attr code, const void* payload, uint16_t size) {
    routine_at<EmfRtnAttr, EMF_RTN_ATTR>(p)(uint16_t(code), size, size ? payload : nullptr, p.user1, p.user2);
}
template <class Payload> void attr(FilterProc& p, Attr code, const Payload& v) {
    static_assert(kPayload<Payload>);
    attr_bytes(p, code, &v, uint16_t(sizeof(Payload)));
}
inline void attr_value(FilterProc& p, Attr code, uint32_t value) { attr(p, code, ValueAttr{value}); }

// Routine 20, the error exit: may return, may leave by longjmp.
enum class HostError : uint32_t {
    BadData = EMF_ERROR_BAD_DATA,
    NoBuffer = EMF_ERROR_NO_BUFFER,
    NoMemory = EMF_ERROR_NO_MEMORY,
};
void report(FilterProc& p, HostError e);
// Routine 5: true when the host asks the read to stop.
inline bool ask_break(FilterProc& p, uint16_t question) {
    int32_t answer = routine_at<EmfRtnBreak, EMF_RTN_BREAK>(p)(question, 0, p.user1, p.user2);
    return (uint32_t(answer) & 0xFFFFu) != 0;
}

// Section start: routines 18, 37, 27, 28 and 29.
void announce_section(FilterProc& p, uint32_t a, uint32_t b, uint32_t c);
void send_graphic_header(FilterProc& p, const GraphicHeader& h);
void palette_begin(FilterProc& p);
void palette_entry(FilterProc& p, uint32_t r, uint32_t g, uint32_t b);
void palette_end(FilterProc& p);

// Text: routines 1, 2, 32, 90, 99 and 141.
inline void send_char(FilterProc& p, uint16_t ch) {
    routine_at<EmfRtnChar, EMF_RTN_CHAR>(p)(ch, p.user1, p.user2);
}
inline void send_text_code(FilterProc& p, uint16_t code) {
    routine_at<EmfRtnTextCode, EMF_RTN_TEXT_CODE>(p)(code, p.user1, p.user2);
}
void send_font_face(FilterProc& p, uint16_t family, const char* face);
void send_charset(FilterProc& p, uint32_t charset);
inline void send_tagged(FilterProc& p, uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2) {
    routine_at<EmfRtnTagged, EMF_RTN_TAGGED>(p)(tag, kind, v1, v2, p.user1, p.user2);
}
void send_font_style(FilterProc& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Images: routines 44, 45, 49, 50, 75, 91 and 96.
void image_begin(FilterProc& p, uint32_t kind, uint32_t number);
void image_end(FilterProc& p, uint32_t kind, uint32_t number);
void send_pattern_description(FilterProc& p, const void* desc1208);
void send_image_description(FilterProc& p, const void* desc196);
void send_image_tail(FilterProc& p, void* tail32);
void send_placement(FilterProc& p, uint32_t number, const void* placement188);
// Routine 91 registers a 40-byte pattern block; returns the id the host wrote.
uint32_t register_pattern(FilterProc& p, const void* block40);

}  // namespace emf
