// The WebAssembly entry points: an EMF file in, the SVG document, its warnings and the size
// of its PNG out. The JavaScript module (emfilter.js) wraps them as toSvg and toPng.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "render/render.h"
#include "static_module.h"

namespace {

struct Result {
    int status = 0;
    std::string svg;
    // One line per warning: the file offset (-1 when unknown), a tab, the text.
    std::string warnings;
    int png_width = 0, png_height = 0;
};

}  // namespace

extern "C" {

// Converts `size` bytes at `emf`. Status: 0 whole, 1 with errors (what came before them is
// drawn), 2 not an EMF file, 3 failed. The result is freed with emfw_free.
Result* emfw_convert(const uint8_t* emf, size_t size, int png_width, int png_height, double dpi) {
    auto* r = new Result;
    // The SVG is written as the operations are made, over the page's bytes without a copy:
    // the module's memory holds the document, not the drawing too.
    emfrender::SvgStream stream;
    emfrender::Scene scene;
    emfrender::SceneOptions options;
    options.sink = &stream;
    emfrender::BuildInfo info =
        emfrender::build_scene(emfhost::static_module(), std::span<const uint8_t>(emf, size), scene, options);
    switch (info.status) {
    case emfrender::Status::Ok: r->status = 0; break;
    case emfrender::Status::Errors: r->status = 1; break;
    case emfrender::Status::NotEmf: r->status = 2; return r;
    case emfrender::Status::Failed: r->status = 3; return r;
    }
    r->svg = stream.finish(scene);
    for (const emfrender::Warning& w : scene.warnings) {
        r->warnings += std::to_string(w.offset);
        r->warnings += '\t';
        for (char c : w.text) r->warnings += c == '\n' ? ' ' : c;
        r->warnings += '\n';
    }
    emfrender::png_size(scene, png_width, png_height, dpi, r->png_width, r->png_height);
    return r;
}

int emfw_status(const Result* r) { return r->status; }
const char* emfw_svg(const Result* r) { return r->svg.c_str(); }
size_t emfw_svg_size(const Result* r) { return r->svg.size(); }
const char* emfw_warnings(const Result* r) { return r->warnings.c_str(); }
int emfw_png_width(const Result* r) { return r->png_width; }
int emfw_png_height(const Result* r) { return r->png_height; }
void emfw_free(Result* r) { delete r; }

}  // extern "C"
