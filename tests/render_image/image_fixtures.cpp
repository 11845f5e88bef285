/*
 * Makes test bitmaps and JPEGs, plays documents through the image builder, and turns scenes back
 * into pixels that a test can compare. In convert_images the host run hands its calls to a Feeder,
 * which passes them to the ImageBuilder; the builder fetches file bytes through SessionSource, and
 * placements, blends and pattern tiles gather in one Converted. Its scene can then be drawn
 * directly with cairo, or written as SVG and drawn by an external converter, both ending in an
 * Image that pixel() can read. scene_of and rasterised take the other route, through the
 * renderer's own build_scene and rasterise.
 */
#include "image_fixtures.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "calls.h"
#include "driver.h"
#include "render/image/dib.h"
#include "render/render.h"
#include "support.h"

namespace rimagetest {

using emfrender::Image;
using emfrender::Scene;

// Packs the four bytes as 0xRRGGBBAA, so opaque red is 0xFF0000FF. A position outside the image
// gives 0xDEADBEEF, whose alpha of 0xEF matches no opaque or fully transparent colour, so a wrong
// size shows as a mismatch instead of a read past the buffer.
Pixel pixel(const Image& img, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0xDEADBEEF;
    const uint8_t* p = &img.rgba[4 * (size_t(y) * size_t(img.width) + size_t(x))];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A picture of 4 by 2 pixels with eight different colours, so a flip or a swapped axis shows.
// There is no range check: x must be 0 to 3 and y 0 or 1.
uint32_t colour_at(int32_t x, int32_t y) {
    static const uint32_t kColours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
                                           {0x00FFFF, 0xFF00FF, 0x800000, 0x008000}};
    return kColours[y][x];
}

// The callback is asked in picture coordinates, top row first, whichever way the rows are stored.
// Up to 8 bits a pixel it returns a palette index, which must be below 2 to the power of depth;
// above that it returns 0xRRGGBB, with the top byte used at 32 bits.
imagetest::Dib make_dib(int32_t width, int32_t height, uint16_t depth, bool top_down,
                        uint32_t (*colour)(int32_t x, int32_t y), uint32_t compression) {
    imagetest::Dib d;
    d.width = width;
    // A negative height is how a DIB marks rows stored from the top down.
    d.height = top_down ? -height : height;
    d.depth = depth;
    d.compression = compression;
    // Entries are stored blue, green, red, zero. The casts wrap at 256, so at 8 bits a pixel entry
    // 16 has blue 128, green 255 and red 0.
    if (depth <= 8) {
        // Entry i: red 16 i, green 255 - 16 i, blue 8 i.
        for (uint32_t i = 0; i < (1u << depth); ++i)
            d.extra.insert(d.extra.end(), {uint8_t(8 * i), uint8_t(255 - 16 * i), uint8_t(16 * i), 0});
    }
    // Three little-endian masks for red, green and blue: 0xF800, 0x07E0 and 0x001F.
    if (compression == 3 && depth == 16)
        d.extra = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    // The masks 0xFF0000, 0xFF00 and 0xFF, which match the blue, green, red byte order written
    // below.
    if (compression == 3 && depth == 32)
        d.extra = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    const uint32_t stride = imagetest::row_bytes(width, depth);
    // The zero fill matters: packed pixels are OR-ed into their bytes, and the padding at the row
    // ends stays defined.
    d.bits.assign(size_t(stride) * uint32_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = d.bits.data() + size_t(stride) * uint32_t(top_down ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            if (depth <= 8) {
                uint32_t bit = uint32_t(x) * depth;
                // The leftmost pixel takes the highest bits. At depth 4, x = 1 starts at bit 4 and
                // is shifted by 8 - 4 - 4 = 0, into the low nibble. The index is not masked, so
                // one too large would spill into its neighbour.
                row[bit / 8] = uint8_t(row[bit / 8] | c << (8 - depth - bit % 8));
            } else if (depth == 16) {
                // With bit fields green keeps 6 bits, otherwise 5 with the top bit clear: white is
                // 0xFFFF in the first case and 0x7FFF in the second.
                uint16_t v = compression == 3 ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                              : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
            } else {
                size_t n = depth / 8;
                row[n * x] = uint8_t(b), row[n * x + 1] = uint8_t(g), row[n * x + 2] = uint8_t(r);
                if (n == 4) row[4 * x + 3] = uint8_t(c >> 24);
            }
        }
    }
    return d;
}

// A JPEG of a single colour at quality 100, so decoded pixels stay within a few levels of r, g, b.
// libjpeg's standard error handler ends the process on a fatal error, hence no failure result.
std::string jpeg_of(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output itself and may move it while it grows, so mem and size are read
    // only after jpeg_finish_compress, and the buffer is released with free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h), c.input_components = 3, c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that has to be set first; the quality call in turn
    // adjusts the tables made here.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(3 * size_t(w));
    for (int32_t x = 0; x < w; ++x) row[3 * size_t(x)] = r, row[3 * size_t(x) + 1] = g, row[3 * size_t(x) + 2] = b;
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

namespace {

// Cairo's ARGB32 pixels are native-endian words with premultiplied colour, while Image holds
// straight-alpha bytes in R, G, B, A order, so the colour is divided by alpha here.
Image from_surface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Image img;
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    img.rgba.resize(4 * size_t(img.width) * size_t(img.height));
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            uint32_t v = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
            uint32_t a = v >> 24;
            // Rounded division, capped at 255. Alpha 128 with a stored 64 gives (64 * 255 + 64) /
            // 128 = 128; alpha 0 gives 0, which also avoids dividing by zero.
            auto un = [a](uint32_t c) { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : uint8_t(0); };
            uint8_t* p = &img.rgba[4 * (size_t(y) * size_t(img.width) + size_t(x))];
            p[0] = un((v >> 16) & 255), p[1] = un((v >> 8) & 255), p[2] = un(v & 255), p[3] = uint8_t(a);
        }
    return img;
}

}  // namespace

