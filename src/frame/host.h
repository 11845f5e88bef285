#pragma once
// Calls of the host output routines. Only this component knows routine IDs, slots,
// C types and the user pair; handlers call the typed emitters below.

#include <cstdint>

#include "frame/items.h"
#include "frame/proc.h"

namespace emf {

// The routine slot of an ID (1..144), or -1 for IDs without a slot.
int slot_of(int id);
// Resets every slot to SODummy.
void reset_routines(FilterProc& p);
// Stores a routine under its ID; unknown IDs are ignored, null stands for SODummy.
void register_routine(FilterProc& p, int id, VwProc routine);

// The slots of routines 38, 39 and 5, called once or more for most records.
constexpr int kItemSlot = 48 + (EMF_RTN_ITEM - 36);
constexpr int kAttrSlot = 48 + (EMF_RTN_ATTR - 36);
constexpr int kBreakSlot = 6 + (EMF_RTN_BREAK - 2);
static_assert(EMF_RTN_ITEM >= 36 && EMF_RTN_ITEM <= 69 && EMF_RTN_ATTR >= 36 && EMF_RTN_ATTR <= 69);
static_assert(EMF_RTN_BREAK >= 2 && EMF_RTN_BREAK <= 26);
// The slots of routines 1, 2 and 99, called for each character of a text run.
constexpr int kCharSlot = 0;
constexpr int kTextCodeSlot = 6 + (EMF_RTN_TEXT_CODE - 2);
constexpr int kTaggedSlot = 90 + (EMF_RTN_TAGGED - 76);
static_assert(EMF_RTN_CHAR == 1 && EMF_RTN_TEXT_CODE >= 2 && EMF_RTN_TEXT_CODE <= 26);
static_assert(EMF_RTN_TAGGED >= 76 && EMF_RTN_TAGGED <= 103);

// Routine 38 with a payload whose size is the type's size.
inline void emit_bytes(FilterProc& p, Item code, const void* payload, uint16_t size) {
    reinterpret_cast<EmfRtnItem>(p.routines[kItemSlot])(uint16_t(code), size, size ? payload : nullptr, p.user1,
                                                        p.user2);
}
template <class Payload> void emit(FilterProc& p, Item code, const Payload& v) {
    static_assert(kPayload<Payload>);
    emit_bytes(p, code, &v, uint16_t(sizeof(Payload)));
}
// Routine 38 with no payload (a null reference).
inline void emit_none(FilterProc& p, Item code) { emit_bytes(p, code, nullptr, 0); }

// Routine 39.
inline void attr_bytes(FilterProc& p, Attr code, const void* payload, uint16_t size) {
    reinterpret_cast<EmfRtnAttr>(p.routines[kAttrSlot])(uint16_t(code), size, size ? payload : nullptr, p.user1,
                                                        p.user2);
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
    int32_t answer = reinterpret_cast<EmfRtnBreak>(p.routines[kBreakSlot])(question, 0, p.user1, p.user2);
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
    reinterpret_cast<EmfRtnChar>(p.routines[kCharSlot])(ch, p.user1, p.user2);
}
inline void send_text_code(FilterProc& p, uint16_t code) {
    reinterpret_cast<EmfRtnTextCode>(p.routines[kTextCodeSlot])(code, p.user1, p.user2);
}
void send_font_face(FilterProc& p, uint16_t family, const char* face);
void send_charset(FilterProc& p, uint32_t charset);
inline void send_tagged(FilterProc& p, uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2) {
    reinterpret_cast<EmfRtnTagged>(p.routines[kTaggedSlot])(tag, kind, v1, v2, p.user1, p.user2);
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
