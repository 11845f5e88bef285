#include "geometry/points.h"

namespace emf {

void on_poly(FilterProc&) {}
void on_poly_poly(FilterProc&) {}

}  // namespace emf
