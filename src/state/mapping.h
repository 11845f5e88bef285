#pragma once
// Coordinate mapping: window, viewport, mapping mode and world transform records.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// EMR_SETWINDOWEXTEX: taken only in the scaled mapping modes; 1 stands for the viewport extent.
void on_set_window_ext(FilterProc& p);
// EMR_SETWINDOWORGEX.
void on_set_window_org(FilterProc& p);
// EMR_SETVIEWPORTEXTEX: taken only in the scaled mapping modes; 1 stands for the frame size.
void on_set_viewport_ext(FilterProc& p);
// EMR_SETVIEWPORTORGEX.
void on_set_viewport_org(FilterProc& p);
// EMR_SETMAPMODE: keeps the low byte and always sends a transform list.
void on_set_map_mode(FilterProc& p);
// EMR_SCALEVIEWPORTEXTEX: a zero denominator leaves that extent as it is.
void on_scale_viewport_ext(FilterProc& p);
// EMR_SCALEWINDOWEXTEX: a zero denominator leaves that extent as it is.
void on_scale_window_ext(FilterProc& p);
// EMR_SETWORLDTRANSFORM.
void on_set_world_transform(FilterProc& p);
// EMR_MODIFYWORLDTRANSFORM: identity, left and right multiply; other modes have no effect.
void on_modify_world_transform(FilterProc& p);

// Recomputes the mapping transform for a record of the given type and sends the transform list.
void mapping_update(FilterProc& p, uint32_t record_type);

// The product of two transform records (first, then second) as a world transform with the given origin; flags 0.
Transform transform_product(const Transform& first, const Transform& second, PointI origin);

}  // namespace emf
