#pragma once
// Pens: EMR_CREATEPEN and EMR_EXTCREATEPEN read again at selection and sent as the pen attribute.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// Makes the pen of the creation record of this type (input just after its header) the
// current pen and sends it.
void select_pen(FilterProc& p, uint32_t type);

}  // namespace emf
