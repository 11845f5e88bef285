// Placeholder until the image code lands: images are announced but not drawn.
#include "render/image/image.h"
#include "render/scene.h"

namespace emfrender::image {

// Empty, but it must be a complete type for make_unique and for the destructor below.
struct ImageBuilder::State {};

ImageBuilder::ImageBuilder(Source&) : s_(std::make_unique<State>()) {}
// Defined after State is complete: in the header it is only declared, and unique_ptr could not
// delete it there.
ImageBuilder::~ImageBuilder() = default;
void ImageBuilder::on_tagged(uint32_t, uint32_t, uint32_t, uint32_t) {}
void ImageBuilder::on_image_begin(uint32_t, uint32_t) {}
void ImageBuilder::on_image_desc(const uint8_t*) {}
void ImageBuilder::on_pattern_desc(const uint8_t*) {}
void ImageBuilder::on_image_tail(uint8_t*) {}
void ImageBuilder::on_image_end(uint32_t, uint32_t) {}
uint32_t ImageBuilder::on_pattern_block(const uint8_t*) { return 0; }
// False tells the caller that nothing is drawn; the scene, the placement and the blend stay as
// they were.
bool ImageBuilder::on_image_place(uint32_t, const uint8_t*, const Affine&, Scene&, ImageOp&, Blend&) { return false; }
int32_t ImageBuilder::image_pattern(uint32_t, Scene&) { return -1; }
int32_t ImageBuilder::mono_pattern(uint32_t, Rgba, Rgba, Scene&) { return -1; }
// Returns only what image.png already holds, which may be empty; nothing is encoded.
const std::string& png_of(const Image& image) { return image.png; }
cairo_surface_t* surface_of(const Image&) { return nullptr; }
void write_svg(std::string&, const ImageOp&, const Scene&, const std::string&) {}
void draw_cairo(cairo_t*, const ImageOp&, const Scene&) {}

}  // namespace emfrender::image
