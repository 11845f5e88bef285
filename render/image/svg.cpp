// The SVG of bitmap placements, and what the writers share of them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "render/image/dib.h"
#include "render/image/image.h"
#include "render/image/placement.h"
#include "render/scene/blend.h"
#include "render/scene/markup.h"
#include "render/scene/number.h"
#include "render/scene/scene.h"

namespace emfrender::image {
namespace {

// A number as printf's %.10g writes it.
std::string num(double v) {
    // Infinity and NaN have no spelling in an SVG number, so they are written as 0.
    if (!std::isfinite(v)) v = 0;
    char b[32];
    return std::string(b, put_general_chars(b, b + sizeof b, v, 10));
}

}  // namespace

bool pixel_to_device(const ImageOp& op, double m[6]) {
    // Only positive source sizes pass; NaN fails the comparison too.
    if (!(op.src_w > 0) || !(op.src_h > 0)) return false;
    m[0] = op.u_x / op.src_w, m[1] = op.u_y / op.src_w;
    m[2] = op.v_x / op.src_h, m[3] = op.v_y / op.src_h;
    // Shifts the map so that the source's corner lands on the origin: with src_x 10, src_w 20, u_x
    // 40, v_x 0 and origin_x 100, m[0] is 2 and m[4] is 80, so pixel 10 goes to 100 and pixel 30
    // to 140.
    m[4] = op.origin_x - m[0] * op.src_x - m[2] * op.src_y;
    m[5] = op.origin_y - m[1] * op.src_x - m[3] * op.src_y;
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return false;
    // A zero determinant means a parallelogram flattened to a line or a point.
    return m[0] * m[3] - m[1] * m[2] != 0;
}

bool has_pixels(const Image& i) {
    return i.width > 0 && i.height > 0 && i.rgba.size() == 4 * size_t(i.width) * size_t(i.height);
}

const Image* image_of(const ImageOp& op, const Scene& scene) {
    if (op.image < 0 || size_t(op.image) >= scene.images.size()) return nullptr;
    const Image& i = scene.images[size_t(op.image)];
    return has_pixels(i) ? &i : nullptr;
}

const std::string& png_of(const Image& image) {
    // Encoded on the first call only: pixels changed after that do not reach the kept PNG.
    if (image.png.empty()) image.png = encode_png(image);
    return image.png;
}

const std::string& PngCache::png(const Image& image) {
    if (!image.png.empty() || image.rgba.empty()) return png_of(image);
    // The hash only rules entries out quickly; a match still needs equal sizes, opaque flag and
    // pixels.
    const size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(image.rgba.data()), image.rgba.size()));
    // The newest first: a bitmap drawn again is most often the one just drawn.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->hash == hash && it->width == image.width && it->height == image.height && it->opaque == image.opaque &&
            it->rgba == image.rgba)
            return it->png;
    // Refers to image.png, not to an entry, so it outlives the erasing and adding below.
    const std::string& png = png_of(image);
    const size_t size = image.rgba.size() + png.size();
    // A bitmap over a quarter of the budget (4 MiB) is not kept, as it would push out too many
    // others.
    if (size > kKeptBytes / 4) return png;
    // A short list: the search above is linear.
    while (!entries_.empty() && (bytes_ + size > kKeptBytes || entries_.size() >= 64)) {
        // Takes off exactly what was added when the entry went in, so bytes_ stays the sum over
        // the list.
        bytes_ -= entries_.front().rgba.size() + entries_.front().png.size();
        entries_.erase(entries_.begin());
    }
    entries_.push_back({hash, image.width, image.height, image.opaque, image.rgba, png});
    bytes_ += size;
    return png;
}

void write_svg(std::string& out, const ImageOp& op, const Scene& scene, const std::string& clip_attr) {
    write_svg(out, op, scene, clip_attr, op.blend);
}

void write_svg(std::string& out, const ImageOp& op, const Scene& scene, const std::string& clip_attr, Blend blend,
               PngCache* cache) {
    const Image* img = image_of(op, scene);
    double m[6];
    if (!img || !pixel_to_device(op, m)) return;
    // True when the source rectangle covers the bitmap, even if it reaches beyond it; then no crop
    // is needed.
    const bool whole = op.src_x <= 0 && op.src_y <= 0 && op.src_x + op.src_w >= img->width &&
                       op.src_y + op.src_h >= img->height;
    out += "<g";
    out += clip_attr;
    if (op.opacity < 1) out += " opacity=\"" + num(std::max(0.0, op.opacity)) + "\"";
    if (const char* mode = css_blend_mode(blend)) out += std::string(" style=\"mix-blend-mode:") + mode + "\"";
    // The matrix sits on an inner group so that the clip on the outer one stays in device units,
    // not bitmap pixels.
    out += "><g transform=\"matrix(" + num(m[0]) + " " + num(m[1]) + " " + num(m[2]) + " " + num(m[3]) + " " +
           num(m[4]) + " " + num(m[5]) + ")\">";
    if (!whole) {
        // The crop: a viewport over the source rectangle, which clips what lies outside it.
        std::string r = num(op.src_x) + " " + num(op.src_y) + " " + num(op.src_w) + " " + num(op.src_h);
        // The viewBox repeats the viewport's own rectangle, so the scale is 1 and coordinates
        // inside are still bitmap pixels.
        out += "<svg x=\"" + num(op.src_x) + "\" y=\"" + num(op.src_y) + "\" width=\"" + num(op.src_w) +
               "\" height=\"" + num(op.src_h) + "\" viewBox=\"" + r + "\" overflow=\"hidden\">";
    }
    out += "<image width=\"" + std::to_string(img->width) + "\" height=\"" + std::to_string(img->height) +
           "\" preserveAspectRatio=\"none\"";
    // Said twice, as the SVG 1.1 attribute and as the CSS property, for viewers that know only one
    // of them.
    if (op.nearest) out += " image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
    // An original JPEG goes in unchanged, so neither the PNG encoder nor the cache is used for it.
    if (!img->jpeg.empty()) {
        out += " href=\"data:image/jpeg;base64,";
        append_base64(out, img->jpeg);
    } else {
        out += " href=\"data:image/png;base64,";
        append_base64(out, cache ? cache->png(*img) : png_of(*img));
    }
    out += "\"/>";
    if (!whole) out += "</svg>";
    out += "</g></g>\n";
}

}  // namespace emfrender::image