// Draws the image operations in scene order on white and skips other kinds. With
// operator_by_caller the blend is set on the context before the call and not passed as an
// argument, so a test can compare both ways of blending.
Image draw_with_cairo(const Scene& scene, int32_t w, int32_t h, bool operator_by_caller) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const emfrender::Op& op : scene.ops) {
        if (op.kind != emfrender::OpKind::Image) continue;
        if (!operator_by_caller) {
            emfrender::image::draw_cairo(cr, scene.placed.at(op.index), scene, op.blend);
            continue;
        }
        // Indexed by the numeric value of op.blend without a range check, so the entries must stay
        // in the order of the Blend values, and a new blend needs an entry here.
        static const cairo_operator_t kOperators[] = {CAIRO_OPERATOR_OVER,       CAIRO_OPERATOR_MULTIPLY,
                                                      CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_DIFFERENCE,
                                                      CAIRO_OPERATOR_DARKEN,     CAIRO_OPERATOR_LIGHTEN,
                                                      CAIRO_OPERATOR_EXCLUSION};
        cairo_set_operator(cr, kOperators[size_t(op.blend)]);
        emfrender::image::draw_cairo(cr, scene.placed.at(op.index), scene);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_destroy(cr);
    Image img = from_surface(s);
    cairo_surface_destroy(s);
    return img;
}

// The white rectangle matches the ground that draw_with_cairo paints, so blends meet the same
// backdrop in both drawings.
std::string svg_document(const Scene& scene, int32_t w, int32_t h) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                      std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                      "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    for (const emfrender::Op& op : scene.ops)
        if (op.kind == emfrender::OpKind::Image)
            emfrender::image::write_svg(svg, scene.placed.at(op.index), scene, "", op.blend);
    svg += "</svg>\n";
    return svg;
}

// Returns an Image without pixels when the build has no RSVG_CONVERT or the command fails, so
// callers have to tell that apart from a wrong drawing.
Image draw_with_rsvg(const Scene& scene, int32_t w, int32_t h) {
#ifdef RSVG_CONVERT
    const std::string svg = svg_document(scene, w, h);
    // The process id keeps test processes that run side by side from overwriting each other's
    // files.
    std::string base = ::testing::TempDir() + "render_image_" + std::to_string(getpid());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the converter opens it.
    std::ofstream(base + ".svg", std::ios::binary) << svg;
    std::string cmd = std::string(RSVG_CONVERT) + " -o '" + base + ".png' '" + base + ".svg'";
    Image img;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(base + ".png", std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        emfrender::image::decode_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), img, why);
    }
    std::remove((base + ".svg").c_str());
    std::remove((base + ".png").c_str());
    return img;
#else
    (void)scene, (void)w, (void)h;
    return {};
#endif
}

namespace {

// Reads as 0 when fewer than four bytes remain at that offset, so a short payload needs no check
// by the caller.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b.size() < at + 4 ? 0
                             : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                   uint32_t(b[at + 3]) << 24;
}

// The file itself, which the builder reads the bitmaps from.
class SessionSource : public emfrender::image::Source {
public:
    explicit SessionSource(const std::vector<uint8_t>& file) : file_(file) {}

    bool file_bytes(uint64_t at, uint64_t length, std::vector<uint8_t>& out) override {
        out.clear();
        // Comparing at with the size first keeps the subtraction from wrapping. In a file of 100
        // bytes, 20 bytes at 90 are refused because 10 < 20, and out is left empty.
        if (at > file_.size() || file_.size() - at < length) return false;
        out.assign(file_.begin() + std::ptrdiff_t(at), file_.begin() + std::ptrdiff_t(at + length));
        return true;
    }

private:
    // A reference, not a copy: the file's bytes must outlive this source and the builder that
    // reads through it.
    const std::vector<uint8_t>& file_;
};

