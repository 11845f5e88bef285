/*
 * Buffers the host file and decodes integers, points, rectangles and floats from it. The buffer is
 * a window on the file: it begins at file offset start, holds filled bytes, and count_left of them
 * are still unread from next on. refill moves the window forward through load_buffer, keep_from
 * slides it while saving bytes already loaded, and seek_by_host empties it at a new offset. These
 * fields must change together, since the reading position is worked out from them. Float bytes are
 * turned into an integer or a 16:16 ratio by bit arithmetic alone.
 */
#include "frame/input.h"

#include <cstring>

#include "frame/host.h"
#include "platform/heap.h"
#include "platform/plxut.h"

namespace emf {
namespace {

// The option counts units of 1024 bytes: 64 asks for 65536 bytes, subject to the maximum. A
// nonzero answer from the option call selects the default.
uint32_t buffer_size() {
    uint32_t value[4] = {0, 0, 0, 0};
    uint32_t size = sizeof(value);
    if (UTGetGlobalOption(kBufferOption, value, &size) != 0) return kDefaultBufferSize;
    uint32_t bytes = value[0] * 1024u;
    // An option of 0, or one whose product wraps to 0, would leave no buffer at all; the
    // byte count of a buffer must stay within the signed count of bytes left.
    if (bytes == 0) return kDefaultBufferSize;
    return bytes > kMaxBufferSize ? kMaxBufferSize : bytes;
}

template <class Fn> Fn op(const InputBlock& in, int index) { return reinterpret_cast<Fn>(in.file->ops[index]); }

// Both 64-bit calls must be present, so that seek and tell work at the same width.
bool use_64bit_pair(const InputBlock& in) {
    if (op<HostInfo>(in, EMF_FILE_OP_INFO)(in.file, EMF_FILE_INFO_64BIT, 0) != 0) return false;
    return in.file->ops[EMF_FILE_OP_SEEK64] && in.file->ops[EMF_FILE_OP_TELL64];
}

// The host file's position.
int64_t host_position(const InputBlock& in, bool wide) {
    if (wide) {
        int64_t pos = 0;
        op<HostTell64>(in, EMF_FILE_OP_TELL64)(in.file, &pos);
        return pos;
    }
    // Widened without sign, so positions from 2 GiB up to 4 GiB stay positive.
    uint32_t pos32 = 0;
    op<HostTell>(in, EMF_FILE_OP_TELL)(in.file, &pos32);
    return int64_t(uint64_t(pos32));
}

// Brings the host to buffer start and reads; bytes filled is 0 when nothing came.
void load_buffer(InputBlock& in) {
    bool wide = use_64bit_pair(in);
    // Steps over the old contents, so unread bytes still in the buffer would be skipped. After
    // seek_by_host filled is 0 and start stays at the target.
    in.start += in.filled;
    if (host_position(in, wide) != in.start) {
        int32_t r = wide ? op<HostSeek64>(in, EMF_FILE_OP_SEEK64)(in.file, 0, in.start)
                         : op<HostSeek>(in, EMF_FILE_OP_SEEK)(in.file, 0, uint32_t(uint64_t(in.start)));
        if (r != 0) {
            in.filled = 0;
            return;
        }
    }
    uint32_t delivered = 0;
    int32_t r = op<HostRead>(in, EMF_FILE_OP_READ)(in.file, in.buffer, in.size, &delivered);
    // A host that claims more than it was asked for is held to the buffer's size.
    in.filled = (r != 0) ? 0 : (delivered > in.size ? in.size : delivered);
}

}  // namespace

// Slides the window so that it begins at file offset from, then tops it up. With start 1000,
// filled 400, count_left 100 and from 1200, into is 200 and used is 300: 200 bytes move to the
// front and next becomes buffer + 100. A false return leaves the block unchanged; true does not
// promise new bytes, as a failed read adds none.
bool keep_from(InputBlock& in, uint32_t from) {
    uint64_t into = uint64_t(int64_t(uint64_t(from)) - in.start);
    if (in.start > int64_t(uint64_t(from)) || into >= in.filled || in.at_end || in.count_left < 0) return false;
    uint32_t used = in.filled - uint32_t(in.count_left);
    // The next unread byte lies before from, so sliding would drop bytes not yet read.
    if (used < into) return false;
    // The new bytes are appended directly, so the host must stand exactly at the end of the
    // window.
    if (host_position(in, use_64bit_pair(in)) != in.start + int64_t(in.filled)) return false;
    uint32_t keep = in.filled - uint32_t(into);
    std::memmove(in.buffer, in.buffer + into, keep);
    uint32_t delivered = 0;
    int32_t r = op<HostRead>(in, EMF_FILE_OP_READ)(in.file, in.buffer + keep, in.size - keep, &delivered);
    // A host that claims more than it was asked for is held to the room there is.
    if (r != 0) delivered = 0;
    if (delivered > in.size - keep) delivered = in.size - keep;
    in.start += int64_t(into);
    in.filled = keep + delivered;
    in.next = in.buffer + (used - uint32_t(into));
    in.count_left += int32_t(delivered);
    return true;
}

// The block is zeroed, so the first load starts at file offset 0. If the buffer cannot be had, the
// block is freed again and the caller gets null.
InputBlock* make_input(HostFile* file) {
    uint32_t size = buffer_size();
    auto* in = static_cast<InputBlock*>(heap_alloc_zero(sizeof(InputBlock)));
    if (!in) return nullptr;
    auto* buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!buffer) {
        heap_free(in);
        return nullptr;
    }
    in->file = file;
    in->size = size;
    in->self = in;
    in->buffer = buffer;
    in->next = buffer;
    return in;
}

