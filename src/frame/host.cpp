#include "frame/host.h"

extern "C" int32_t SODummy(void);

namespace emf {
namespace {

struct SlotRange {
    int first_id, last_id, first_slot;
};

// ID ranges and the slots they map to, in order; IDs 119 and 120 have none.
constexpr SlotRange kSlots[] = {
    {1, 1, 0},       {2, 26, 6},      {27, 30, 33},    {31, 35, 42},    {36, 69, 48},
    {70, 75, 83},    {76, 103, 90},   {104, 104, 47},  {105, 108, 118}, {109, 112, 38},
    {113, 113, 37},  {114, 114, 89},  {115, 118, 122}, {121, 121, 128}, {122, 122, 82},
    {123, 128, 129}, {129, 129, 3},   {130, 130, 135}, {131, 132, 4},   {133, 134, 136},
    {135, 136, 31},  {137, 137, 138}, {138, 139, 1},   {140, 140, 139}, {141, 142, 141},
    {143, 143, 140}, {144, 144, 143},
};

struct SlotTable {
    int16_t slot[EMF_RTN_LAST_ID + 1];
    constexpr SlotTable() : slot{} {
        for (int16_t& s : slot) s = -1;
        for (const SlotRange& r : kSlots)
            for (int id = r.first_id; id <= r.last_id; ++id) slot[id] = int16_t(r.first_slot + (id - r.first_id));
    }
};
constexpr SlotTable kSlotOf;

VwProc dummy() { return reinterpret_cast<VwProc>(&SODummy); }

template <class Fn> Fn routine(const FilterProc& p, int id) {
    return reinterpret_cast<Fn>(p.routines[kSlotOf.slot[id]]);
}

}  // namespace

int slot_of(int id) { return (id < EMF_RTN_FIRST_ID || id > EMF_RTN_LAST_ID) ? -1 : kSlotOf.slot[id]; }

void reset_routines(FilterProc& p) {
    for (VwProc& r : p.routines) r = dummy();
}

void register_routine(FilterProc& p, int id, VwProc fn) {
    int slot = slot_of(id);
    if (slot < 0) return;
    p.routines[slot] = fn ? fn : dummy();
}

static_assert(kSlotOf.slot[EMF_RTN_ITEM] == kItemSlot && kSlotOf.slot[EMF_RTN_ATTR] == kAttrSlot &&
              kSlotOf.slot[EMF_RTN_BREAK] == kBreakSlot);
static_assert(kSlotOf.slot[EMF_RTN_CHAR] == kCharSlot && kSlotOf.slot[EMF_RTN_TEXT_CODE] == kTextCodeSlot &&
              kSlotOf.slot[EMF_RTN_TAGGED] == kTaggedSlot);

void report(FilterProc& p, HostError e) {
    ++p.doc.reports;
    routine<EmfRtnError>(p, EMF_RTN_ERROR)(uint32_t(e), p.user1, p.user2);
}


void announce_section(FilterProc& p, uint32_t a, uint32_t b, uint32_t c) {
    routine<EmfRtnSection>(p, EMF_RTN_SECTION)(a, b, c, p.user1, p.user2);
}
void send_graphic_header(FilterProc& p, const GraphicHeader& h) {
    routine<EmfRtnGraphicHeader>(p, EMF_RTN_GRAPHIC_HEADER)(&h, p.user1, p.user2);
}
void palette_begin(FilterProc& p) { routine<EmfRtnPaletteBegin>(p, EMF_RTN_PALETTE_BEGIN)(p.user1, p.user2); }
void palette_entry(FilterProc& p, uint32_t r, uint32_t g, uint32_t b) {
    routine<EmfRtnPaletteEntry>(p, EMF_RTN_PALETTE_ENTRY)(r, g, b, p.user1, p.user2);
}
void palette_end(FilterProc& p) { routine<EmfRtnPaletteEnd>(p, EMF_RTN_PALETTE_END)(p.user1, p.user2); }

void send_font_face(FilterProc& p, uint16_t family, const char* face) {
    routine<EmfRtnFontFace>(p, EMF_RTN_FONT_FACE)(family, face, p.user1, p.user2);
}
void send_charset(FilterProc& p, uint32_t charset) {
    routine<EmfRtnCharset>(p, EMF_RTN_CHARSET)(charset, p.user1, p.user2);
}
void send_font_style(FilterProc& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    routine<EmfRtnFontStyle>(p, EMF_RTN_FONT_STYLE)(a, b, c, d, p.user1, p.user2);
}

void image_begin(FilterProc& p, uint32_t kind, uint32_t number) {
    routine<EmfRtnImageBegin>(p, EMF_RTN_IMAGE_BEGIN)(kind, number, 0, p.user1, p.user2);
}
void image_end(FilterProc& p, uint32_t kind, uint32_t number) {
    routine<EmfRtnImageEnd>(p, EMF_RTN_IMAGE_END)(kind, number, p.user1, p.user2);
}
void send_pattern_description(FilterProc& p, const void* desc) {
    routine<EmfRtnPatternDesc>(p, EMF_RTN_PATTERN_DESC)(desc, p.user1, p.user2);
}
void send_image_description(FilterProc& p, const void* desc) {
    routine<EmfRtnImageDesc>(p, EMF_RTN_IMAGE_DESC)(desc, p.user1, p.user2);
}
void send_image_tail(FilterProc& p, void* tail) {
    routine<EmfRtnImageTail>(p, EMF_RTN_IMAGE_TAIL)(tail, p.user1, p.user2);
}
void send_placement(FilterProc& p, uint32_t number, const void* placement) {
    routine<EmfRtnImagePlace>(p, EMF_RTN_IMAGE_PLACE)(0, number, placement, p.user1, p.user2);
}
uint32_t register_pattern(FilterProc& p, const void* block) {
    uint32_t id = 0;
    routine<EmfRtnPattern>(p, EMF_RTN_PATTERN)(1, 40, 1, block, &id, p.user1, p.user2);
    return id;
}

}  // namespace emf
