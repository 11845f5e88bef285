#pragma once
// Coordinate mapping: window, viewport, mapping mode and world transform records.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

void on_set_window_ext(FilterProc& p);
void on_set_window_org(FilterProc& p);
void on_set_viewport_ext(FilterProc& p);
void on_set_viewport_org(FilterProc& p);
void on_set_map_mode(FilterProc& p);
void on_scale_viewport_ext(FilterProc& p);
void on_scale_window_ext(FilterProc& p);
void on_set_world_transform(FilterProc& p);
void on_modify_world_transform(FilterProc& p);

// Recomputes the mapping transform for a record of the given type and sends the transform list.
void mapping_update(FilterProc& p, uint32_t record_type);

// The product of two transform records (first, then second) as a world transform with the given origin; flags 0.
Transform transform_product(const Transform& first, const Transform& second, PointI origin);

}  // namespace emf
