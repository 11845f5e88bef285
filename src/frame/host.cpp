/*
 * Passes the filter's results to the host through the routine table in FilterProc. reset_routines
 * fills the table and register_routine replaces single slots; the emitters then fetch a routine by
 * its ID with routine_at and add the user pair as the last arguments. A slot without a host
 * routine holds a function that does nothing, so the emitters call without a null check. That
 * holds once reset_routines has run, which must come before the first emitter and before any
 * registration.
 */
#include "frame/host.h"

extern "C" int32_t SODummy(void);

namespace emf {
namespace {

VwProc dummy() { return reinterpret_cast<VwProc>(&SODummy); }

// A do-nothing routine of exactly the type Fn, answering 0 where it has a result: a slot
// without a host routine holds the one of its routine's type, so that no routine is ever
// called through another function type.
template <class Fn> struct Nothing;
// Splits the function pointer type into result and arguments, so one template serves all
// signatures. R() is 0 for an integer result and is also valid for void.
template <class R, class... Args> struct Nothing<R (*)(Args...)> {
    static R call(Args...) { return R(); }
};
// The address is the same each time for a given Fn, which lets does_nothing recognise an empty
// slot by comparing pointers.
template <class Fn> VwProc nothing() { return reinterpret_cast<VwProc>(&Nothing<Fn>::call); }

// The do-nothing routine of an ID; SODummy for the IDs the filter never calls.
VwProc nothing_for(int id) {
    // The type given here must be the one the emitter passes to routine_at. An ID that gains an
    // emitter needs its own case, or its empty slot would hold SODummy and be called through the
    // wrong type.
    switch (id) {
    case EMF_RTN_CHAR: return nothing<EmfRtnChar>();
    case EMF_RTN_TEXT_CODE: return nothing<EmfRtnTextCode>();
    case EMF_RTN_BREAK: return nothing<EmfRtnBreak>();
    case EMF_RTN_SECTION: return nothing<EmfRtnSection>();
    case EMF_RTN_ERROR: return nothing<EmfRtnError>();
    case EMF_RTN_PALETTE_BEGIN: return nothing<EmfRtnPaletteBegin>();
    case EMF_RTN_PALETTE_ENTRY: return nothing<EmfRtnPaletteEntry>();
    case EMF_RTN_PALETTE_END: return nothing<EmfRtnPaletteEnd>();
    case EMF_RTN_FONT_FACE: return nothing<EmfRtnFontFace>();
    case EMF_RTN_GRAPHIC_HEADER: return nothing<EmfRtnGraphicHeader>();
    case EMF_RTN_ITEM: return nothing<EmfRtnItem>();
    case EMF_RTN_ATTR: return nothing<EmfRtnAttr>();
    case EMF_RTN_PATTERN_DESC: return nothing<EmfRtnPatternDesc>();
    case EMF_RTN_IMAGE_DESC: return nothing<EmfRtnImageDesc>();
    case EMF_RTN_IMAGE_BEGIN: return nothing<EmfRtnImageBegin>();
    case EMF_RTN_IMAGE_END: return nothing<EmfRtnImageEnd>();
    case EMF_RTN_IMAGE_PLACE: return nothing<EmfRtnImagePlace>();
    case EMF_RTN_CHARSET: return nothing<EmfRtnCharset>();
    case EMF_RTN_PATTERN: return nothing<EmfRtnPattern>();
    case EMF_RTN_IMAGE_TAIL: return nothing<EmfRtnImageTail>();
    case EMF_RTN_TAGGED: return nothing<EmfRtnTagged>();
    case EMF_RTN_FONT_STYLE: return nothing<EmfRtnFontStyle>();
    default: return dummy();
    }
}

}  // namespace

// The range test guards the array index; IDs 119 and 120 pass it and get their -1 from the table.
// ID 38 lies in the run 36 to 69 that starts at slot 48, so it gives slot 50.
int slot_of(int id) { return (id < EMF_RTN_FIRST_ID || id > EMF_RTN_LAST_ID) ? -1 : kSlotOf.slot[id]; }

void reset_routines(FilterProc& p) {
    // Slots of no ID are never called.
    for (VwProc& r : p.routines) r = dummy();
    // Goes by ID rather than by slot, because the ID decides which function type the slot needs.
    for (int id = EMF_RTN_FIRST_ID; id <= EMF_RTN_LAST_ID; ++id)
        if (int slot = slot_of(id); slot >= 0) p.routines[slot] = nothing_for(id);
}

void register_routine(FilterProc& p, int id, VwProc fn) {
    int slot = slot_of(id);
    if (slot < 0) return;
    // SODummy registered, or null, stands for doing nothing.
    p.routines[slot] = fn && fn != dummy() ? fn : nothing_for(id);
}

// An ID without a slot gives false, so false alone does not prove that a host routine is
// registered.
bool does_nothing(const FilterProc& p, int id) {
    int slot = slot_of(id);
    return slot >= 0 && p.routines[slot] == nothing_for(id);
}

void report(FilterProc& p, HostError e) {
    // Counted before the call, because the host may leave by longjmp and nothing after the call
    // would run.
    ++p.doc.reports;
    routine_at<EmfRtnError, EMF_RTN_ERROR>(p)(uint32_t(e), p.user1, p.user2);
}


void announce_section(FilterProc& p, uint32_t a, uint32_t b, uint32_t c) {
    routine_at<EmfRtnSection, EMF_RTN_SECTION>(p)(a, b, c, p.user1, p.user2);
}
void send_graphic_header(FilterProc& p, const GraphicHeader& h) {
    routine_at<EmfRtnGraphicHeader, EMF_RTN_GRAPHIC_HEADER>(p)(&h, p.user1, p.user2);
}
void palette_begin(FilterProc& p) { routine_at<EmfRtnPaletteBegin, EMF_RTN_PALETTE_BEGIN>(p)(p.user1, p.user2); }
void palette_entry(FilterProc& p, uint32_t r, uint32_t g, uint32_t b) {
    routine_at<EmfRtnPaletteEntry, EMF_RTN_PALETTE_ENTRY>(p)(r, g, b, p.user1, p.user2);
}
void palette_end(FilterProc& p) { routine_at<EmfRtnPaletteEnd, EMF_RTN_PALETTE_END>(p)(p.user1, p.user2); }

void send_font_face(FilterProc& p, uint16_t family, const char* face) {
    routine_at<EmfRtnFontFace, EMF_RTN_FONT_FACE>(p)(family, face, p.user1, p.user2);
}
void send_charset(FilterProc& p, uint32_t charset) {
    routine_at<EmfRtnCharset, EMF_RTN_CHARSET>(p)(charset, p.user1, p.user2);
}
void send_font_style(FilterProc& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    routine_at<EmfRtnFontStyle, EMF_RTN_FONT_STYLE>(p)(a, b, c, d, p.user1, p.user2);
}

void image_begin(FilterProc& p, uint32_t kind, uint32_t number) {
    routine_at<EmfRtnImageBegin, EMF_RTN_IMAGE_BEGIN>(p)(kind, number, 0, p.user1, p.user2);
}
void image_end(FilterProc& p, uint32_t kind, uint32_t number) {
    routine_at<EmfRtnImageEnd, EMF_RTN_IMAGE_END>(p)(kind, number, p.user1, p.user2);
}
void send_pattern_description(FilterProc& p, const void* desc) {
    routine_at<EmfRtnPatternDesc, EMF_RTN_PATTERN_DESC>(p)(desc, p.user1, p.user2);
}
void send_image_description(FilterProc& p, const void* desc) {
    routine_at<EmfRtnImageDesc, EMF_RTN_IMAGE_DESC>(p)(desc, p.user1, p.user2);
}
void send_image_tail(FilterProc& p, void* tail) {
    routine_at<EmfRtnImageTail, EMF_RTN_IMAGE_TAIL>(p)(tail, p.user1, p.user2);
}
void send_placement(FilterProc& p, uint32_t number, const void* placement) {
    routine_at<EmfRtnImagePlace, EMF_RTN_IMAGE_PLACE>(p)(0, number, placement, p.user1, p.user2);
}
// The host answers through the pointer to id. It starts at 0 so that a routine that writes
// nothing, such as the do-nothing one, yields 0.
uint32_t register_pattern(FilterProc& p, const void* block) {
    uint32_t id = 0;
    routine_at<EmfRtnPattern, EMF_RTN_PATTERN>(p)(1, 40, 1, block, &id, p.user1, p.user2);
    return id;
}

}  // namespace emf
