// EMF+ records in the comments of an EMF file, through the whole renderer: which of a dual
// file's two drawings shows, the GDI fallback option, a stream that cannot be followed, and an
// embedded metafile drawn through the renderer itself.

#include <gtest/gtest.h>

#include <string>

#include "emfilter/emfilter.h"
#include "fixture.h"
#include "support.h"

namespace {

using namespace plustest;
using emftest::add_plus_comment;
using emftest::EmfBuilder;
using emftest::EmfPlusBuilder;
namespace ep = emftest;

// The default header's frame is 1000 x 1000 device pixels at 254 dpi, drawn at 100 x 100.
constexpr uint32_t kDpi = 254;

Picture render(const std::vector<uint8_t>& emf, emfrender::SceneOptions options = {}) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), emf, scene, options);
    return draw(scene);
}

// A GDI rectangle in a colour (0x00BBGGRR), without an outline.
void gdi_rect(EmfBuilder& b, uint32_t handle, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t bottom) {
    b.record(EMR_SELECTOBJECT).u32(0x80000008);
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colour).u32(0);
    b.record(EMR_SELECTOBJECT).u32(handle);
    b.record(EMR_RECTANGLE).rect(l, t, r, bottom);
}

// Before the header: red at the top left; the fallback: blue at the top right; EMF+: green at
// the bottom left; after GetDC: black at the bottom right; a GDI record after the next EMF+
// record: blue over the middle.
std::vector<uint8_t> dual_file(bool broken = false) {
    EmfBuilder b;
    gdi_rect(b, 1, 0x0000FF, 0, 0, 400, 400);
    add_plus_comment(b, EmfPlusBuilder{}.header(true, kDpi).bytes());
    gdi_rect(b, 2, 0xFF0000, 600, 0, 1000, 400);
    EmfPlusBuilder plus;
    plus.fill_rect(0xFF00FF00, 0, 600, 400, 400);
    if (broken) plus.record(0x4100);
    plus.get_dc();
    add_plus_comment(b, plus.bytes());
    gdi_rect(b, 3, 0x000000, 600, 600, 1000, 1000);
    add_plus_comment(b, EmfPlusBuilder{}.record(ep::kPlusResetClip).bytes());
    gdi_rect(b, 4, 0xFF0000, 450, 450, 550, 550);
    add_plus_comment(b, EmfPlusBuilder{}.end_of_file().bytes());
    return b.bytes();
}

TEST(EmfPlusPipeline, DualFilesShowEmfPlusAndTheGdiDrawingOnlyBeforeItAndAfterGetDC) {
    Picture p = render(dual_file());
    EXPECT_EQ(p.rgb(20, 20), 0xFF0000u) << "GDI before the first EMF+ record";
    EXPECT_EQ(p.rgb(80, 20), 0xFFFFFFu) << "the fallback is skipped";
    EXPECT_EQ(p.rgb(20, 80), 0x00FF00u) << "EMF+";
    EXPECT_EQ(p.rgb(80, 80), 0x000000u) << "GDI after GetDC";
    EXPECT_EQ(p.rgb(50, 50), 0xFFFFFFu) << "GDI after the next EMF+ record";
}

TEST(EmfPlusPipeline, AFallbackBeforeAnyDrawingIsLeftOutWhateverItsRasterOperation) {
    // The file's first drawing is a GDI fallback in the xor raster operation.
    EmfBuilder b;
    add_plus_comment(b, EmfPlusBuilder{}.header(true, kDpi).bytes());
    b.record(EMR_SETROP2).u32(7);
    gdi_rect(b, 1, 0xFF0000, 0, 0, 1000, 1000);
    b.record(EMR_SETROP2).u32(13);
    add_plus_comment(b, EmfPlusBuilder{}.fill_rect(0xFF00FF00, 0, 0, 500, 500).bytes());
    Picture p = render(b.bytes());
    EXPECT_EQ(p.rgb(25, 25), 0x00FF00u);
    EXPECT_EQ(p.rgb(75, 75), 0xFFFFFFu);
}

