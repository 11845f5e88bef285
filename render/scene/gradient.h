#pragma once
// Gradient fills (EMR_GRADIENTFILL) from the filter's extended calls: the vertices and
// rectangles or triangles of one record collected, then made into filled shapes of the scene.

#include <cstdint>
#include <vector>

#include "render/scene/scene.h"

namespace emfrender {

class GradientBuilder {
public:
    // Item 0x8130: a gradient fill begins (40 bytes).
    void on_begin(const uint8_t* payload, uint16_t size);
    // Items 0x8131 and 0x8132: a piece of vertices or of mesh indices.
    void on_vertices(const uint8_t* payload, uint16_t size);
    void on_mesh(const uint8_t* payload, uint16_t size);
    // Item 0x81FF closing 0x8130: the shapes of the fill, mapped to the device by
    // `to_device`, each with its gradient added to `scene.gradients`; false when it draws
    // nothing (no gradient open, or no rectangle or triangle with all its vertices).
    bool on_end(const Affine& to_device, Scene& scene, std::vector<ShapeOp>& out);

private:
    struct Vertex {
        double x, y;
        Rgba colour;
    };
    bool open_ = false;
    uint32_t mode_ = 0;
    // What the begin call says follows; the pieces never add more (a record holds no more).
    uint32_t vertices_expected_ = 0, indices_expected_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace emfrender
