#pragma once
// Extended output: for a host that asked at open, a mark before every record and the
// record's fields as the file gives them, sent before the record's default calls. The
// extended calls never report, never set the output flag and leave the input where they
// found it, so the default calls of the record are the same with them as without.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// True when the global option asks for extended output (read by VwStreamOpen).
bool extended_requested();
// The mark of the record just read and, for a record whose header is in order (plain),
// its extended calls.
void extended_record(FilterProc& p, uint32_t type, uint32_t start, uint32_t size, bool plain);

}  // namespace emf
