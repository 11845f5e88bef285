#pragma once
// Point-list records: single lists and multi-list groups.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_poly(FilterProc& p);
void on_poly_poly(FilterProc& p);

}  // namespace emf