HostFile* release_input(InputBlock* in) {
    if (!in) return nullptr;
    HostFile* file = in->file;
    heap_release(in->buffer);
    heap_free(in->self);
    return file;
}

// Loads the next window and hands out its first byte at once, so next starts at the second byte:
// 512 bytes loaded leave count_left at 511.
uint32_t refill(InputBlock& in) {
    load_buffer(in);
    in.next = in.buffer + 1;
    if (in.filled == 0) {
        in.count_left = 0;
        in.at_end = 1;
        return kEndMark;
    }
    in.at_end = 0;
    in.count_left = int32_t(in.filled - 1);
    return in.buffer[0];
}

// Records the target even when the host refuses the seek; load_buffer compares positions again and
// retries before it reads.
bool seek_by_host(InputBlock& in, uint32_t t) {
    in.filled = 0;
    in.count_left = 0;
    in.start = int64_t(uint64_t(t));
    return op<HostSeek>(in, EMF_FILE_OP_SEEK)(in.file, 0, t) == 0;
}

// report may return, and then the missing byte counts as 0xFF. Input that ends after 0x34 gives
// 0xFF34 and one report; each missing byte is reported separately.
uint16_t read_u16_bytewise(FilterProc& p) {
    InputBlock& in = input_of(p);
    uint32_t value = 0;
    for (int i = 0; i < 2; ++i) {
        uint32_t b = take_byte(in);
        if (b == kEndMark) {
            report(p, HostError::BadData);
            b = 0xFF;
        }
        value |= b << (8 * i);
    }
    return uint16_t(value);
}

uint32_t read_u32_bytewise(FilterProc& p) {
    InputBlock& in = input_of(p);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t b = take_byte(in);
        if (b == kEndMark) {
            report(p, HostError::BadData);
            b = 0xFF;
        }
        value |= b << (8 * i);
    }
    return value;
}

// A braced list is evaluated left to right, so x is read before y; the rectangle below relies on
// the same rule.
PointI read_point_fieldwise(FilterProc& p) { return {read_i32(p), read_i32(p)}; }

RectI read_rect_fieldwise(FilterProc& p) { return {read_i32(p), read_i32(p), read_i32(p), read_i32(p)}; }

