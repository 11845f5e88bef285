// Builder-made EMF+ files with every kind of record and object the reader knows, drawn through
// the whole renderer and both writers. With EMFPLUS_SEED_DIR set they are also written there,
// as the seeds of the renderer's fuzz target (fuzz/seeds/).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "fixture.h"
#include "support.h"

namespace {

using emftest::add_plus_comment;
using emftest::EmfBuilder;
using emftest::EmfPlusBuilder;
namespace ep = emftest;

using Seed = std::pair<std::string, std::vector<uint8_t>>;

// Each inner vector becomes one EMF comment record, in the order given, so the caller decides
// which EMF+ records share a comment and where one comment ends.
std::vector<uint8_t> in_emf(const std::vector<std::vector<uint8_t>>& comments) {
    EmfBuilder b;
    for (const auto& c : comments) add_plus_comment(b, c);
    return b.bytes();
}

// Every block starts a fresh builder and so must define an object in a slot before a record refers
// to it. The name in each pair later becomes the file name.
std::vector<Seed> seeds() {
    std::vector<Seed> out;
    {
        EmfPlusBuilder b;
        b.header(true, 254);
        b.record(ep::kPlusSetPageTransform, 6).f32(1);
        b.object(0, ep::kPlusBrush, EmfPlusBuilder::linear_brush(0, 0, 50, 50, 0xFFFF0000, 0xFF0000FF));
        b.object(1, ep::kPlusPen, EmfPlusBuilder::pen(1, 0xFF000000, 6));
        // Type 0 starts the figure, the three 3s are the control and end points of one Bézier
        // curve, and 0x81 is a line to (40, 40) that also closes the figure.
        b.object(2, ep::kPlusPath, EmfPlusBuilder::path({{1, 1}, {20, 5}, {30, 30}, {5, 40}, {40, 40}}, {0, 3, 3, 3, 0x81}));
        b.record(ep::kPlusFillPath, 2).u32(0);
        b.record(ep::kPlusDrawPath, 2).u32(1);
        // The compressed flag makes the points 16-bit integers, so a count of 3 needs exactly six
        // u16 values.
        b.record(ep::kPlusDrawLines, 1 | ep::kPlusCompressed).u32(3).u16(1).u16(1).u16(50).u16(9).u16(9).u16(60);
        // After the tension come the offset, the number of segments and the number of points: 3
        // points give 2 segments.
        b.record(ep::kPlusDrawCurve, 1).f32(0.5f).u32(0).u32(2).u32(3).point(5, 5).point(50, 20).point(20, 80);
        // With the colour flag the first value is an ARGB colour, here half-transparent green,
        // instead of a brush slot.
        b.record(ep::kPlusFillPie, ep::kPlusColourBrush).u32(0x8000FF00).f32(30).f32(240).rect(50, 50, 40, 30);
        b.record(ep::kPlusDrawArc, 1).f32(0).f32(-90).rect(10, 50, 40, 30);
        // Only the Béziers below are turned, because the shapes above are already drawn.
        b.record(ep::kPlusRotateWorldTransform, ep::kPlusAppend).f32(15);
        b.record(ep::kPlusDrawBeziers, 1).u32(4).point(0, 0).point(30, 0).point(30, 30).point(60, 30);
        b.end_of_file();
        out.push_back({"emfplus_shapes", in_emf({b.bytes()})});
    }
    {
        const float a[4] = {0, 0, 60, 60}, c[4] = {30, 30, 60, 60};
        EmfPlusBuilder b;
        b.header(false, 254);
        b.object(0, ep::kPlusRegion, EmfPlusBuilder::combined_region(5, a, c));
        // The combine mode sits above the low byte, which holds the object slot: this is XOR with
        // region 0, and the path clip below is exclude with path 1.
        b.record(ep::kPlusSetClipRegion, 3 << 8);
        b.object(1, ep::kPlusPath, EmfPlusBuilder::rect_path(10, 10, 500, 500));
        b.record(ep::kPlusSetClipPath, 4 << 8 | 1);
        b.record(ep::kPlusOffsetClip).f32(5).f32(5);
        b.record(ep::kPlusSave).u32(1);
        // The container maps a 100-unit square onto 500 units. Its index 2 must match the end
        // record, which comes before the restore of save 1 so that the two nest.
        b.record(ep::kPlusBeginContainer, 2 << 8).rect(0, 0, 500, 500).rect(0, 0, 100, 100).u32(2);
        b.object(2, ep::kPlusBrush, EmfPlusBuilder::hatch_brush(4, 0xFF000000, 0xFFFFFFFF));
        b.record(ep::kPlusFillRegion, 0).u32(2);
        b.record(ep::kPlusEndContainer).u32(2);
        b.record(ep::kPlusRestore).u32(1);
        b.record(ep::kPlusResetClip);
        b.object(3, ep::kPlusImage, EmfPlusBuilder::bitmap(3, 2, 0x80FF8000));
        b.record(ep::kPlusDrawImage, 3).u32(0xFFFFFFFF).i32(2).rect(0, 0, 3, 2).rect(600, 600, 300, 200);
        b.object(4, ep::kPlusFont, EmfPlusBuilder::font(40, 2, 3, u"Times New Roman"));
        b.object(5, ep::kPlusStringFormat, EmfPlusBuilder::string_format(0, 1, 1));
        // The count 11 must equal the number of UTF-16 units in the text.
        b.record(ep::kPlusDrawString, 4 | ep::kPlusColourBrush).u32(0xFF000080).u32(5).u32(11).rect(0, 600, 500, 300)
            .utf16(u"Hello world");
        b.record(ep::kPlusDrawDriverString, 4 | ep::kPlusColourBrush).u32(0xFF000000).u32(1).u32(0).u32(2)
            .u16('O').u16('K').point(100, 900).point(130, 900);
        out.push_back({"emfplus_clips_text_images", in_emf({b.bytes()})});
    }
    {
        // An object in two pieces over two comments, and a GDI fallback between them.
        std::vector<uint8_t> body = EmfPlusBuilder::bitmap(4, 4, 0xFF00FF00);
        // The body must hold at least 30 bytes for this cut.
        std::vector<uint8_t> first(body.begin(), body.begin() + 30), rest(body.begin() + 30, body.end());
        EmfPlusBuilder one, two;
        one.header(true, 254);
        // Both pieces carry the same flags, slot and size. The size is that of the whole body,
        // which tells a reader when the object is complete.
        one.record(ep::kPlusObject, uint16_t(0x8000 | ep::kPlusImage << 8)).u32(uint32_t(body.size())).bytes(first);
        two.record(ep::kPlusObject, uint16_t(0x8000 | ep::kPlusImage << 8)).u32(uint32_t(body.size())).bytes(rest);
        // Three corners place the image, and the fourth follows as (900, 900).
        two.record(ep::kPlusDrawImagePoints, 0).u32(0xFFFFFFFF).i32(2).rect(0, 0, 4, 4).u32(3).point(100, 100)
            .point(900, 100).point(100, 900);
        two.get_dc();
        out.push_back({"emfplus_pieces", in_emf({one.bytes(), two.bytes()})});
    }
    return out;
}

TEST(EmfPlusSeeds, EveryRecordKindDrawsThroughBothWriters) {
    const char* dir = std::getenv("EMFPLUS_SEED_DIR");
    for (const auto& [name, bytes] : seeds()) {
        emfrender::Scene scene;
        emfrender::build_scene(emftest::module(), bytes, scene);
        std::string png, error;
        EXPECT_TRUE(emfrender::write_png(scene, 64, 64, true, png, error)) << name << ": " << error;
        EXPECT_FALSE(emfrender::write_svg(scene).empty()) << name;
        // The stream creates no directories, so the target must already exist.
        if (dir) std::ofstream(std::string(dir) + "/" + name + ".emf", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

}  // namespace
