#include "images/image_stream.h"

#include <cstddef>
#include <cstring>

#include "frame/input.h"
#include "platform/heap.h"

namespace emf {
namespace {

// A read-only file object over one bitmap: the BITMAPINFO, then the pixel bits. It starts
// with the inline operations of a HostFile so that a host may treat it as one.
struct SpecialStream {
    HostFile file;
    SpecialStream* self;
    FilterProc* doc;
    uint32_t first_position;
    uint32_t first_size;
    uint32_t second_position;
    uint32_t second_size;
    uint32_t total;
    uint32_t position;
};
static_assert(offsetof(SpecialStream, file) == 0);

template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

constexpr uint32_t kMinColourDepth = 24;

// Takes n bytes from the input; once it is at its end the rest reads as 0xFF without
// asking the host again.
void take_bytes(InputBlock& in, uint8_t* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t b = take_byte(in);
        if (b == kEndMark) {
            std::memset(out + i, 0xFF, n - i);
            return;
        }
        out[i] = uint8_t(b);
    }
}

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

uint16_t open_image_stream(InputBlock* input, uint32_t base, void** stream, uint32_t pos, FilterProc* proc) {
    if (!stream || !proc || !proc->doc.input) return EMF_STATUS_NO_MEMORY;
    FilterProc& p = *proc;
    auto* s = static_cast<SpecialStream*>(heap_alloc_zero(sizeof(SpecialStream)));
    if (!s) return EMF_STATUS_NO_MEMORY;
    s->file.ops[EMF_FILE_OP_CLOSE] = as_proc(&EmfSpecialClose);
    s->file.ops[EMF_FILE_OP_READ] = as_proc(&EmfSpecialRead);
    s->file.ops[EMF_FILE_OP_SEEK] = as_proc(&EmfSpecialSeek);
    s->file.ops[EMF_FILE_OP_TELL] = as_proc(&EmfSpecialTell);
    s->file.ops[EMF_FILE_OP_INFO] = as_proc(&EmfSpecialGetInfo);
    const InputBlock* own = input ? input : p.doc.input;
    if (own->file) s->file.ops[EMF_FILE_OP_SIX] = own->file->ops[EMF_FILE_OP_SIX];
    s->self = s;
    s->doc = proc;
    // Stored before the first read: an error exit that leaves still hands the host a stream
    // to close (an empty one, since the sizes are filled in last).
    *stream = s;

    p.doc.input_moved = 1;
    seek_to(p, pos);
    uint32_t bmi_offset = read_u32(p);
    uint32_t bmi_size = read_u32(p);
    uint32_t bits_offset = read_u32(p);
    uint32_t bits_size = read_u32(p);
    uint32_t first = bmi_offset + base;
    seek_to(p, first);
    uint32_t header_size = read_u32(p);
    seek_to(p, first + 14);
    uint16_t depth = read_u16(p);
    if (depth >= kMinColourDepth) {
        seek_to(p, first + 32);
        // Deep images that declare no colours travel with the header alone.
        if (read_u32(p) == 0) bmi_size = header_size;
    }
    s->first_position = first;
    s->first_size = bmi_size;
    s->second_position = bits_offset + base;
    s->second_size = bits_size;
    s->total = bmi_size + bits_size;
    s->position = 0;
    return EMF_STATUS_OK;
}

int32_t image_stream_read(void* stream, void* buf, int32_t wanted, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    auto* s = static_cast<SpecialStream*>(stream);
    if (!s || !buf || wanted <= 0 || !s->doc || !s->doc->doc.input) return EMF_STREAM_OK;
    if (s->position >= s->total) return EMF_STREAM_OK;
    InputBlock& in = *s->doc->doc.input;
    s->doc->doc.input_moved = 1;
    auto* out = static_cast<uint8_t*>(buf);
    // Never more than asked, never past the total size.
    const uint32_t n = smaller(uint32_t(wanted), s->total - s->position);
    uint32_t got = 0;
    if (s->position < s->first_size) {
        uint32_t k = smaller(n, s->first_size - s->position);
        seek(in, s->first_position + s->position);
        take_bytes(in, out, k);
        got += k;
        s->position += k;
    }
    if (got < n) {
        // Here the position has reached the end of the first part.
        uint32_t k = n - got;
        seek(in, s->second_position + (s->position - s->first_size));
        take_bytes(in, out + got, k);
        got += k;
        s->position += k;
    }
    if (delivered) *delivered = got;
    return EMF_STREAM_OK;
}

int32_t image_stream_seek(void* stream, uint16_t mode, int32_t offset) {
    auto* s = static_cast<SpecialStream*>(stream);
    if (!s) return EMF_STREAM_OUT_OF_RANGE;
    const int64_t total = s->total;
    int64_t target = 0;
    switch (mode) {
        case 0: target = offset; break;
        case 1: target = int64_t(s->position) + offset; break;
        case 2: target = total + offset; break;
        default: return EMF_STREAM_OK;
    }
    if (target < 0 || target > total) return EMF_STREAM_OUT_OF_RANGE;
    s->position = uint32_t(target);
    return EMF_STREAM_OK;
}

int32_t image_stream_tell(void* stream, uint32_t* pos) {
    auto* s = static_cast<SpecialStream*>(stream);
    if (pos) *pos = s ? s->position : 0;
    return EMF_STREAM_OK;
}

int32_t image_stream_close(void* stream) {
    auto* s = static_cast<SpecialStream*>(stream);
    if (s) heap_free(s->self);
    return EMF_STREAM_OK;
}

}  // namespace emf
