/*
 * Turns each host routine call into a Call and hands it to the Recorder that is current on the
 * thread. A callback finds its recorder with Recorder::from_user, fills the object from next_call
 * through record_to, and commit then counts it and tells the sink. Some callbacks do more: the
 * break routine chooses an answer, the error routine may leave by longjmp, and the pattern and
 * image tail routines write into the caller's memory. The driver has to set Recorder::current()
 * first; while it is null the callbacks record nothing.
 */
#include "recorder.h"

#include <cstring>
#include <initializer_list>

namespace emfhost {
namespace {

// Copies n values into v, reusing its storage (no allocation when it held as many before).
template <class T> [[gnu::always_inline]] inline void put(std::vector<T>& v, const T* p, size_t n) {
    // A change of size goes through assign, which allocates only when the capacity is too small:
    // going from two arguments to three in a reused Call, for example.
    if (v.size() != n) {
        v.assign(p, p + n);
        return;
    }
    T* d = v.data();
    for (size_t i = 0; i < n; ++i) d[i] = p[i];
}

// Records the call in r. The call is built in place, so a recorder that keeps no calls
// allocates nothing once warmed up. Inlined into every recorder: it runs for every call.
[[gnu::always_inline]] inline void record_to(Recorder* r, bool ok, int routine, std::initializer_list<uint32_t> args, const void* payload = nullptr,
               size_t size = 0, uint32_t answer = 0, const char* text = nullptr) {
    // With keep_calls off this is the same object as last time, so each field has to be set or
    // cleared below; one left alone would show the previous call's value.
    Call& c = r->next_call();
    c.routine = routine;
    put(c.args, args.begin(), args.size());
    // Taken from the pointer alone, so a null payload can be told from one that was not copied
    // because keep_payloads is off.
    c.null_payload = payload == nullptr;
    if (payload && size && r->keep_payloads) {
        const auto* b = static_cast<const uint8_t*>(payload);
        c.payload.assign(b, b + size);
    } else if (!c.payload.empty()) {
        c.payload.clear();
    }
    c.user_ok = ok;
    c.answer = answer;
    if (text && r->keep_payloads) c.text.assign(text);
    else if (!c.text.empty()) c.text.clear();
    // The sink runs inside commit, so the call must be complete by now. The reference must not
    // outlive the next next_call(), which may move the elements of calls.
    r->commit(c);
}

// Records the call; returns the recorder (null when none is running).
[[gnu::always_inline]] inline Recorder* record(uint64_t u1, uint64_t u2, int routine, std::initializer_list<uint32_t> args,
                 const void* payload = nullptr, size_t size = 0, uint32_t answer = 0, const char* text = nullptr) {
    // A user pair that does not match only makes ok false: the call is still recorded, and commit
    // counts it in foreign_user_pairs.
    bool ok = true;
    Recorder* r = Recorder::from_user(u1, u2, ok);
    if (r) record_to(r, ok, routine, args, payload, size, answer, text);
    return r;
}

void rec_char(uint16_t ch, uint64_t u1, uint64_t u2) { record(u1, u2, 1, {ch}); }
void rec_text_code(uint16_t code, uint64_t u1, uint64_t u2) { record(u1, u2, 2, {code}); }

int32_t rec_break(uint16_t code, uint32_t zero, uint64_t u1, uint64_t u2) {
    bool ok = true;
    Recorder* r = Recorder::from_user(u1, u2, ok);
    if (!r) return 0;
    uint32_t answer = 0;
    if (code == EMF_BREAK_RECORD) {
        // Counted before the test, so the first question is number 1: with every = 3 the answers
        // run 0, 0, 1, 0, 0, 1. The test against 0 also keeps the remainder from dividing by zero.
        ++r->record_questions;
        if (r->breaks.every != 0 && r->record_questions % r->breaks.every == 0) answer = 1;
    } else if (code == EMF_BREAK_EOF) {
        r->eof_asked = true;
        answer = r->breaks.stop_at_eof ? 1 : 0;
        if (answer) r->eof_answered_stop = true;
    }
    // Recorded once the answer is chosen, so that the call and the sink carry it.
    record_to(r, ok, 5, {code, zero}, nullptr, 0, answer);
    return int32_t(answer);
}

void rec_section(uint32_t a, uint32_t b, uint32_t c, uint64_t u1, uint64_t u2) { record(u1, u2, 18, {a, b, c}); }

// Keeps no non-trivial local alive at the longjmp: the recording is done in record_to().
void rec_error(uint32_t error, uint64_t u1, uint64_t u2) {
    bool ok = true;
    Recorder* r = Recorder::from_user(u1, u2, ok);
    if (!r) return;
    ++r->error_count;
    if (r->keep_calls) r->errors.push_back(error);
    // Must come before the jump, since nothing after longjmp runs here.
    record_to(r, ok, 20, {error});
    // armed is true only while guarded() is running its body; a jump to a setjmp whose function
    // has returned is undefined.
    if (r->leaving_exit && r->armed) {
        r->armed = false;
        std::longjmp(r->jump, 1);
    }
}

void rec_palette_begin(uint64_t u1, uint64_t u2) { record(u1, u2, 27, {}); }
void rec_palette_entry(uint32_t r, uint32_t g, uint32_t b, uint64_t u1, uint64_t u2) { record(u1, u2, 28, {r, g, b}); }
void rec_palette_end(uint64_t u1, uint64_t u2) { record(u1, u2, 29, {}); }

void rec_font_face(uint16_t family, const char* face, uint64_t u1, uint64_t u2) {
    // The payload includes the closing zero, so a face of three letters gives 4 bytes, while text
    // holds the three letters.
    record(u1, u2, 32, {family}, face, face ? std::strlen(face) + 1 : 0, 0, face);
}

void rec_graphic_header(const void* h, uint64_t u1, uint64_t u2) { record(u1, u2, 37, {}, h, EMF_GRAPHIC_HEADER_SIZE); }
void rec_item(uint16_t code, uint16_t size, const void* payload, uint64_t u1, uint64_t u2) {
    record(u1, u2, 38, {code, size}, payload, size);
}
void rec_attr(uint16_t code, uint16_t size, const void* payload, uint64_t u1, uint64_t u2) {
    record(u1, u2, 39, {code, size}, payload, size);
}
void rec_pattern_desc(const void* d, uint64_t u1, uint64_t u2) { record(u1, u2, 44, {}, d, EMF_PATTERN_DESC_SIZE); }
void rec_image_desc(const void* d, uint64_t u1, uint64_t u2) { record(u1, u2, 45, {}, d, EMF_IMAGE_DESC_SIZE); }
void rec_image_begin(uint32_t kind, uint32_t number, uint32_t zero, uint64_t u1, uint64_t u2) {
    record(u1, u2, 49, {kind, number, zero});
}
void rec_image_end(uint32_t kind, uint32_t number, uint64_t u1, uint64_t u2) { record(u1, u2, 50, {kind, number}); }
void rec_image_place(uint32_t zero, uint32_t number, const void* placement, uint64_t u1, uint64_t u2) {
    record(u1, u2, 75, {zero, number}, placement, EMF_PLACEMENT_SIZE);
}
void rec_charset(uint32_t charset, uint64_t u1, uint64_t u2) { record(u1, u2, 90, {charset}); }

void rec_pattern(uint32_t a, uint32_t b, uint32_t c, const void* block, uint32_t* id, uint64_t u1, uint64_t u2) {
    bool ok = true;
    Recorder* r = Recorder::from_user(u1, u2, ok);
    if (!r) return;
    // Taken before recording so that the call carries it. Ids run 1, 2, 3 from the default start,
    // and one is used up even when the id pointer is null.
    uint32_t answer = r->next_pattern_id++;
    record_to(r, ok, 91, {a, b, c}, block, EMF_PATTERN_BLOCK_SIZE, answer);
    if (id) *id = answer;
}

void rec_image_tail(void* tail, uint64_t u1, uint64_t u2) {
    Recorder* r = record(u1, u2, 96, {}, tail, EMF_IMAGE_TAIL_SIZE);
    // Filled after recording, so the Call keeps the tail as it was received.
    if (r && tail && r->tail_fill) std::memcpy(tail, r->tail_fill->data(), EMF_IMAGE_TAIL_SIZE);
}

void rec_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2, uint64_t u1, uint64_t u2) {
    record(u1, u2, 99, {tag, kind, v1, v2});
}
void rec_font_style(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint64_t u1, uint64_t u2) {
    record(u1, u2, 141, {a, b, c, d});
}

// A function pointer may be cast to another function pointer type as long as it is cast back
// before it is called.
template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

struct Registration {
    int id;
    VwProc routine;
};

// Each recorder is first stored in a pointer of the routine's C type, so the compiler
// checks every signature against the public header.
std::vector<Registration> registrations() {
    EmfRtnChar r1 = &rec_char;
    EmfRtnTextCode r2 = &rec_text_code;
    EmfRtnBreak r5 = &rec_break;
    EmfRtnSection r18 = &rec_section;
    EmfRtnError r20 = &rec_error;
    EmfRtnPaletteBegin r27 = &rec_palette_begin;
    EmfRtnPaletteEntry r28 = &rec_palette_entry;
    EmfRtnPaletteEnd r29 = &rec_palette_end;
    EmfRtnFontFace r32 = &rec_font_face;
    EmfRtnGraphicHeader r37 = &rec_graphic_header;
    EmfRtnItem r38 = &rec_item;
    EmfRtnAttr r39 = &rec_attr;
    EmfRtnPatternDesc r44 = &rec_pattern_desc;
    EmfRtnImageDesc r45 = &rec_image_desc;
    EmfRtnImageBegin r49 = &rec_image_begin;
    EmfRtnImageEnd r50 = &rec_image_end;
    EmfRtnImagePlace r75 = &rec_image_place;
    EmfRtnCharset r90 = &rec_charset;
    EmfRtnPattern r91 = &rec_pattern;
    EmfRtnImageTail r96 = &rec_image_tail;
    EmfRtnTagged r99 = &rec_tagged;
    EmfRtnFontStyle r141 = &rec_font_style;
    return {
        {1, as_proc(r1)},     {2, as_proc(r2)},     {5, as_proc(r5)},     {18, as_proc(r18)},
        {20, as_proc(r20)},   {27, as_proc(r27)},   {28, as_proc(r28)},   {29, as_proc(r29)},
        {32, as_proc(r32)},   {37, as_proc(r37)},   {38, as_proc(r38)},   {39, as_proc(r39)},
        {44, as_proc(r44)},   {45, as_proc(r45)},   {49, as_proc(r49)},   {50, as_proc(r50)},
        {75, as_proc(r75)},   {90, as_proc(r90)},   {91, as_proc(r91)},   {96, as_proc(r96)},
        {99, as_proc(r99)},   {141, as_proc(r141)},
    };
}

}  // namespace

// Each byte is checked by itself, so a word that straddles the end keeps the bytes that exist: the
// payload 01 00 00 00 02 03 gives word(1) = 0x0302.
uint32_t Call::word(size_t i) const {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k)
        if (4 * i + k < payload.size()) v |= uint32_t(payload[4 * i + k]) << (8 * k);
    return v;
}

Recorder::Recorder() { std::memset(&jump, 0, sizeof(jump)); }

const std::vector<int>& Recorder::routine_ids() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        // Taken from the table that register_all walks, so the two lists cannot drift apart.
        for (const Registration& r : registrations()) v.push_back(r.id);
        return v;
    }();
    return ids;
}

void Recorder::register_all(decltype(&VwSetSoRtn) set_rtn, decltype(&VwSetUser) set_user, FilterProc* proc) {
    for (const Registration& r : registrations()) set_rtn(int16_t(r.id), r.routine, proc);
    // user1() is this object's address, so the recorder has to stay in place and alive while the
    // module may call.
    set_user(user1(), kTag, proc);
}

}  // namespace emfhost
