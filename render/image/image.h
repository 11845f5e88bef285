#pragma once
// Images: the filter's image calls made into decoded bitmaps and placements, and the writers'
// image code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/scene/basic.h"
#include "render/image/image_op.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace emfhost::calls {
struct BitmapDef;
struct BrushDef;
}

namespace emfrender {

struct Scene;
enum class Blend : uint8_t;

namespace image {

// Where image bytes come from: stretches of the file.
class Source {
public:
    virtual ~Source() = default;
    // `length` bytes of the file at `at`; false unless they are all there.
    virtual bool file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) = 0;
};

// Receives the image calls of one conversion, in the order they come.
class ImageBuilder {
public:
    explicit ImageBuilder(Source& source);
    ~ImageBuilder();
    ImageBuilder(const ImageBuilder&) = delete;
    ImageBuilder& operator=(const ImageBuilder&) = delete;

    // Routine 99 (the image tag carries the positions of the stream).
    void on_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2);
    // Routine 49: an image begins (kind 0xA0090000 bitmap, 0xA0150000 pattern brush).
    void on_image_begin(uint32_t kind, uint32_t number);
    // Routine 45: the 196-byte description of a bitmap (a placement needs none of it: the
    // mapped corners say how the bitmap lies).
    void on_image_desc(const uint8_t* desc196);
    // Routine 44: the 1208-byte description of an image pattern brush.
    void on_pattern_desc(const uint8_t* desc1208);
    // Routine 96: the 32-byte tail that the host fills.
    void on_image_tail(uint8_t* tail32);
    // Routine 50: the image ends.
    void on_image_end(uint32_t kind, uint32_t number);
    // Routine 91: a monochrome pattern block (40 bytes); returns the pattern id to write back.
    uint32_t on_pattern_block(const uint8_t* block40);
    // Item 0x8140: the fields of the bitmap record whose image calls follow.
    void on_bitmap_record(const emfhost::calls::BitmapDef& def);
    // Item 0x8140 of an EMR_TRANSPARENTBLT (which has no image calls): its bitmap, read from
    // the file, without its transparent colour, into `scene.images` and `out`; false when
    // nothing is drawn (a warning then says why).
    bool on_transparent_blt(const emfhost::calls::BitmapDef& def, const Affine& to_device, Scene& scene,
                            ImageOp& out);
    // Item 0x8112: a brush record read (its pattern, of any size, is in the file).
    void on_brush_record(const emfhost::calls::BrushDef& def);
    // Attribute 0x800B: an object selected or deleted (`record_type` EMR_SELECTOBJECT or
    // EMR_DELETEOBJECT).
    void on_object(uint32_t record_type, uint32_t handle);
    // Attributes 0x8002 and 0x8003: the device context saved (its depth before) or restored
    // (to the state saved at depth `after`, when it is below `before`): the selected brush is
    // part of it.
    void on_save(uint32_t before);
    void on_restore(uint32_t before, uint32_t after);
    // The tile of the selected pattern brush as its record gives it, whole: a monochrome one
    // with 0 bits in `text` and 1 bits in `background`, as GDI paints it. -1 when the selected
    // brush came with no record of a pattern (a warning says so when it cannot be decoded).
    int32_t selected_pattern(Rgba text, Rgba background, Scene& scene);
    // Routine 75: decodes the placed bitmap into `scene.images` and fills `out` and `blend`
    // (from the raster operation); false when nothing is drawn (a warning then says why).
    bool on_image_place(uint32_t number, const uint8_t* placement188, const Affine& to_device, Scene& scene,
                        ImageOp& out, Blend& blend);
    // The tile of the image pattern brush with this image number (brush style 8), as an index
    // into scene.images; -1 when it cannot be had (a warning then says why).
    int32_t image_pattern(uint32_t image_number, Scene& scene);
    // The tile of the monochrome pattern brush with this pattern id (brush style 3): bits 1
    // in `fg`, bits 0 in `bg`; -1 when unknown.
    int32_t mono_pattern(uint32_t pattern_id, Rgba fg, Rgba bg, Scene& scene);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The bitmap as PNG bytes (kept in image.png once made).
const std::string& png_of(const Image& image);

// The PNG files of the bitmaps one document has encoded, by their pixels: a picture that
// draws the same bitmap many times, each record with a copy of its own, encodes it once.
// At most kKeptBytes of pixels and files are kept; beyond, the oldest go.
class PngCache {
public:
    // The image's PNG bytes, the same as png_of's; valid until the next call.
    const std::string& png(const Image& image);

private:
    static constexpr size_t kKeptBytes = size_t(16) << 20;
    struct Entry {
        size_t hash;
        int32_t width, height;
        bool opaque;
        std::vector<uint8_t> rgba;
        std::string png;
    };
    std::vector<Entry> entries_;
    size_t bytes_ = 0;
};
// A cairo image surface of the bitmap (premultiplied ARGB32); the caller destroys it.
cairo_surface_t* surface_of(const Image& image);
// Appends the SVG of one placement (an <image> with a data URI, cropped and mirrored as the
// placement says, blended by op.blend); `clip_attr` is empty or a ready ` clip-path="url(#...)"`
// attribute.
void write_svg(std::string& out, const ImageOp& op, const Scene& scene, const std::string& clip_attr);
// Draws one placement on a cairo context whose user space is device units (clip already set),
// with the context's operator.
void draw_cairo(cairo_t* cr, const ImageOp& op, const Scene& scene);
// write_svg with the placement's blend as a mix-blend-mode, its PNG through `cache` when given.
void write_svg(std::string& out, const ImageOp& op, const Scene& scene, const std::string& clip_attr, Blend blend,
               PngCache* cache = nullptr);
// draw_cairo with the placement's blend as the cairo operator.
void draw_cairo(cairo_t* cr, const ImageOp& op, const Scene& scene, Blend blend);

}  // namespace image
}  // namespace emfrender
