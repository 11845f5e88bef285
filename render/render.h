#pragma once
// The renderer's C++ interface: an EMF file made into a scene by driving the filter as a
// host does, and the scene written as SVG or PNG.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// Takes a picture's operations as a conversion makes them (SceneOptions::sink), so that the
// scene never holds more than the last few.
class SceneSink {
public:
    virtual ~SceneSink() = default;
    // Operations [from, to) of scene.ops are final, in drawing order, each range right after
    // the one before; what they refer to is in the scene until this returns, and may be gone
    // after it. Hidden operations are skipped. The frame is final from the first call.
    virtual void take(const Scene& scene, size_t from, size_t to) = 0;
};

// How a file is made into a scene.
struct SceneOptions {
    // A file that carries EMF+ records is drawn from its GDI records instead (its fallback).
    bool gdi_fallback = false;
    // How deep this picture lies inside others (embedded metafiles are drawn through the
    // renderer itself, a few levels deep at most).
    int depth = 0;
    // Takes the operations as they are made; the scene then ends with the frame, the
    // warnings and the shared objects (clips, gradients, tiles) but no operations. A picture
    // whose frame is known only at the end (one of no area) is taken whole at the end.
    SceneSink* sink = nullptr;
    // With a sink: the operations made before a sink takes them, at most (they are taken at
    // the next record, sooner when their bitmaps are large).
    size_t take_every = 256;
};

// Converts an EMF file held in memory into a scene with the module's entry table.
// Errors are also listed in scene.warnings, with the offset of the record they came from.
BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene);
BuildInfo build_scene(const emfhost::ModuleApi& api, const std::vector<uint8_t>& emf, Scene& scene,
                      const SceneOptions& options);
// The same over bytes the caller keeps for the whole conversion.
BuildInfo build_scene(const emfhost::ModuleApi& api, std::span<const uint8_t> emf, Scene& scene,
                      const SceneOptions& options);
// The same over a file on disk, read as the conversion needs it (only a few kilobytes of it
// are held at a time); a file that cannot be read is converted as an empty one.
BuildInfo build_scene_from_file(const emfhost::ModuleApi& api, const std::string& path, Scene& scene,
                                const SceneOptions& options);

// Options of the SVG writer.
struct SvgOptions {
    // Append a comment listing the warnings.
    bool warnings_comment = true;
};

// The scene as a self-contained SVG 1.1 document.
std::string write_svg(const Scene& scene, const SvgOptions& options = {});

// The SVG document written as a conversion makes its operations (the sink of build_scene),
// the same bytes as write_svg of the whole scene. What comes before the first element (the
// warnings, the styles and surface that elements further on need) is known only at the end:
// the document is the head that finish() gives, then the body, then the rest. The body is
// held in memory up to `keep` bytes at a time, beyond which it goes to `spill` in pieces
// (with no spill, all of it is held).
class SvgStream final : public SceneSink {
public:
    explicit SvgStream(std::function<bool(std::string_view)> spill = {}, size_t keep = size_t(4) << 20);
    ~SvgStream() override;
    void take(const Scene& scene, size_t from, size_t to) override;
    // After build_scene: the head, and the end of the body with the document's end.
    void finish(const Scene& scene, const SvgOptions& options, std::string& head, std::string& rest);
    // After build_scene, for a stream without a spill: the whole document.
    std::string finish(const Scene& scene, const SvgOptions& options = {});
    // A piece of the body could not be spilt (the document is then incomplete).
    bool spill_failed() const { return spill_failed_; }

private:
    struct Writer;
    std::unique_ptr<Writer> w_;
    std::function<bool(std::string_view)> spill_;
    size_t keep_;
    bool spill_failed_ = false;
};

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

// What the PNG of a picture drawn as it is converted is to be.
struct PngRequest {
    // The size as png_size takes it, for the picture's frame.
    int width = 0, height = 0;
    double dpi = 0;
    bool antialias = true;
    Rgba background = kWhiteBackground;
};

// The PNG drawn as a conversion makes its operations (the sink of build_scene): the same
// bytes as write_png of the whole scene at png_size's size, with only the picture held.
class PngStream : public SceneSink {
public:
    // After build_scene: the PNG bytes, false with the reason when a library failed on the
    // way or the size is unusable; appends to `warnings` what write_png would.
    virtual bool finish(const Scene& scene, std::string& out, std::string& error, std::vector<Warning>& warnings) = 0;
};
std::unique_ptr<PngStream> make_png_stream(const PngRequest& request);

// The scene as a PDF document of one page, the frame's physical size (vector shapes, text as
// text, images at their resolution); false (with the reason) on failure.
bool write_pdf(const Scene& scene, std::string& out, std::string& error);

// Largest picture side the PNG writer accepts.
inline constexpr int kMaxPngSide = 16384;

}  // namespace emfrender
