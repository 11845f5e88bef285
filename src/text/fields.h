#pragma once
// Text fields of the document (not saved): the string buffer of the text records.

#include <cstdint>

namespace emf {

struct TextFields {
    // One u16 unit per character read; held only while a text record is handled.
    uint16_t* chars;
    // Units the buffer has room for.
    uint32_t capacity;
};

}  // namespace emf