TEST(EmfPlusPipeline, TheGdiFallbackOptionDrawsTheGdiRecordsAlone) {
    emfrender::SceneOptions options;
    options.gdi_fallback = true;
    Picture p = render(dual_file(), options);
    EXPECT_EQ(p.rgb(20, 20), 0xFF0000u);
    EXPECT_EQ(p.rgb(80, 20), 0x0000FFu);
    EXPECT_EQ(p.rgb(20, 80), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(80, 80), 0x000000u);
    EXPECT_EQ(p.rgb(50, 50), 0x0000FFu);
}

TEST(EmfPlusPipeline, AStreamThatCannotBeFollowedHandsTheRestToGdi) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), dual_file(true), scene);
    Picture p = draw(scene);
    EXPECT_EQ(p.rgb(80, 20), 0xFFFFFFu) << "the fallback before the break stays skipped";
    EXPECT_EQ(p.rgb(20, 80), 0x00FF00u) << "EMF+ before the break";
    EXPECT_EQ(p.rgb(50, 50), 0x0000FFu) << "GDI after it";
    bool warned = false;
    for (const auto& w : scene.warnings) warned |= w.text.find("cannot be followed") != std::string::npos;
    EXPECT_TRUE(warned);
}

// An EMF+ header and a comment that draws an image object, 1000 x 1000 units of it, into the
// bottom right quarter.
void draw_into_bottom_right(EmfBuilder& b, const std::vector<uint8_t>& image) {
    EmfPlusBuilder plus;
    plus.header(true, kDpi);
    plus.object(0, ep::kPlusImage, image);
    plus.record(ep::kPlusDrawImage, 0).u32(0xFFFFFFFF).i32(2).rect(0, 0, 1000, 1000).rect(500, 500, 500, 500);
    add_plus_comment(b, plus.bytes());
}

TEST(EmfPlusPipeline, EmbeddedMetafilesAreDrawnThroughTheRendererIntoTheirDestination) {
    // The inner picture: red over its left half.
    EmfBuilder inner;
    gdi_rect(inner, 1, 0x0000FF, 0, 0, 500, 1000);
    EmfBuilder b;
    draw_into_bottom_right(b, EmfPlusBuilder::metafile(3, inner.bytes()));
    Picture p = render(b.bytes());
    EXPECT_EQ(p.rgb(60, 75), 0xFF0000u);
    EXPECT_EQ(p.rgb(90, 75), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(20, 75), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(60, 25), 0xFFFFFFu);
}

TEST(EmfPlusPipeline, AnEmbeddedWmfIsDrawnFromTheGdiRecordsThatFollowIt) {
    // A WMF picture (not drawn by the reader) into the bottom right quarter, its GDI fallback
    // blue there; a GDI record after the next EMF+ record: blue at the top left.
    // A WMF header's first words; the reader does not look further.
    EmfBuilder b;
    draw_into_bottom_right(b, EmfPlusBuilder::metafile(1, {1, 0, 9, 0}));
    gdi_rect(b, 1, 0xFF0000, 500, 500, 1000, 1000);
    add_plus_comment(b, EmfPlusBuilder{}.record(ep::kPlusResetClip).bytes());
    gdi_rect(b, 2, 0xFF0000, 0, 0, 400, 400);
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    Picture p = draw(scene);
    EXPECT_EQ(p.rgb(75, 75), 0x0000FFu) << "the WMF's GDI drawing";
    EXPECT_EQ(p.rgb(20, 20), 0xFFFFFFu) << "GDI after the next EMF+ record";
    bool warned = false;
    for (const auto& w : scene.warnings) warned |= w.text.find("WMF") != std::string::npos;
    EXPECT_TRUE(warned);
}

}  // namespace
