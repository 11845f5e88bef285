#pragma once
// Image fields of the document (not saved).

#include <cstdint>

namespace emf {

struct ImageFields {
    uint32_t reserved;
};

}  // namespace emf
