#include "state/mapping.h"

namespace emf {

void on_set_window_ext(FilterProc&) {}
void on_set_window_org(FilterProc&) {}
void on_set_viewport_ext(FilterProc&) {}
void on_set_viewport_org(FilterProc&) {}
void on_set_map_mode(FilterProc&) {}
void on_scale_viewport_ext(FilterProc&) {}
void on_scale_window_ext(FilterProc&) {}
void on_set_world_transform(FilterProc&) {}
void on_modify_world_transform(FilterProc&) {}
void mapping_update(FilterProc&, uint32_t) {}

}  // namespace emf
