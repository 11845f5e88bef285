// Renders one input as SVG, as a PNG and as PDF through the renderer's C entry point: the
// whole path from the filter's calls to decoded bitmaps, text layout and the writers. The
// SVG written as the operations come, taken at every record, must be the whole scene's.
// The last byte chooses anti-aliasing and the picture size: 16 to 79 pixels across, or with
// its top bit 256 to 1264, where strokes and fills cover many more rows and spans.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "emfrender.h"
#include "render/render.h"
#include "static_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t knobs = data[size - 1];
    emfrender_options options = EMFRENDER_OPTIONS_INIT;
    options.width = (knobs & 0x80) ? 256 + 16 * (knobs & 0x3F) : 16 + (knobs & 0x3F);
    options.aliased = (knobs & 0x40) ? 1 : 0;
    for (int format : {EMFRENDER_SVG, EMFRENDER_PNG, EMFRENDER_PDF}) {
        uint8_t* out = nullptr;
        size_t out_size = 0;
        char* warnings = nullptr;
        emfrender_convert(data, size - 1, format, &options, &out, &out_size, &warnings);
        emfrender_free(out);
        emfrender_free(warnings);
    }
    emfrender::Scene whole, streamed;
    const std::span<const uint8_t> emf(data, size - 1);
    emfrender::build_scene(emfhost::static_module(), emf, whole, {});
    std::string spilt, head, rest;
    emfrender::SvgStream stream([&spilt](std::string_view d) { return spilt.append(d), true; }, 256);
    emfrender::SceneOptions o;
    o.sink = &stream;
    o.take_every = 1;
    emfrender::build_scene(emfhost::static_module(), emf, streamed, o);
    stream.finish(streamed, {}, head, rest);
    if (head + spilt + rest != emfrender::write_svg(whole)) __builtin_trap();
    return 0;
}
