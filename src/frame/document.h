#pragma once
// The document-level operations behind the entry points: open, section, read, close.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// VwStreamOpen: checks and digests the EMF header; 0, 9 or 13.
uint16_t open_document(FilterProc& p, InputBlock* input, void* file_info);
// VwStreamSection: describes the section; always 0.
uint16_t describe_section(FilterProc& p, InputBlock* input);
// VwStreamRead: the record loop; 0 at a stop, 13 after a handler ran out of memory,
// 9 when the input cannot go on (no further record header, or a record that does not advance).
uint16_t read_records(FilterProc& p, InputBlock* input);
// Clears the document fields for a new document (what VwAllocProc and VwStreamOpen start from).
void clear_document(Document& d);
// The identity transform record.
Transform identity_transform();

}  // namespace emf
