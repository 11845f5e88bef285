// Every exported name of the module, each a thin forward.
#include <cstddef>
#include <cstring>

#include "emfilter/emfilter.h"
#include "frame/document.h"
#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"
#include "images/image_stream.h"
#include "platform/heap.h"

#define EMF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// This build's date and time, in the compiler's "Mmm dd yyyy" and "hh:mm:ss" forms.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
// Eleven characters and a null make 12, eight and a null make 9. VwGetInfo copies the null too, so
// a caller's buffer needs 12 bytes for code 8 and 9 bytes for code 9.
static_assert(sizeof(kBuildDate) == 12 && sizeof(kBuildTime) == 9);

// Brings entry points of different signatures to the table's one pointer type; a caller must cast
// back to the real type before the call.
template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

void store_u16(void* out, uint16_t v) { std::memcpy(out, &v, sizeof(v)); }
void store_u32(void* out, uint32_t v) { std::memcpy(out, &v, sizeof(v)); }

}  // namespace

EMF_EXPORT int32_t SODummy(void) { return 0; }
// An alias needs its target defined in this same source file. These names share SODummy's address,
// so register_routine takes any of them for SODummy.
EMF_EXPORT int32_t VwGetSectionData(void) __attribute__((alias("SODummy")));
EMF_EXPORT int32_t VwSetSectionData(void) __attribute__((alias("SODummy")));
EMF_EXPORT int32_t VwStreamReadRecord(void) __attribute__((alias("SODummy")));

EMF_EXPORT uint16_t VwStreamSeek(InputBlock*, FilterProc*) { return 0; }
EMF_EXPORT uint16_t VwStreamTell(InputBlock*, FilterProc*) __attribute__((alias("VwStreamSeek")));

EMF_EXPORT uint16_t VwStreamOpen(InputBlock* input, uint16_t, const char*, void* info, FilterProc* proc) {
    if (!proc) return EMF_STATUS_NO_MEMORY;
    return emf::open_document(*proc, input, info);
}

EMF_EXPORT uint16_t VwStreamSection(InputBlock* input, FilterProc* proc) {
    if (!proc) return EMF_STATUS_OK;
    return emf::describe_section(*proc, input);
}

EMF_EXPORT uint16_t VwStreamRead(InputBlock* input, FilterProc* proc) {
    if (!proc) return EMF_STATUS_NO_MEMORY;
    return emf::read_records(*proc, input);
}

EMF_EXPORT void VwStreamClose(InputBlock*, FilterProc* proc) {
    if (proc) emf::release_document(*proc);
}

// Copies raw bytes, so save must have room for sizeof(proc->save); VwSetData copies the same
// number back. With a null on either side nothing is copied.
EMF_EXPORT void VwGetData(void* save, FilterProc* proc) {
    if (save && proc) std::memcpy(save, &proc->save, sizeof(proc->save));
}

EMF_EXPORT void VwSetData(const void* save, FilterProc* proc) {
    if (save && proc) std::memcpy(&proc->save, save, sizeof(proc->save));
}

// Answers 1 for codes 1 to 13 even with a null out, so a code can be tested without a buffer. The
// width written depends on the code: 4 bytes for 12 and 13, the text lengths for 8 and 9, 2 bytes
// for the rest. Codes 3, 10 and 11 take the default and store 0.
EMF_EXPORT uint16_t VwGetInfo(void* out, uint16_t code) {
    if (code < 1 || code > 13) return 0;
    if (!out) return 1;
    switch (code) {
        case 1: store_u16(out, EMF_SAVEDATA_SIZE); break;
        case 2: store_u16(out, 2792); break;
        case 4: store_u16(out, 400); break;
        case 5: store_u16(out, 440); break;
        case 6: store_u16(out, 1); break;
        case 7: store_u16(out, 1564); break;
        case 8: std::memcpy(out, kBuildDate, sizeof(kBuildDate)); break;
        case 9: std::memcpy(out, kBuildTime, sizeof(kBuildTime)); break;
        case 12: store_u32(out, 0x12345678u); break;
        case 13: store_u32(out, 0); break;
        default: store_u16(out, 0); break;
    }
    return 1;
}

