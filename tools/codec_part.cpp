// The codec part's table (parts.h): every entry calls the renderer's own function, linked into
// this shared object with libpng, libjpeg, libdeflate, zlib and Clipper.
#include "parts.h"
#include "render/emfplus/area.h"
#include "render/emz.h"
#include "render/image/dib.h"
#include "render/image/png_encode.h"

namespace {

using namespace emfrender;

const emfparts::CodecTable kTable = {
    emfparts::part_stamp(),
    image::decode_jpeg,
    image::decode_png,
    image::encode_png,
    image::png_from_rows,
    inflate_gzip,
    [](const Path& path, FillRule rule, emfplus::Area& out) { out = emfplus::Area::of_path(path, rule); },
    [](const emfplus::Area& a, const emfplus::Area& b, emfplus::Combine how, const Path& universe,
       emfplus::Area& out) { out = a.combined(b, how, universe); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const emfparts::CodecTable* emfilter_codec_part() { return &kTable; }
