// A picture written as it is converted: the SVG and PNG streams give the same bytes as the
// writers of the whole scene, on every corpus file and on the records that change what an
// earlier record drew (lines that further lines extend, an arc that a position begins, the
// sprite idiom); the scene holds only the last few operations and bitmaps meanwhile. A bitmap
// drawn again is encoded once, into the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap_records.h"
#include "emfplus_builder.h"
#include "font_release.h"
#include "host_file.h"
#include "image_fixtures.h"
#include "render/render.h"
#include "render/text/text.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using imagetest::Blt;
using imagetest::Dib;

constexpr int kPngWidth = 160;

std::string whole_svg(const std::vector<uint8_t>& emf) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), emf, scene);
    return emfrender::write_svg(scene);
}

// The SVG streamed, operations taken at every record and the body spilt past `keep` bytes.
std::string streamed_svg(const std::vector<uint8_t>& emf, size_t keep = 64) {
    std::string spilt;
    emfrender::SvgStream stream([&spilt](std::string_view d) { return spilt.append(d), true; }, keep);
    emfrender::Scene scene;
    emfrender::SceneOptions o;
    o.sink = &stream;
    o.take_every = 1;
    emfrender::build_scene(emftest::module(), emf, scene, o);
    EXPECT_TRUE(scene.ops.begin() == scene.ops.end()) << "every operation is taken";
    std::string head, rest;
    stream.finish(scene, {}, head, rest);
    return head + spilt + rest;
}

std::string whole_png(const std::vector<uint8_t>& emf, std::vector<emfrender::Warning>& warnings) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), emf, scene);
    int w = 0, h = 0;
    emfrender::png_size(scene, kPngWidth, 0, 0, w, h);
    std::string out, error;
    warnings = scene.warnings;
    if (!emfrender::write_png(scene, w, h, true, out, error, emfrender::kWhiteBackground, warnings))
        return "failed: " + error;
    return out;
}

std::string streamed_png(const std::vector<uint8_t>& emf, std::vector<emfrender::Warning>& warnings) {
    emfrender::PngRequest r;
    r.width = kPngWidth;
    auto stream = emfrender::make_png_stream(r);
    emfrender::Scene scene;
    emfrender::SceneOptions o;
    o.sink = stream.get();
    o.take_every = 1;
    emfrender::build_scene(emftest::module(), emf, scene, o);
    std::string out, error;
    warnings = scene.warnings;
    if (!stream->finish(scene, out, error, warnings)) return "failed: " + error;
    return out;
}

std::vector<std::string> texts(const std::vector<emfrender::Warning>& ws) {
    std::vector<std::string> t;
    for (const auto& w : ws) t.push_back(w.text);
    return t;
}

TEST(Streaming, CorpusFilesGiveTheWholeScenesBytes) {
    std::vector<std::string> files = emftest::corpus_files("real");
    for (const std::string& f : emftest::corpus_files("corrupted")) files.push_back(f);
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        std::vector<uint8_t> emf;
        ASSERT_TRUE(emfhost::read_file(files[i], emf));
        EXPECT_TRUE(streamed_svg(emf) == whole_svg(emf)) << "SVG differs";
        // The pictures of every third file: drawing is the slow part.
        if (i % 3) continue;
        std::vector<emfrender::Warning> w1, w2;
        EXPECT_TRUE(streamed_png(emf, w1) == whole_png(emf, w2)) << "PNG differs";
        EXPECT_EQ(texts(w1), texts(w2));
    }
}

Blt blt(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t ws, int32_t hs, uint32_t rop = 0x00CC0020) {
    Blt v;
    v.x = x, v.y = y, v.cx = cx, v.cy = cy, v.cx_src = ws, v.cy_src = hs, v.rop = rop;
    return v;
}

std::vector<uint8_t> pen(EmfBuilder b, uint32_t width) {
    b.record(EMR_CREATEPEN).u32(1).u32(0).u32(width).u32(0).u32(0x000000FF);
    b.record(EMR_SELECTOBJECT).u32(1);
    return b.bytes();
}

