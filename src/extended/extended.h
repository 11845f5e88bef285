#pragma once
// Extended output: for a host that asked at open, a mark before every record and the
// record's fields as the file gives them, sent before the record's default calls. The
// extended calls never report, never set the output flag and leave the input where they
// found it, so the default calls of the record are the same with them as without.

#include <cstdint>

#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"

namespace emf {

// True when the global option asks for extended output (read by VwStreamOpen).
bool extended_requested();

// The record just read: where it starts and its size as its header gives it.
struct RecordSpan {
    uint32_t start, size;
};
using XHandler = void (*)(FilterProc&, const RecordSpan&);
// The extended handler of every record type that has one, by type.
struct XTable {
    XHandler entries[EMR_LAST_TYPE + 1];
    constexpr XTable();
};
extern const XTable kXTable;

// The mark of the record just read.
inline void send_record_mark(FilterProc& p, uint32_t type, uint32_t start, uint32_t size) {
    struct RecordMark {
        uint32_t type, at, size;
    };
    static_assert(sizeof(RecordMark) == 12);
    emit(p, Item(EMF_XITEM_RECORD), RecordMark{type, start, size});
}
// The mark of the record whose header was just read and, when its header is in order
// (plain), its extended calls. The input is put back right after the header, with no end of
// input seen, where the loop had it (a header read in full leaves it so), whatever moved it:
// the handler's reads, or a host that read an image stream during a call.
inline void extended_record(FilterProc& p, uint32_t type, uint32_t start, uint32_t size, bool plain) {
    send_record_mark(p, type, start, size);
    if (plain)
        if (XHandler h = kXTable.entries[type]) h(p, RecordSpan{start, size});
    InputBlock& in = *p.doc.input;
    if (position(in) != start + 8 || in.at_end) [[unlikely]] {
        seek(in, start + 8);
        in.at_end = 0;
    }
}

}  // namespace emf
