/*
 * Rewinds the input to just after a record's header once extended calls have moved it, and reads
 * the global option that turns extended output on.
 */
#include "extended/extended.h"
#include "extended/record_bytes.h"
#include "frame/input.h"
#include "platform/plxut.h"

namespace emf {

void restore_input(FilterProc& p) {
    p.doc.input_moved = 0;
    InputBlock& in = *p.doc.input;
    // Type and size take 8 bytes: a record starting at 100 resumes at 108.
    uint32_t after_header = p.doc.record.span.start + 8;
    // An end already seen forces the seek even at the right position.
    if (position(in) != after_header || in.at_end) {
        seek(in, after_header);
        in.at_end = 0;
    }
}

bool extended_requested() {
    uint32_t value = 0;
    uint32_t size = sizeof(value);
    if (UTGetGlobalOption(EMF_OPTION_EXTENDED, &value, &size) != 0) return false;
    return size == sizeof(value) && value == EMF_EXTENDED_REQUEST;
}

}  // namespace emf
