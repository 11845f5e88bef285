#include "extended/record_bytes.h"

#include <cstring>

#include "frame/input.h"

namespace emf {

uint32_t fetch(FilterProc& p, const RecordSpan& r, uint32_t off, uint8_t* out, uint32_t n) {
    uint32_t want = n;
    uint32_t got = 0;
    if (off < r.size) {
        if (n > r.size - off) n = r.size - off;
        InputBlock& in = input_of(p);
        p.doc.input_moved = 1;
        seek(in, r.start + off);
        while (got < n) {
            if (in.count_left <= 0) {
                uint32_t c = take_byte(in);
                if (c == kEndMark) break;
                out[got++] = uint8_t(c);
                continue;
            }
            uint32_t k = uint32_t(in.count_left) < n - got ? uint32_t(in.count_left) : n - got;
            const uint8_t* b = take_held(in, int32_t(k));
            std::memcpy(out + got, b, k);
            got += k;
        }
    }
    // What the record or the input does not have reads 0.
    std::memset(out + got, 0, want - got);
    return got;
}

const uint8_t* hold_anew(FilterProc& p, const RecordSpan& r, uint32_t off, uint32_t n) {
    InputBlock& in = input_of(p);
    if (uint64_t(off) + n > in.size || !keep_from(in, r.start)) return nullptr;
    return peek(p, RecordSpan{r.start + off, n}, n);
}

uint32_t send_long_pieces(FilterProc& p, const RecordSpan& r, bool attribute, uint16_t code, uint32_t off,
                          uint32_t count, uint32_t elem) {
    uint8_t piece[EMF_X_PIECE_MAX];
    const uint32_t per_piece = EMF_X_PIECE_MAX / elem;
    uint32_t sent = 0;
    while (sent < count) {
        uint32_t n = count - sent < per_piece ? count - sent : per_piece;
        // count elements lie within the record, so the offset cannot wrap.
        uint32_t at = off + sent * elem;
        // The payload is a copy: a host that reads an image stream during the call moves
        // the input and may fill its buffer anew.
        uint32_t got = n;
        if (const uint8_t* held = hold(p, r, at, n * elem)) {
            std::memcpy(piece, held, n * elem);
        } else {
            got = fetch(p, r, at, piece, n * elem) / elem;
        }
        if (got != 0) {
            if (attribute) x_attr(p, code, piece, uint16_t(got * elem));
            else x_item(p, code, piece, uint16_t(got * elem));
        }
        sent += got;
        if (got < n) break;
    }
    return sent;
}

}  // namespace emf
