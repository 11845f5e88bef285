#pragma once
// Geometry fields of the document (not saved): the point buffer, the path draw mode,
// the EMR_POLYDRAW buffers, the multi-list work areas and the region scratch.

#include <cstdint>

#include "frame/items.h"

namespace emf {

constexpr uint32_t kChunkPoints = 128;

struct GeometryFields {
    // Chunk buffer of the single-list writer: only the points written are sent, so a new
    // document leaves it as it is (it stays first).
    PointI points[kChunkPoints];
    uint32_t draw_mode;
    PointI* polydraw_points;
    uint8_t* polydraw_types;
    uint32_t* multi_counts;
    PointI* multi_chunk;
    RectI region_previous;
};

}  // namespace emf
