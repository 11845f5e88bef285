#pragma once
// The tool's two parts, shared objects of their own that the tool loads when a picture first
// needs them, so that a picture without text converted to SVG loads neither, and one with
// text only the first:
// - the text part (libemfilter-text.so): fonts, their metrics and shaping, and the EMF+
//   string layout, over HarfBuzz, FreeType and fontconfig;
// - the drawing part (libemfilter-draw.so): the PNG and PDF writers and gradient
//   rasterising, over cairo (with its X11, xcb and pixman dependencies);
// - the codec part (libemfilter-codec.so): bitmaps decoded from and encoded as PNG and
//   JPEG, gzip (EMZ files) and the boolean operations of EMF+ areas, over libpng, libjpeg,
//   libdeflate, zlib and Clipper, which a plain picture to SVG never needs.
// Font caches live in the text part; the drawing part draws text with the text part's caches
// and lends it the cairo calls that make font faces for them. The tool and its parts are
// built together: a part answers only a tool of the same build (kPartStamp).

#include <cairo-ft.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/render.h"
#include "render/text/fonts.h"

namespace emfrender::emfplus {
struct FormatData;
struct StringStyle;
}  // namespace emfrender::emfplus

namespace emfrender {
struct Gradient;
struct Image;
}  // namespace emfrender

namespace emfrender::emfplus {
class Area;
enum class Combine : uint8_t;
}  // namespace emfrender::emfplus

namespace emfparts {

using emfrender::text::FontCache;
using emfrender::text::FontRequest;
using emfrender::text::ResolvedFont;

// The cairo calls that the text part's font faces are made and released with; the text part
// has them once the drawing part is loaded (only the drawing part asks for cairo faces).
struct CairoCalls {
    decltype(&cairo_debug_reset_static_data) reset_static_data;
    decltype(&cairo_font_face_destroy) font_face_destroy;
    decltype(&cairo_font_face_set_user_data) font_face_set_user_data;
    decltype(&cairo_font_face_status) font_face_status;
    decltype(&cairo_ft_font_face_create_for_ft_face) ft_font_face_create_for_ft_face;
};

// The build a part comes from and the layouts it shares with the tool.
struct Stamp {
    const char* build;
    size_t scene_size, font_cache_size;
};

// What the text part does: each entry the renderer's own function. Font caches are made and
// destroyed in place, in storage of sizeof(FontCache) that the tool owns.
struct TextTable {
    Stamp stamp;
    void (*construct_fonts)(void* storage);
    void (*destroy_fonts)(FontCache&);
    void (*release_process_fonts)();
    void (*lend_cairo)(const CairoCalls*);

    const ResolvedFont& (*resolve)(FontCache&, const FontRequest&);
    const ResolvedFont& (*cjk_fallback)(FontCache&, const FontRequest&);
    bool (*lacks_glyph)(FontCache&, const ResolvedFont&, char32_t);
    bool (*advances)(FontCache&, const ResolvedFont&, const std::u32string&, const std::u32string&, double,
                     std::vector<double>&);
    const std::unordered_map<uint32_t, char32_t>* (*characters_of_glyphs)(FontCache&, const ResolvedFont&);
    bool (*shape_glyphs)(FontCache&, const std::string&, int32_t, const std::u32string&, const std::u32string&,
                         unsigned&, std::vector<emfrender::text::ShapedGlyph>&);
    void (*glyph_outline)(FontCache&, const std::string&, int32_t, uint32_t,
                          std::vector<emfrender::text::OutlineStep>&);
    hb_font_t* (*shaper)(FontCache&, const std::string&, int32_t);
    cairo_font_face_t* (*cairo_face)(FontCache&, const std::string&, int32_t);

    void (*layout_string)(const std::u16string&, const double*, const emfrender::emfplus::FormatData&,
                          const emfrender::emfplus::StringStyle&, FontCache&, std::vector<emfrender::TextOp>&,
                          std::vector<emfrender::Warning>&);
    void (*place_glyphs)(const std::u32string&, const std::vector<emfrender::PointD>&,
                         const emfrender::emfplus::StringStyle&, FontCache&, std::vector<emfrender::TextOp>&,
                         std::vector<emfrender::Warning>&);
};

// What the drawing part does. It draws text with the text part's table and lends the text
// part its cairo calls, both given once both parts are loaded (text is drawn only with a
// live font cache, so never before).
struct DrawTable {
    Stamp stamp;
    void (*use_text)(const TextTable*);
    const CairoCalls* cairo;

    bool (*rasterise_gradient)(const emfrender::Gradient&, double, double, double, double, int, int,
                               emfrender::Image&);
    bool (*write_png)(const emfrender::Scene&, int, int, bool, std::string&, std::string&, emfrender::Rgba,
                      std::vector<emfrender::Warning>&);
    bool (*write_pdf)(const emfrender::Scene&, std::string&, std::string&);
    // make_png_stream's stream, for the tool to own.
    emfrender::PngStream* (*png_stream)(const emfrender::PngRequest&);
};

// What the codec part does: each entry the renderer's own function.
struct CodecTable {
    Stamp stamp;
    bool (*decode_jpeg)(const uint8_t*, size_t, emfrender::Image&, std::string&);
    bool (*decode_png)(const uint8_t*, size_t, emfrender::Image&, std::string&);
    std::string (*encode_png)(const emfrender::Image&);
    bool (*png_from_rows)(uint32_t, uint32_t, bool, const uint8_t*, size_t, int, std::string&, std::string&);
    bool (*inflate_gzip)(const uint8_t*, size_t, std::vector<uint8_t>&, std::string&, size_t);
    void (*area_of_path)(const emfrender::Path&, emfrender::FillRule, emfrender::emfplus::Area&);
    void (*area_combined)(const emfrender::emfplus::Area&, const emfrender::emfplus::Area&,
                          emfrender::emfplus::Combine, const emfrender::Path&, emfrender::emfplus::Area&);
};

// Each part's one exported name, which gives its table.
inline constexpr const char* kTextPartEntry = "emfilter_text_part";
inline constexpr const char* kDrawPartEntry = "emfilter_draw_part";
inline constexpr const char* kCodecPartEntry = "emfilter_codec_part";
inline constexpr const char* kTextPartFile = "libemfilter-text.so";
inline constexpr const char* kDrawPartFile = "libemfilter-draw.so";
inline constexpr const char* kCodecPartFile = "libemfilter-codec.so";

inline Stamp part_stamp() { return {EMFILTER_PART_STAMP, sizeof(emfrender::Scene), sizeof(FontCache)}; }

}  // namespace emfparts
