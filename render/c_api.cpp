#include <cstdlib>
#include <cstring>
#include <new>

#include "emfrender.h"
#include "render/render.h"
#include "render/text/text.h"
#include "static_module.h"

namespace {

// A malloc'd copy of the bytes, for the C caller to free.
uint8_t* copy_out(const std::string& s) {
    auto* p = static_cast<uint8_t*>(std::malloc(s.size() ? s.size() : 1));
    if (p && !s.empty()) std::memcpy(p, s.data(), s.size());
    return p;
}

int convert(const uint8_t* emf, size_t size, int format, const emfrender_options* options, uint8_t** out,
            size_t* out_size, char** warnings) {
    emfrender_options o{};
    if (options) o = *options;
    if (o.width < 0 || o.height < 0 || !(o.dpi >= 0)) return EMFRENDER_USAGE;
    std::vector<uint8_t> bytes(emf, emf + size);
    emfrender::Scene scene;
    emfrender::BuildInfo info = emfrender::build_scene(emfhost::static_module(), bytes, scene);
    if (info.status == emfrender::Status::NotEmf) return EMFRENDER_NOT_EMF;
    if (info.status == emfrender::Status::Failed) return EMFRENDER_FAILED;
    std::string result;
    if (format == EMFRENDER_SVG) {
        result = emfrender::write_svg(scene);
    } else {
        int w = 0, h = 0;
        emfrender::png_size(scene, o.width, o.height, o.dpi, w, h);
        std::string error;
        if (!emfrender::write_png(scene, w, h, o.aliased == 0, result, error)) return EMFRENDER_USAGE;
    }
    std::string text;
    for (const emfrender::Warning& wn : scene.warnings) text += wn.text + "\n";
    uint8_t* data = copy_out(result);
    char* notes = warnings ? reinterpret_cast<char*>(copy_out(text + '\0')) : nullptr;
    if (!data || (warnings && !notes)) {
        std::free(data);
        std::free(notes);
        return EMFRENDER_FAILED;
    }
    *out = data;
    *out_size = result.size();
    if (warnings) *warnings = notes;
    return info.status == emfrender::Status::Errors ? EMFRENDER_ERRORS : EMFRENDER_OK;
}

}  // namespace

extern "C" int emfrender_convert(const uint8_t* emf, size_t size, int format, const emfrender_options* options,
                                 uint8_t** out, size_t* out_size, char** warnings) {
    if (out) *out = nullptr;
    if (out_size) *out_size = 0;
    if (warnings) *warnings = nullptr;
    if (!emf || !out || !out_size || (format != EMFRENDER_SVG && format != EMFRENDER_PNG)) return EMFRENDER_USAGE;
    try {
        return convert(emf, size, format, options, out, out_size, warnings);
    } catch (const std::bad_alloc&) {
        return EMFRENDER_FAILED;
    }
}

extern "C" void emfrender_free(void* p) { std::free(p); }

extern "C" void emfrender_release(void) { emfrender::text::release_process_fonts(); }
