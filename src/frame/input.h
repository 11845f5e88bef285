#pragma once
// Buffered input over the host's file object, and the field readers.

#include <cstdint>

#include "emfilter/emfilter.h"
#include "frame/arith.h"

struct InputBlock {
    int32_t count_left;
    uint32_t filled;
    int64_t start;
    const uint8_t* next;
    HostFile* file;
    InputBlock* self;
    uint8_t* buffer;
    uint32_t size;
    // Set when the last refill found no bytes; cleared by a refill that delivers.
    uint32_t at_end;
};

struct FilterProc;

namespace emf {

constexpr uint32_t kEndMark = 0xFFFF;
constexpr uint32_t kBufferOption = 112;
constexpr uint32_t kDefaultBufferSize = 2048;
constexpr uint32_t kMaxBufferSize = 0x40000000;

// Makes the block over a host file; null when either allocation fails.
InputBlock* make_input(HostFile* file);
// Releases the block and its buffer; returns the host file.
HostFile* release_input(InputBlock* in);

// Refills a used-up buffer and takes its first byte, or the end mark.
uint32_t refill(InputBlock& in);
// Takes one byte: 0..255, or kEndMark when no byte can be had.
inline uint32_t take_byte(InputBlock& in) {
    if (--in.count_left >= 0) return *in.next++;
    return refill(in);
}
// The next n bytes when the buffer holds them all, the input moved past them; else null.
inline const uint8_t* take_held(InputBlock& in, int32_t n) {
    if (in.count_left < n) return nullptr;
    const uint8_t* b = in.next;
    in.next += n;
    in.count_left -= n;
    return b;
}
// Current position: buffer start plus bytes filled minus count left, modulo 2^32.
inline uint32_t position(const InputBlock& in) {
    return uint32_t(uint64_t(in.start)) + in.filled - uint32_t(in.count_left);
}
// True while the last refill found nothing; loops test it to stop at the end of the input.
inline bool at_end(const InputBlock& in) { return in.at_end != 0; }
// Moves to position t when it lies inside the buffer; false (nothing done) when it does not.
inline bool seek_in_buffer(InputBlock& in, uint32_t t) {
    uint64_t into = uint64_t(int64_t(uint64_t(t)) - in.start);
    if (in.start > int64_t(uint64_t(t)) || into >= in.filled) return false;
    in.count_left = int32_t(in.filled - uint32_t(into));
    in.next = in.buffer + into;
    return true;
}
// Drops the bytes of the buffer before position from, which lies in the buffer at or
// before the current position, and fills the room with the host's next bytes, in file
// order; the position stays. False, nothing done, when from is not so placed, the input is
// at its end or the host file is not where the buffer ends.
bool keep_from(InputBlock& in, uint32_t from);
// Empties the buffer and has the host seek to t; false when the host's seek failed.
bool seek_by_host(InputBlock& in, uint32_t t);
// Moves to position t, inside the buffer without a host call when possible; false when
// the host's seek failed (only a seek outside the buffer can).
inline bool seek_checked(InputBlock& in, uint32_t t) { return seek_in_buffer(in, t) || seek_by_host(in, t); }
// Moves to position t, inside the buffer without a host call when possible.
inline void seek(InputBlock& in, uint32_t t) { seek_checked(in, t); }

// The document's input block.
inline InputBlock& input_of(FilterProc& p);

// Readers: end marks reported to routine 20 with 9, one report per missing byte. The
// byte-wise forms serve a field that crosses the end of the buffer.
uint16_t read_u16_bytewise(FilterProc& p);
uint32_t read_u32_bytewise(FilterProc& p);
inline uint16_t read_u16(FilterProc& p);
inline uint32_t read_u32(FilterProc& p);
inline int32_t read_i32(FilterProc& p) { return int32_t(read_u32(p)); }
// Reads 16 bits and sign-extends them.
inline int32_t read_i16(FilterProc& p) { return int16_t(read_u16(p)); }
// One byte, an end mark read as 0xFF without a report.
inline uint8_t read_u8_silent(FilterProc& p);
// Four bytes in file order, each end mark read as 0xFF without a report.
inline void read_four_silent(FilterProc& p, uint8_t b[4]);
// IEEE single to integer, truncated toward zero; no report.
int32_t read_float_int(FilterProc& p);
// IEEE single to a ratio N/D (N in bits 31..16, D a power of two in bits 15..0); no report.
uint32_t read_float_ratio(FilterProc& p);
// The two float conversions on bytes already in memory (b0 first).
int32_t float_bytes_to_int(const uint8_t b[4]);
uint32_t float_bytes_to_ratio(const uint8_t b[4]);

// Current position of the document's input.
inline uint32_t tell(FilterProc& p);
// Seeks the document's input.
inline void seek_to(FilterProc& p, uint32_t t);

}  // namespace emf

#include "frame/proc.h"

namespace emf {
inline InputBlock& input_of(FilterProc& p) { return *p.doc.input; }
inline uint8_t read_u8_silent(FilterProc& p) { return uint8_t(take_byte(input_of(p))); }
inline void read_four_silent(FilterProc& p, uint8_t b[4]) {
    InputBlock& in = input_of(p);
    if (const uint8_t* held = take_held(in, 4)) [[likely]] {
        for (int i = 0; i < 4; ++i) b[i] = held[i];
        return;
    }
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(take_byte(in));
}
inline uint32_t read_u32(FilterProc& p) {
    if (const uint8_t* b = take_held(input_of(p), 4)) [[likely]] return load_u32le(b);
    return read_u32_bytewise(p);
}
inline uint16_t read_u16(FilterProc& p) {
    if (const uint8_t* b = take_held(input_of(p), 2)) [[likely]] return load_u16le(b);
    return read_u16_bytewise(p);
}
inline uint32_t tell(FilterProc& p) { return position(input_of(p)); }
inline void seek_to(FilterProc& p, uint32_t t) { seek(input_of(p), t); }
// Moves the document's input bytes further on (modulo 2^32).
inline void skip(FilterProc& p, uint32_t bytes) { seek_to(p, tell(p) + bytes); }
// Two signed 32-bit values, x then y, field by field (a point that crosses the buffer end).
PointI read_point_fieldwise(FilterProc& p);
// Four signed 32-bit values, field by field (a rectangle that crosses the buffer end).
RectI read_rect_fieldwise(FilterProc& p);
// Two signed 32-bit values, x then y.
inline PointI read_point(FilterProc& p) {
    const uint8_t* b = take_held(input_of(p), 8);
    if (!b) [[unlikely]] return read_point_fieldwise(p);
    return {int32_t(load_u32le(b)), int32_t(load_u32le(b + 4))};
}
// Two signed 16-bit values, x then y, each sign-extended.
inline PointI read_point16(FilterProc& p) { return {read_i16(p), read_i16(p)}; }
// Four signed 32-bit values: left, top, right, bottom.
inline RectI read_rect(FilterProc& p) {
    const uint8_t* b = take_held(input_of(p), 16);
    if (!b) [[unlikely]] return read_rect_fieldwise(p);
    return {int32_t(load_u32le(b)), int32_t(load_u32le(b + 4)), int32_t(load_u32le(b + 8)),
            int32_t(load_u32le(b + 12))};
}
}  // namespace emf
