#pragma once
// Reading a record's bytes for extended output, and sending extended calls. Reads never
// report: bytes outside the record or past the end of the input read as 0.

#include <cstdint>
#include <cstring>

#include "extended/extended.h"
#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"

namespace emf {

// Copies n bytes from record offset off into out, 0 where the record or the input has none;
// returns how many bytes were really read (those before the first missing one).
uint32_t fetch(FilterProc& p, const RecordSpan& r, uint32_t off, uint8_t* out, uint32_t n);

// The bytes of a record from its start, when the input buffer holds n of them (the input
// is not moved); else null.
inline const uint8_t* peek(FilterProc& p, const RecordSpan& r, uint32_t n) {
    const InputBlock& in = *p.doc.input;
    uint64_t into = uint64_t(int64_t(uint64_t(r.start)) - in.start);
    if (in.start > int64_t(uint64_t(r.start)) || into > in.filled || in.filled - into < n) return nullptr;
    return in.buffer + into;
}

// The n bytes at record offset off (within the record) when the buffer holds them or can be
// made to, else null; the input's position stays. A record that starts in the buffer and
// runs past its end is kept from its start and the buffer topped up by the host file's next
// read: the record's own handler then finds it whole there too, and no byte is read twice.
const uint8_t* hold_anew(FilterProc& p, const RecordSpan& r, uint32_t off, uint32_t n);
inline const uint8_t* hold(FilterProc& p, const RecordSpan& r, uint32_t off, uint32_t n) {
    if (const uint8_t* b = peek(p, RecordSpan{r.start + off, n}, n)) return b;
    return hold_anew(p, r, off, n);
}

// The first N bytes of a record, 0 where the record or the input has none: read in place
// when the buffer holds them, else copied.
template <uint32_t N> struct Head {
    const uint8_t* b;
    uint8_t copy[N];
    uint32_t u32(uint32_t off) const { return load_u32le(b + off); }
    int32_t i32(uint32_t off) const { return int32_t(load_u32le(b + off)); }
    RectI rect(uint32_t off) const { return {i32(off), i32(off + 4), i32(off + 8), i32(off + 12)}; }
    PointI point(uint32_t off) const { return {i32(off), i32(off + 4)}; }
};
template <uint32_t N> void read_head(FilterProc& p, const RecordSpan& r, Head<N>& h) {
    uint32_t n = r.size < N ? r.size : N;
    h.b = hold(p, r, 0, n);
    if (h.b && n == N) return;
    if (h.b) {
        // A record shorter than its fields: what it lacks reads 0.
        std::memcpy(h.copy, h.b, n);
        std::memset(h.copy + n, 0, N - n);
    } else {
        fetch(p, r, 0, h.copy, N);
    }
    h.b = h.copy;
}

// The 32-bit field at record offset 8, the first after the record's type and size. An
// extended handler finds the input right after the header unless something moved it.
inline uint32_t first_field(FilterProc& p, const RecordSpan& r) {
    const InputBlock& in = *p.doc.input;
    if (!p.doc.input_moved && in.count_left >= 4 && r.size >= 12) [[likely]] return load_u32le(in.next);
    Head<12> h;
    read_head(p, r, h);
    return h.u32(8);
}

// Elements of elem bytes that a record holds from offset off, at most count of them.
inline uint32_t held(const RecordSpan& r, uint32_t off, uint32_t count, uint32_t elem) {
    if (off >= r.size) return 0;
    uint32_t room = (r.size - off) / elem;
    return count < room ? count : room;
}

// The stretch at record offset off of size bytes as a file position and size, or {0, 0}
// when it is empty or does not lie within the record.
struct SpanAttr {
    uint32_t at, size;
};
inline SpanAttr file_span(const RecordSpan& r, uint32_t off, uint32_t size) {
    if (size == 0 || off > r.size || size > r.size - off) return {0, 0};
    return {r.start + off, size};
}

// Extended items and attributes.
inline void x_item(FilterProc& p, uint16_t code, const void* payload, uint16_t size) {
    emit_bytes(p, Item(code), payload, size);
}
inline void x_attr(FilterProc& p, uint16_t code, const void* payload, uint16_t size) {
    attr_bytes(p, Attr(code), payload, size);
}
template <class T> void x_item(FilterProc& p, uint16_t code, const T& v) {
    static_assert(kPayload<T>);
    x_item(p, code, &v, uint16_t(sizeof(T)));
}
template <class T> void x_attr(FilterProc& p, uint16_t code, const T& v) {
    static_assert(kPayload<T>);
    x_attr(p, code, &v, uint16_t(sizeof(T)));
}
inline void x_attr_value(FilterProc& p, uint16_t code, uint32_t v) { x_attr(p, code, ValueAttr{v}); }

// Sends count elements of elem bytes from record offset off in pieces of code, through
// routine 39 when attribute, else 38; stops early only where the input ends. Returns the
// number of elements sent.
uint32_t send_long_pieces(FilterProc& p, const RecordSpan& r, bool attribute, uint16_t code, uint32_t off,
                          uint32_t count, uint32_t elem);
// Data up to this size that the buffer holds goes in one piece without a call of its own.
constexpr uint32_t kShortData = 512;
// send_long_pieces, short data held by the buffer sent at once. The payload is a copy: a host
// that reads an image stream during the call moves the input and may fill its buffer anew.
inline uint32_t send_pieces(FilterProc& p, const RecordSpan& r, bool attribute, uint16_t code, uint32_t off,
                            uint32_t count, uint32_t elem) {
    if (count == 0) return 0;
    if (uint64_t(count) * elem <= kShortData) {
        uint32_t bytes = count * elem;
        if (const uint8_t* held = hold(p, r, off, bytes)) {
            uint8_t piece[kShortData];
            std::memcpy(piece, held, bytes);
            if (attribute) x_attr(p, code, piece, uint16_t(bytes));
            else x_item(p, code, piece, uint16_t(bytes));
            return count;
        }
    }
    return send_long_pieces(p, r, attribute, code, off, count, elem);
}
// The end of long data begun by code.
inline void x_item_end(FilterProc& p, uint16_t begin) { x_item(p, EMF_XITEM_END, ValueAttr{begin}); }
inline void x_attr_end(FilterProc& p, uint16_t begin) { x_attr(p, EMF_XATTR_END, ValueAttr{begin}); }

}  // namespace emf