TEST(Streaming, RecordsThatChangeEarlierDrawingGiveTheWholeScenesBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> emf;
    };
    std::vector<Case> cases;
    {
        // Lines one after the other make one path, however many records they take.
        EmfBuilder b;
        b.record(EMR_CREATEPEN).u32(1).u32(0).u32(3).u32(0).u32(0x000000FF);
        b.record(EMR_SELECTOBJECT).u32(1);
        b.record(EMR_MOVETOEX).pt32(10, 10);
        for (int i = 0; i < 40; ++i) b.record(EMR_LINETO).pt32(20 + 20 * i, 10 + 15 * (i % 2));
        b.record(EMR_CLOSEFIGURE);
        b.record(EMR_RECTANGLE).rect(100, 100, 200, 200);
        cases.push_back({"line run", b.bytes()});
    }
    {
        // An arc, then a position that makes it an arc-to.
        EmfBuilder b;
        b.record(EMR_MOVETOEX).pt32(50, 500);
        b.record(EMR_ARC).rect(100, 100, 600, 600).pt32(600, 350).pt32(100, 350);
        b.record(EMR_MOVETOEX).pt32(700, 700);
        b.record(EMR_LINETO).pt32(900, 900);
        cases.push_back({"arc then position", b.bytes()});
    }
    {
        // Inverted, masked, inverted: three records that become one bitmap.
        Dib sprite = rimagetest::make_dib(2, 1, 24, false, [](int32_t x, int32_t) { return x ? 0xFF0000u : 0x808080u; });
        Dib mask = rimagetest::make_dib(2, 1, 1, false, [](int32_t x, int32_t) { return x ? 1u : 0u; });
        mask.extra = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
        EmfBuilder b;
        b.record(EMR_RECTANGLE).rect(0, 0, 500, 500);
        for (int i = 0; i < 3; ++i) {
            const int32_t x = 100 + 250 * i;
            imagetest::add_bitmap(b, EMR_STRETCHBLT, blt(x, 120, 80, 40, 2, 1, 0x00660046), &sprite);
            imagetest::add_bitmap(b, EMR_STRETCHDIBITS, blt(x, 120, 80, 40, 2, 1, 0x008800C6), &mask);
            imagetest::add_bitmap(b, EMR_STRETCHBLT, blt(x, 120, 80, 40, 2, 1, 0x00660046), &sprite);
        }
        cases.push_back({"sprites", b.bytes()});
    }
    {
        // A pattern brush's tile stays for every shape drawn with it.
        Dib tile = rimagetest::make_dib(4, 2, 24, false, rimagetest::colour_at);
        EmfBuilder b;
        imagetest::add_pattern_brush(b, 1, tile);
        for (int i = 0; i < 20; ++i) b.record(EMR_RECTANGLE).rect(40 * i, 0, 40 * i + 30, 300);
        cases.push_back({"pattern brush", b.bytes()});
    }
    // GDI records that the EMF+ records draw instead, hidden as they come.
    cases.push_back({"EMF+ with GDI fallback", emftest::dual_sample()});
    {
        // A frame of no area: the drawing's extent, known at the end, stands in for it.
        emftest::HeaderOptions h;
        h.frame = {0, 0, 0, 0};
        EmfBuilder b(h);
        for (int i = 0; i < 10; ++i) b.record(EMR_RECTANGLE).rect(10 * i, 0, 10 * i + 5, 50);
        cases.push_back({"frame of no area", b.bytes()});
    }
    cases.push_back({"hairline", pen(EmfBuilder(), 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamed_svg(c.emf), whole_svg(c.emf));
        std::vector<emfrender::Warning> w1, w2;
        EXPECT_TRUE(streamed_png(c.emf, w1) == whole_png(c.emf, w2));
    }
}

// Counts what the scene holds each time the sink takes from it.
class Watcher : public emfrender::SceneSink {
public:
    void take(const emfrender::Scene& scene, size_t from, size_t to) override {
        ++takes;
        taken += to - from;
        most_ops = std::max(most_ops, size_t(scene.ops.end() - scene.ops.begin()));
        most_shapes = std::max(most_shapes, size_t(scene.shapes.end() - scene.shapes.begin()));
        most_placed = std::max(most_placed, size_t(scene.placed.end() - scene.placed.begin()));
        size_t images = 0;
        for (auto it = scene.images.begin(); it != scene.images.end(); ++it) ++images;
        most_images = std::max(most_images, images);
    }
    size_t takes = 0, taken = 0, most_ops = 0, most_shapes = 0, most_placed = 0, most_images = 0;
};

TEST(Streaming, TheSceneHoldsOnlyTheLastOperations) {
    Dib dot = rimagetest::make_dib(4, 2, 24, false, rimagetest::colour_at);
    EmfBuilder b;
    constexpr int kEach = 3000;
    for (int i = 0; i < kEach; ++i) {
        b.record(EMR_POLYLINE16).rect(0, 0, 10, 10).u32(3).pt16(int16_t(i % 900), 0).pt16(10, 10).pt16(20, int16_t(i % 700));
        imagetest::add_bitmap(b, EMR_STRETCHDIBITS, blt(i % 900, i % 800, 8, 8, 4, 2), &dot);
    }
    Watcher watch;
    emfrender::Scene scene;
    emfrender::SceneOptions o;
    o.sink = &watch;
    o.take_every = 64;
    emfrender::build_scene(emftest::module(), b.bytes(), scene, o);
    EXPECT_EQ(watch.taken, size_t(2 * kEach));
    EXPECT_GT(watch.takes, size_t(2 * kEach / 70));
    // A range, the two held back, and the ops of the record before the take.
    EXPECT_LE(watch.most_ops, 64u + 4u);
    EXPECT_LE(watch.most_shapes, 64u + 4u);
    EXPECT_LE(watch.most_placed, 64u + 4u);
    EXPECT_LE(watch.most_images, 64u + 4u);
    EXPECT_EQ(scene.images.begin(), scene.images.end()) << "each bitmap goes once drawn";
}

}  // namespace

namespace {

emfrender::Image flat(int32_t w, int32_t h, uint8_t grey, bool opaque = true) {
    emfrender::Image img;
    img.width = w, img.height = h, img.opaque = opaque;
    img.rgba.assign(4 * size_t(w) * size_t(h), grey);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = opaque ? 255 : 128;
    return img;
}

TEST(PngCache, ABitmapDrawnAgainGivesTheSameFileAndAnotherItsOwn) {
    emfrender::image::PngCache cache;
    // More bitmaps than the cache keeps, each asked for twice, some after others went.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 80; ++i) {
            SCOPED_TRACE(i);
            emfrender::Image a = flat(3 + i % 5, 2, uint8_t(i)), fresh = a;
            EXPECT_EQ(cache.png(a), emfrender::image::png_of(fresh));
        }
    // The same bytes under another size, or with alpha, are other pictures.
    emfrender::Image wide = flat(4, 2, 7), tall = flat(2, 4, 7), seen = flat(4, 2, 7, false);
    const std::string w = cache.png(wide);
    EXPECT_NE(cache.png(tall), w);
    EXPECT_NE(cache.png(seen), w);
    emfrender::Image changed = wide;
    changed.png.clear();
    changed.rgba[0] ^= 1;
    EXPECT_NE(cache.png(changed), w);
}

}  // namespace
