// Renders one input as SVG, as a PNG and as PDF through the renderer's C entry point: the
// whole path from the filter's calls to decoded bitmaps, text layout and the writers.
// The last byte chooses anti-aliasing and the picture size: 16 to 79 pixels across, or with
// its top bit 256 to 1264, where strokes and fills cover many more rows and spans.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "emfrender.h"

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
    return 0;
}
