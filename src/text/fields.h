#pragma once
// Text fields of the document (not saved): the string buffer of the text records.

#include <cstdint>

namespace emf {

struct TextFields {
    uint16_t* chars;
    uint32_t capacity;
};

}  // namespace emf
