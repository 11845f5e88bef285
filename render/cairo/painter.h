#pragma once
// Draws a scene on a cairo context: what the PNG and PDF writers share. The context's user
// space is the output's (pixels for PNG, points for PDF) when the painter starts.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "render/scene/scene.h"

typedef struct _cairo cairo_t;

namespace emfrender {

// How the scene lies on the output.
struct PaintTarget {
    // Output units per device unit, across and down.
    double sx = 1, sy = 1;
    // One output pixel in output units: hairlines are this wide, and hatch tiles at least 8
    // of them across.
    double pixel = 1;
    bool antialias = true;
    // The output is pixels (a cairo image surface), not vectors.
    bool raster = false;
    // A path of more figures than this is outlined in parts (bands of rows on a raster, or
    // batches of figures where the outlines pile up).
    size_t many_figures = 1000;
    // Receives what the painter drew otherwise than the scene says (may be null).
    std::vector<Warning>* warnings = nullptr;
};

// Draws every operation of the scene in order. False, with the reason, when a library failed
// on the way (cairo's context, surface or pattern status, a font or a shaping buffer): the
// output is then incomplete and must not be used.
bool paint_scene(cairo_t* cr, const Scene& scene, const PaintTarget& target, std::string& error);

// Draws a scene's operations range by range as a conversion makes them (the paint_scene of a
// scene being streamed): the clip of the last range stays set for the next.
class ScenePainter {
public:
    ScenePainter(cairo_t* cr, const Scene& scene, const PaintTarget& target);
    ~ScenePainter();
    ScenePainter(const ScenePainter&) = delete;
    ScenePainter& operator=(const ScenePainter&) = delete;
    // Draws operations [from, to). False, with the reason, when a library failed, then or
    // before (the output is then incomplete and nothing more is drawn).
    bool draw(size_t from, size_t to, std::string& error);
    // After the last range; false as draw() is.
    bool end(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The message for a failed cairo status.
std::string cairo_failure(int status);

}  // namespace emfrender
