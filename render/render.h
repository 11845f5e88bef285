#pragma once
// The renderer's C++ interface: an EMF file made into a scene by driving the filter as a
// host does, and the scene written as SVG or PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "module_api.h"
#include "render/scene/scene.h"

namespace emfrender {

// How a conversion ended.
enum class Status : uint8_t {
    // The whole file was read without error reports.
    Ok,
    // The filter reported errors; what it sent before them is in the scene.
    Errors,
    // The file is not an EMF file (nothing drawn).
    NotEmf,
    // The module could not allocate its records, or the section could not be described.
    Failed,
};

// What a conversion did besides the scene.
struct BuildInfo {
    Status status = Status::Ok;
    // Error codes of the filter's error exit, in order.
    std::vector<uint32_t> errors;
    // Host calls received.
    uint64_t calls = 0;
};

// How a file is made into a scene.
struct SceneOptions {
    // A file that carries EMF+ records is drawn from its GDI records instead (its fallback).
    bool gdi_fallback = false;
    // How deep this picture lies inside others (embedded metafiles are drawn through the
    // renderer itself, a few levels deep at most).
    int depth = 0;
};

// Converts an EMF file held in memory into a scene with the module's entry table.
// Errors are also listed in scene.warnings, with the offset of the record they came from.
BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene);
BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene,
                      const SceneOptions& options);

// Options of the SVG writer.
struct SvgOptions {
    // Append a comment listing the warnings.
    bool warnings_comment = true;
};

// The scene as a self-contained SVG 1.1 document.
std::string write_svg(const Scene& scene, const SvgOptions& options = {});

// The PNG size for a scene: width and height when both are given; one of them with the
// frame's aspect ratio; else from dpi (the frame's physical size), else the long side 800.
void png_size(const Scene& scene, int width, int height, double dpi, int& out_width, int& out_height);

// The surface a picture is drawn on: opaque white unless the caller asks for another colour
// (alpha 0: transparent).
inline constexpr Rgba kWhiteBackground{255, 255, 255, 255};

// Draws the scene onto a width x height RGBA picture of the background colour (rows top
// first, straight alpha). False when the size is unusable or the surface cannot be had.
bool rasterise(const Scene& scene, int width, int height, bool antialias, std::vector<uint8_t>& rgba,
               Rgba background = kWhiteBackground);

// The scene as PNG bytes of exactly width x height; false (with the reason) on failure.
bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background = kWhiteBackground);
// The same, appending to `warnings` what the picture draws otherwise than the scene says (a
// path of very many figures outlined in batches, whose smoothed edges may differ slightly).
bool write_png(const Scene& scene, int width, int height, bool antialias, std::string& out, std::string& error,
               Rgba background, std::vector<Warning>& warnings);

// The scene as a PDF document of one page, the frame's physical size (vector shapes, text as
// text, images at their resolution); false (with the reason) on failure.
bool write_pdf(const Scene& scene, std::string& out, std::string& error);

// Largest picture side the PNG writer accepts.
inline constexpr int kMaxPngSide = 16384;

}  // namespace emfrender