// Feeds the image calls to the builder as the renderer does.
class Feeder : public emfhost::CallSink {
public:
    Feeder(emfrender::image::ImageBuilder& b, Converted& c) : builder_(b), out_(c) {}
    void on_call(const emfhost::Call& c) override {
        const auto& a = c.args;
        switch (c.routine) {
        case EMF_RTN_TAGGED: builder_.on_tagged(a.at(0), a.at(1), a.at(2), a.at(3)); break;
        case EMF_RTN_IMAGE_BEGIN: builder_.on_image_begin(a.at(0), a.at(1)); break;
        case EMF_RTN_IMAGE_DESC: builder_.on_image_desc(c.payload.data()); break;
        case EMF_RTN_PATTERN_DESC: builder_.on_pattern_desc(c.payload.data()); break;
        case EMF_RTN_IMAGE_TAIL: {
            // The call is const, so the builder gets a copy of the tail that it may write to.
            std::vector<uint8_t> tail = c.payload;
            builder_.on_image_tail(tail.data());
            break;
        }
        case EMF_RTN_IMAGE_END: builder_.on_image_end(a.at(0), a.at(1)); break;
        case EMF_RTN_ITEM: {
            // The bitmap record's fields, which the placement takes in place of the file's.
            emfhost::calls::BitmapDef def;
            if (a.at(0) == EMF_XITEM_BITMAP && emfhost::calls::read({c.payload.data(), c.payload.size()}, def))
                builder_.on_bitmap_record(def);
            break;
        }
        // Remembers which builder pattern belongs to the answer this call returned; the brush
        // attribute below names the pattern by that answer.
        case EMF_RTN_PATTERN: ids_[c.answer] = builder_.on_pattern_block(c.payload.data()); break;
        case EMF_RTN_IMAGE_PLACE: {
            emfrender::ImageOp op;
            emfrender::Blend blend{};
            if (builder_.on_image_place(a.at(1), c.payload.data(), emfrender::Affine{}, out_.scene, op, blend)) {
                // The index is the size of placed before the push below, so it names the operation
                // about to be added; swapping the two lines would make it point one too far.
                out_.scene.ops.push_back({emfrender::OpKind::Image, uint32_t(out_.scene.placed.size()), -1, blend});
                out_.scene.placed.push_back(op);
                out_.ops.push_back(op);
                // ops and blends grow together, so entry i of one belongs to entry i of the other.
                out_.blends.push_back(blend);
            }
            break;
        }
        case EMF_RTN_ATTR:
            // Kept until a later brush needs it, so this attribute has to arrive before the brush
            // that uses the colour.
            if (a.at(0) == 0x108) second_ = le32(c.payload, 0);
            if (a.at(0) == 0x102) {
                uint32_t style = le32(c.payload, 0), colour = le32(c.payload, 4), id = le32(c.payload, 8);
                // The lowest byte is red: 0x102030 becomes red 0x30, green 0x20, blue 0x10, always
                // opaque.
                auto rgba = [](uint32_t v) { return emfrender::Rgba{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255}; };
                // GDI draws a monochrome pattern's 1 bits in the second colour, its 0 bits in the brush's.
                if (style == 3) out_.tiles.push_back(builder_.mono_pattern(ids_[id], rgba(second_), rgba(colour), out_.scene));
                // Here the id goes to the builder as it stands, without the lookup in ids_ that
                // style 3 needs.
                if (style == 8) out_.tiles.push_back(builder_.image_pattern(id, out_.scene));
            }
            break;
        default: break;
        }
    }

private:
    emfrender::image::ImageBuilder& builder_;
    Converted& out_;
    std::map<uint32_t, uint32_t> ids_;
    uint32_t second_ = 0;
};

}  // namespace

// The feeder refers to the builder and to out, and the builder to the source, so all are declared
// before the run and live until it ends.
Converted convert_images(const std::vector<uint8_t>& file) {
    Converted out;
    SessionSource source(file);
    emfrender::image::ImageBuilder builder(source);
    Feeder feeder(builder, out);
    emfhost::MemoryFile host_file(file);
    emfhost::RunOptions o;
    o.sink = &feeder;
    o.extended = true;
    emfhost::run_document(emftest::module(), host_file, o);
    return out;
}

emftest::HeaderOptions one_to_one(int32_t side) {
    emftest::HeaderOptions h;
    // A device pixel of 0.265 mm, just over a CSS pixel, so that the writers draw a pattern
    // tile's pixel as one device pixel. The frame is in 0.01 mm.
    h.millimetres = {265, 265};
    // 26.5 hundredths of a millimetre for each pixel: a side of 100 gives 2650. An odd side loses
    // its half in the cast, so 5 gives 132.
    h.frame = {0, 0, int32_t(26.5 * side), int32_t(26.5 * side)};
    // The bounds are inclusive, hence side - 1 for the last pixel.
    h.bounds = {0, 0, side - 1, side - 1};
    return h;
}

emfrender::Scene scene_of(const std::vector<uint8_t>& file) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), file, scene);
    return scene;
}

// The size is set only after success, so a failed rasterise leaves width and height at their
// initial values.
emfrender::Image rasterised(const emfrender::Scene& scene, int32_t w, int32_t h) {
    emfrender::Image img;
    if (!emfrender::rasterise(scene, w, h, false, img.rgba)) return img;
    img.width = w, img.height = h;
    return img;
}

}  // namespace rimagetest