// Clears the block in parts, since the allocation passes no zeroing flag: the bytes before doc,
// doc itself through clear_document, then everything from routines to the end. The routine slots
// stay null until VwLocalUp fills them.
EMF_EXPORT FilterProc* VwAllocProc(void) {
    auto* p = static_cast<FilterProc*>(emf::HeapAlloc(emf::GetProcessHeap(), 0, sizeof(FilterProc)));
    if (!p) return nullptr;
    std::memset(static_cast<void*>(p), 0, offsetof(FilterProc, doc));
    emf::clear_document(p->doc);
    auto* rest = reinterpret_cast<unsigned char*>(p) + offsetof(FilterProc, routines);
    std::memset(rest, 0, sizeof(FilterProc) - offsetof(FilterProc, routines));
    // VwFreeProc frees through this pointer and returns early when it is null.
    p->self = p;
    return p;
}

EMF_EXPORT void VwFreeProc(FilterProc* proc) {
    if (!proc || !proc->self) return;
    // A host that skipped VwStreamClose still gets every buffer back.
    emf::release_document(*proc);
    emf::heap_free(proc->self);
}

// Gives no status: a failed allocation shows as null in *input. Without a place to store the block
// it is released at once, as nobody could free it later.
EMF_EXPORT void VwLocalUp(HostFile* file, InputBlock** input, FilterProc* proc) {
    InputBlock* in = emf::make_input(file);
    if (input) *input = in;
    else emf::release_input(in);
    // Overwrites every slot, so host routines must be registered with VwSetSoRtn after this call.
    if (proc) emf::reset_routines(*proc);
}

// Frees the block and its buffer but hands the host file back; a null input gives a null file.
EMF_EXPORT void VwLocalDown(InputBlock* input, HostFile** file) {
    HostFile* f = emf::release_input(input);
    if (file) *file = f;
}

EMF_EXPORT void VwSetSoRtn(int16_t id, VwProc routine, FilterProc* proc) {
    if (proc) emf::register_routine(*proc, id, routine);
}

EMF_EXPORT void VwSetUser(uint64_t first, uint64_t second, FilterProc* proc) {
    if (!proc) return;
    proc->user1 = first;
    proc->user2 = second;
}

EMF_EXPORT uint16_t VwDoSpecial(InputBlock* input, uint32_t base, void** stream, uint32_t pos, uint32_t,
                                uint32_t, FilterProc* proc) {
    return emf::open_image_stream(input, base, stream, pos, proc);
}

EMF_EXPORT int32_t EmfSpecialRead(void* stream, void* buf, int32_t wanted, uint32_t* delivered) {
    return emf::image_stream_read(stream, buf, wanted, delivered);
}
EMF_EXPORT int32_t EmfSpecialSeek(void* stream, uint16_t mode, int32_t offset) {
    return emf::image_stream_seek(stream, mode, offset);
}
EMF_EXPORT int32_t EmfSpecialTell(void* stream, uint32_t* pos) { return emf::image_stream_tell(stream, pos); }
EMF_EXPORT int32_t EmfSpecialGetInfo(void*, uint32_t, void*) { return EMF_STREAM_NO_INFO; }
EMF_EXPORT int32_t EmfSpecialClose(void* stream) { return emf::image_stream_close(stream); }

// The table needs 36 entries whatever count says: 34 and 35 are cleared even for a count of 0. Any
// other count fills 0 to 17, and the thresholds 19, 23 and 30 add further runs. A count of 20 thus
// sets 0 to 18 and leaves 19 to 33 as they were.
EMF_EXPORT void VwGetRtns(VwProc* table, uint16_t count) {
    if (!table) return;
    table[34] = nullptr;
    table[35] = nullptr;
    if (count == 0) return;
    const VwProc first[18] = {
        as_proc(&VwStreamOpen), as_proc(&VwStreamSection), as_proc(&VwStreamRead), as_proc(&VwStreamSeek),
        as_proc(&VwStreamSeek), as_proc(&VwGetInfo),       as_proc(&VwGetData),    as_proc(&VwSetData),
        as_proc(&VwLocalUp),    as_proc(&VwLocalDown),     as_proc(&VwAllocProc),  as_proc(&VwFreeProc),
        as_proc(&VwSetUser),    as_proc(&VwSetSoRtn),      as_proc(&VwStreamClose), nullptr,
        nullptr,                as_proc(&SODummy),
    };
    for (int i = 0; i < 18; ++i) table[i] = first[i];
    if (count >= 19) table[18] = as_proc(&VwDoSpecial);
    if (count >= 23)
        for (int i = 19; i <= 22; ++i) table[i] = nullptr;
    if (count >= 30)
        for (int i = 23; i <= 33; ++i) table[i] = nullptr;
}