namespace {

// The fields of an IEEE single: sign, unbiased exponent and significand bit k (s0 = 1).
struct FloatBits {
    bool negative;
    int exponent;
    uint32_t significand;  // bit 23 is s0, bit 0 is s23
    // Positions outside the 24 bits read as 0, so callers may index past the significand.
    uint32_t bit(int k) const { return (k < 0 || k > 23) ? 0u : (significand >> (23 - k)) & 1u; }
};

FloatBits split(const uint8_t b[4]) {
    FloatBits f;
    f.negative = (b[3] & 0x80) != 0;
    f.exponent = int((b[3] & 0x7F) * 2 + (b[2] >> 7)) - 127;
    // The leading one is set for zero and denormals too, so callers must sort those out by their
    // exponent of -127. The bytes 00 00 C0 3F (1.5) give exponent 0 and significand 0xC00000.
    f.significand = 0x800000u | (uint32_t(b[2] & 0x7F) << 16) | (uint32_t(b[1]) << 8) | b[0];
    return f;
}

}  // namespace

// Truncates toward zero: -2.5 has exponent 1, the sum is 2 and the result -2. Large values keep
// the low 32 bits of their magnitude, so 2^32 gives 0, and so does infinity.
int32_t float_bytes_to_int(const uint8_t b[4]) {
    FloatBits f = split(b);
    if (f.exponent < 0) return 0;
    uint32_t sum = 0;
    for (int j = 0; j <= f.exponent; ++j) {
        int shift = f.exponent - j;
        if (shift < 32) sum += f.bit(j) << shift;
    }
    return f.negative ? int32_t(0u - sum) : int32_t(sum);
}

// Packs numerator and power-of-two denominator as high and low 16 bits, dropping fraction bits
// that do not fit. For 2.5 the exponent is 1, whole is 2, last is 1 and frac is 1, which gives 5/2
// or 0x00050002; -2.5 gives 0xFFFB0002.
uint32_t float_bytes_to_ratio(const uint8_t b[4]) {
    FloatBits f = split(b);
    int32_t num = 0;
    int32_t den = 1;
    if (f.exponent < -15) {
        num = 0;
        den = 1;
    } else if (f.exponent < 0) {
        int n = -f.exponent;
        int marker = n;
        for (int k = 0; k <= 14 - n; ++k) {
            // For k = 0 this tests the low exponent bit, which affects how far the fraction is
            // reduced but not its value: 0.5 gives 1/2, 0.25 gives 2/8.
            uint32_t bit = (k == 0) ? uint32_t(b[2] >> 7) : f.bit(k);
            if (bit) marker = n + k + 1;
        }
        den = int32_t(1u << marker);
        uint32_t sum = 0;
        for (int k = 0; k <= 14 - n; ++k) {
            int shift = marker - n - k;
            if (shift >= 0) sum += f.bit(k) << shift;
        }
        num = int32_t(uint16_t(sum));
    } else {
        int e = f.exponent;
        uint32_t whole = 0;
        // Collects at most the low 15 bits of the whole part, so 32768.0 gives 0 and 40000.0 gives
        // 7232.
        for (int j = 0; j <= (e < 14 ? e : 14); ++j) whole += f.bit(e - j) << j;
        if (e >= 14) {
            num = int32_t(uint16_t(whole));
            den = 1;
        } else {
            int last = 0;
            for (int q = 1; q <= 14 - e; ++q)
                if (f.bit(e + q)) last = q;
            den = int32_t(1u << last);
            uint32_t frac = 0;
            for (int q = 1; q <= last; ++q) frac += f.bit(e + q) << (last - q);
            num = den == 1 ? int32_t(uint16_t(whole)) : int32_t(uint16_t(whole * uint32_t(den) + frac));
        }
    }
    uint16_t n16 = uint16_t(num);
    if (f.negative) n16 = uint16_t(0u - n16);
    // 32768 does not fit the signed half that ratio_den reads. Only negative exponents reach it,
    // and there the sum is even, so halving both parts loses nothing.
    if (den >= 32768) {
        n16 = uint16_t(int16_t(n16) / 2);
        den /= 2;
    }
    return (uint32_t(n16) << 16) | uint32_t(uint16_t(den));
}

int32_t read_float_int(FilterProc& p) {
    uint8_t b[4];
    read_four_silent(p, b);
    return float_bytes_to_int(b);
}

uint32_t read_float_ratio(FilterProc& p) {
    uint8_t b[4];
    read_four_silent(p, b);
    return float_bytes_to_ratio(b);
}

}  // namespace emf
