// The EMF+ reader fed its records straight: shapes, brushes, pens, transforms, clips with every
// combine mode, objects in pieces, containers, images and strings, checked by their pixels;
// broken records stop the stream with a warning and hand the drawing back to GDI.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "fixture.h"
#include "font_release.h"
#include "render/text/text.h"

namespace {

using namespace plustest;
using emftest::EmfPlusBuilder;
namespace ep = emftest;

// Feeds hand-built EMF+ records to the reader and judges it by single pixels, or by the shapes,
// operations and warnings in the scene. Most tests fill a builder with a header and records, let
// scene_of() or picture_of() read them as one comment, and look at a white 100 x 100 page drawn
// without antialiasing. Objects go into numbered slots before the records that use them. Records
// hold colours as 0xAARRGGBB while rgb() gives 0xRRGGBB, so kRed is compared with 0xFF0000. Tests
// that ask draw_gdi() make their own Reader, since scene_of() returns only the scene.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Looks for a part of the text, so a test depends on the few words it names and not on the whole
// message.
bool has_warning(const emfrender::Scene& s, const std::string& part) {
    for (const auto& w : s.warnings)
        if (w.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(EmfPlusReader, FillsRectanglesPathsAndEllipsesWhereTheWorldTransformPutsThem) {
    EmfPlusBuilder b;
    b.header();
    b.fill_rect(kRed, 10, 10, 20, 20);
    // Moved 50 right by the world transform.
    b.record(ep::kPlusSetWorldTransform).matrix(1, 0, 0, 1, 50, 0);
    // Built around the same numbers as the first rectangle, so only the transform can tell the two
    // apart: it lands at x 60 to 80 instead of 10 to 30.
    b.object(0, ep::kPlusPath, EmfPlusBuilder::rect_path(10, 10, 20, 20));
    b.object(1, ep::kPlusBrush, EmfPlusBuilder::solid_brush(kBlue));
    // The flags name the path's slot, 0. Without the colour flag the word that follows is a brush
    // slot, 1. With the flag, as in the ellipse below, that word is the colour itself.
    b.record(ep::kPlusFillPath, 0).u32(1);
    b.record(ep::kPlusResetWorldTransform);
    b.record(ep::kPlusFillEllipse, ep::kPlusColourBrush).u32(kGreen).rect(10, 60, 30, 30);
    Picture p = picture_of(b);
    EXPECT_EQ(p.rgb(20, 20), 0xFF0000u);
    EXPECT_EQ(p.rgb(70, 20), 0x0000FFu);
    // Lies in the gap between the first rectangle, which ends at 30, and the moved one, which
    // begins at 60.
    EXPECT_EQ(p.rgb(40, 20), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(25, 75), 0x00FF00u);
    EXPECT_EQ(p.rgb(11, 61), 0xFFFFFFu);  // outside the ellipse, inside its box
}

TEST(EmfPlusReader, HalfPixelOffsetModesMoveTheDrawingHalfADevicePixelUpAndLeft) {
    struct Case {
        const char* name;
        std::function<void(EmfPlusBuilder&)> records;
        double corner;  // where the rectangle from 10 begins
    };
    // Makes a function that writes one mode record, with the mode in the record's flags. The inner
    // capture is by value because m is gone by the time the function runs.
    auto mode = [](uint16_t m) { return [m](EmfPlusBuilder& b) { b.record(ep::kPlusSetPixelOffsetMode, m); }; };
    const Case cases[] = {
        {"default", [](EmfPlusBuilder&) {}, 10},
        {"high_speed", mode(1), 10},
        {"high_quality", mode(2), 9.5},
        {"none", mode(3), 10},
        {"half", mode(4), 9.5},
        {"half_then_none", [](EmfPlusBuilder& b) { b.record(ep::kPlusSetPixelOffsetMode, 4); b.record(ep::kPlusSetPixelOffsetMode, 0); }, 10},
        {"restored_with_its_state",
         [](EmfPlusBuilder& b) {
             // Mode 4 is in force when the state is saved and mode 3 replaces it afterwards.
             // Restoring must bring mode 4 back, so the corner is at 10 - 0.5 = 9.5. If the mode
             // were not part of the saved state, it would be 10.
             b.record(ep::kPlusSetPixelOffsetMode, 4);
             b.record(ep::kPlusSave).u32(1);
             b.record(ep::kPlusSetPixelOffsetMode, 3);
             b.record(ep::kPlusRestore).u32(1);
         },
         9.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfPlusBuilder b;
        b.header();
        c.records(b);
        b.fill_rect(kRed, 10, 10, 20, 20);
        emfrender::Scene s = scene_of(b.bytes());
        // Stops the case here when there is no shape, since the lines below index the first one.
        ASSERT_EQ(s.shapes.size(), 1u);
        // Read from the scene and not from pixels: its points are already in device pixels, so a
        // shift of half a pixel can be compared exactly.
        EXPECT_DOUBLE_EQ(s.shapes[0].path.points[0].x, c.corner);
        EXPECT_DOUBLE_EQ(s.shapes[0].path.points[0].y, c.corner);
    }
}

TEST(EmfPlusReader, ShapeRecordsFillAndOutlineTheirFigures) {
    struct Case {
        const char* name;
        std::function<void(EmfPlusBuilder&)> records;
        int in_x, in_y, out_x, out_y;  // a point painted, a point left white
    };
    // kPen is the slot in which each pen below is stored. kRel is the flag for points given as
    // steps from the point before.
    const uint16_t kPen = 0, kRel = 0x0800;
    const Case cases[] = {
        // A quarter pie clockwise from the x axis: the bottom right quarter of the circle.
        {"fill_pie", [](EmfPlusBuilder& b) { b.record(ep::kPlusFillPie, ep::kPlusColourBrush).u32(kRed).f32(0).f32(90).rect(10, 10, 80, 80); },
         65, 65, 35, 35},
        {"fill_polygon_compressed",
         [](EmfPlusBuilder& b) {
             // Compressed points are pairs of 16-bit integers. The triangle's long side runs along
             // x + y = 100, so (20, 20) is inside and (80, 80) is outside.
             b.record(ep::kPlusFillPolygon, ep::kPlusColourBrush | ep::kPlusCompressed).u32(kRed).u32(3)
                 .u16(10).u16(10).u16(90).u16(10).u16(10).u16(90);
         },
         20, 20, 80, 80},
        // Relative points: (10,10), then +80 x, then +80 y.
        {"fill_polygon_relative",
         [=](EmfPlusBuilder& b) {
             // A small step takes one byte. A larger one takes two, with the top bit of the first
             // set: 0x80 and 80 together mean +80. The corners are (10, 10), (90, 10) and (90,
             // 90), so (80, 20) is painted and (20, 80) is not.
             b.record(ep::kPlusFillPolygon, ep::kPlusColourBrush | kRel).u32(kRed).u32(3)
                 .u8(10).u8(10).u8(0x80).u8(80).u8(0).u8(0).u8(0x80).u8(80);
         },
         80, 20, 20, 80},
        {"fill_closed_curve",
         [](EmfPlusBuilder& b) {
             b.record(0x4016, ep::kPlusColourBrush).u32(kRed).f32(0.5f).u32(4).point(50, 10).point(90, 50).point(50, 90).point(10, 50);
         },
         50, 50, 12, 12},
        {"draw_lines_closed",
         [=](EmfPlusBuilder& b) {
             b.object(0, ep::kPlusPen, EmfPlusBuilder::pen(6, kRed));
             // The flag 0x2000 closes the figure. The point tested, (10, 50), lies on the closing
             // side from (10, 90) back to (10, 10), so it is red only if that side is drawn. (30,
             // 30) is inside the triangle and shows that the outline is not filled.
             b.record(ep::kPlusDrawLines, kPen | 0x2000).u32(3).point(10, 10).point(90, 10).point(10, 90);
         },
         10, 50, 30, 30},
        {"draw_beziers",
         [=](EmfPlusBuilder& b) {
             b.object(0, ep::kPlusPen, EmfPlusBuilder::pen(6, kRed));
             // Halfway along, the curve is at y = (50 + 3 * 10 + 3 * 10 + 50) / 8 = 20, which is
             // the point tested. (50, 50) lies between the two ends and stays white because the
             // curve is left open.
             b.record(ep::kPlusDrawBeziers, kPen).u32(4).point(10, 50).point(10, 10).point(90, 10).point(90, 50);
         },
         50, 20, 50, 50},
        // An arc from the bottom (90 degrees) sweeping a half turn clockwise: the left half.
        {"draw_arc",
         [=](EmfPlusBuilder& b) {
             b.object(0, ep::kPlusPen, EmfPlusBuilder::pen(6, kRed));
             // The circle has its centre at (50, 50) and a radius of 40. Angle 180 is its leftmost
             // point, (10, 50), within the sweep from 90 to 270. Angle 0 is (90, 50), outside it.
             b.record(ep::kPlusDrawArc, kPen).f32(90).f32(180).rect(10, 10, 80, 80);
         },
         10, 50, 90, 50},
        {"draw_curve",
         [=](EmfPlusBuilder& b) {
             b.object(0, ep::kPlusPen, EmfPlusBuilder::pen(6, kRed));
             // After the tension come the first point to use, the number of segments and the
             // number of points. Two segments need all three points, and the curve passes through
             // the middle one, (50, 20).
             b.record(ep::kPlusDrawCurve, kPen).f32(0.5f).u32(0).u32(2).u32(3).point(10, 50).point(50, 20).point(90, 50);
         },
         50, 20, 50, 60},
    };
    for (const Case& c : cases) {
        EmfPlusBuilder b;
        b.header();
        c.records(b);
        Picture p = picture_of(b);
        EXPECT_EQ(p.rgb(c.in_x, c.in_y), 0xFF0000u) << c.name;
        EXPECT_EQ(p.rgb(c.out_x, c.out_y), 0xFFFFFFu) << c.name;
    }
}

TEST(EmfPlusReader, TransformsAppendAndPrependAndPageUnitsScale) {
    struct Case {
        const char* name;
        std::function<void(EmfPlusBuilder&)> transform;
        // The centre starts at (5, 5), and each case below sends that point through its transform.
        int x, y;  // where a 10 x 10 square at the origin lands, by its centre
    };
    const Case cases[] = {
        {"translate", [](EmfPlusBuilder& b) { b.record(ep::kPlusTranslateWorldTransform).f32(40).f32(20); }, 45, 25},
        // Prepended: the scale applies first, then the translation.
        {"scale_then_translate_prepend",
         [](EmfPlusBuilder& b) {
             // The scale reaches the points first: 5 * 2 + 40 = 50 and 5 * 2 + 20 = 30. Appended
             // instead, it would double the move as well and give (90, 50).
             b.record(ep::kPlusTranslateWorldTransform).f32(40).f32(20);
             b.record(ep::kPlusScaleWorldTransform).f32(2).f32(2);
         },
         50, 30},
        // Appended: the translation, then the scale of it all.
        {"translate_then_scale_append",
         [](EmfPlusBuilder& b) {
             // Here the move is doubled too: (5 + 20) * 2 = 50 and (5 + 10) * 2 = 30. Prepended,
             // the square would end at x = 40 and miss the point tested.
             b.record(ep::kPlusTranslateWorldTransform).f32(20).f32(10);
             b.record(ep::kPlusScaleWorldTransform, ep::kPlusAppend).f32(2).f32(2);
         },
         50, 30},
        // A quarter turn clockwise on the page about the origin, then moved into view.
        {"rotate",
         [](EmfPlusBuilder& b) {
             // The turn comes second but applies first, taking (5, 5) to (-5, 5). The move then
             // brings it to (45, 55). Without the move, the square would lie left of the page.
             b.record(ep::kPlusTranslateWorldTransform).f32(50).f32(50);
             b.record(ep::kPlusRotateWorldTransform).f32(90);
         },
         45, 55},
        // Millimetres at 96 dpi: 10 mm is 37.8 pixels.
        {"page_millimetres", [](EmfPlusBuilder& b) { b.record(ep::kPlusSetPageTransform, 6).f32(1); }, 19, 19},
        // Points scaled by 2: a point is 4/3 pixel, so 10 points are 26.7 pixels.
        {"page_points_scaled", [](EmfPlusBuilder& b) { b.record(ep::kPlusSetPageTransform, 3).f32(2); }, 13, 13},
        {"multiply_append",
         [](EmfPlusBuilder& b) {
             // 5 * 3 + 30 = 45 and 5 * 3 + 40 = 55. Prepended, the move would be tripled and carry
             // the square off the page.
             b.record(ep::kPlusScaleWorldTransform).f32(3).f32(3);
             b.record(ep::kPlusMultiplyWorldTransform, ep::kPlusAppend).matrix(1, 0, 0, 1, 30, 40);
         },
         45, 55},
    };
    for (const Case& c : cases) {
        EmfPlusBuilder b;
        b.header();
        c.transform(b);
        b.fill_rect(kRed, 0, 0, 10, 10);
        Picture p = picture_of(b);
        EXPECT_EQ(p.rgb(c.x, c.y), 0xFF0000u) << c.name;
        // Guards against a scale so large that the square covers the whole page, which would pass
        // the check above.
        EXPECT_EQ(p.rgb(95, 95), 0xFFFFFFu) << c.name;
    }
}

TEST(EmfPlusReader, RefusesTransformsWithZeroInfiniteOrUndefinedEntries) {
    // The first matrix has finite entries but sends every point to the origin, so it has no
    // inverse. The second has an infinite scale, and the third a move that is not a number.
    const float bad[][6] = {{0, 0, 0, 0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0}, {1, 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& m : bad) {
        EmfPlusBuilder b;
        b.header();
        // A valid move made first, so that keeping the old transform can be told from falling back
        // to none: the square is at x 50 to 60 only if the move is still in force.
        b.record(ep::kPlusTranslateWorldTransform).f32(50).f32(0);
        b.record(ep::kPlusSetWorldTransform).matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        b.fill_rect(kRed, 0, 0, 10, 10);
        emfrender::Scene s = scene_of(b.bytes());
        Picture p = draw(s);
        EXPECT_EQ(p.rgb(55, 5), 0xFF0000u) << "the transform before stays";
        EXPECT_TRUE(has_warning(s, "world transform"));
    }
}

TEST(EmfPlusReader, PensStrokeInWorldAndPixelUnits) {
    EmfPlusBuilder b;
    b.header();
    b.record(ep::kPlusScaleWorldTransform).f32(2).f32(2);
    b.object(0, ep::kPlusPen, EmfPlusBuilder::pen(4, kBlue, 0));  // 4 world units: 8 pixels
    b.object(1, ep::kPlusPen, EmfPlusBuilder::pen(4, kRed, 2));   // 4 pixels whatever the scale
    // In the list of point types, 0 starts a figure and 1 draws a line to the point.
    b.object(2, ep::kPlusPath, EmfPlusBuilder::path({{5, 10}, {45, 10}}, {0, 1}));
    b.object(3, ep::kPlusPath, EmfPlusBuilder::path({{5, 30}, {45, 30}}, {0, 1}));
    b.record(ep::kPlusDrawPath, 2).u32(0);
    b.record(ep::kPlusDrawPath, 3).u32(1);
    Picture p = picture_of(b);
    // The line is at world y 10, device y 20. Four world units come to 8 pixels, so it covers y 16
    // to 24: 23 is blue and 26 is white.
    EXPECT_EQ(p.rgb(50, 20), 0x0000FFu);
    EXPECT_EQ(p.rgb(50, 23), 0x0000FFu);
    EXPECT_EQ(p.rgb(50, 26), 0xFFFFFFu);
    // The second line is at device y 60 and 4 pixels wide, from 58 to 62. Had its width been
    // scaled as well, it would reach 64 and paint the point at 63.
    EXPECT_EQ(p.rgb(50, 60), 0xFF0000u);
    EXPECT_EQ(p.rgb(50, 63), 0xFFFFFFu);
}

// Clip rectangle A (0..60 wide) combined with B (40..100 wide), both the full height; a red
// fill of everything shows the result at x = 20 (A only), 50 (both), 80 (B only).
TEST(EmfPlusReader, ClipsCombineByEveryMode) {
    struct Case {
        uint16_t mode;
        bool a_only, both, b_only;
    };
    // The modes in order are replace, intersect, union, xor, exclude and complement. The last two
    // mirror each other: 4 keeps A without B, 5 keeps B without A.
    const Case cases[] = {{0, false, true, true},  {1, false, true, false}, {2, true, true, true},
                          {3, true, false, true},  {4, true, false, false}, {5, false, false, true}};
    for (const Case& c : cases) {
        // A rectangle given directly and the same one stored as a region object must combine
        // alike.
        for (bool region : {false, true}) {
            EmfPlusBuilder b;
            b.header();
            // Mode 0 replaces whatever clip is in force, so A alone is the starting point of each
            // case.
            b.record(ep::kPlusSetClipRect, 0).rect(0, 0, 60, 100);
            if (region) {
                b.object(0, ep::kPlusRegion, EmfPlusBuilder::rect_region(40, 0, 60, 100));
                // The mode sits above the low byte of the flags, and the low byte names the
                // region's slot, 0.
                b.record(ep::kPlusSetClipRegion, uint16_t(c.mode << 8));
            } else {
                b.record(ep::kPlusSetClipRect, uint16_t(c.mode << 8)).rect(40, 0, 60, 100);
            }
            b.fill_rect(kRed, 0, 0, 100, 100);
            Picture p = picture_of(b);
            auto red = [&](int x) { return p.rgb(x, 50) == 0xFF0000u; };
            EXPECT_EQ(red(20), c.a_only) << "mode " << c.mode << (region ? " region" : " rect");
            EXPECT_EQ(red(50), c.both) << "mode " << c.mode << (region ? " region" : " rect");
            EXPECT_EQ(red(80), c.b_only) << "mode " << c.mode << (region ? " region" : " rect");
        }
    }
}

TEST(EmfPlusReader, FiguresFarOutsideTheNumbersStillClipAndDraw) {
    EmfPlusBuilder b;
    b.header();
    // The coordinates come close to the largest float, about 3.4e38, so that sums and products of
    // them overflow in single precision. Type 3 marks the points of a Bezier curve, and 0x81 is a
    // line that also closes its figure.
    b.object(0, ep::kPlusPath, EmfPlusBuilder::path({{0, 0}, {3e38f, 0}, {3e38f, 3e38f}, {0, 3e38f}, {0, 0}, {50, 50}, {60, 60}}, {0, 3, 3, 3, 1, 1, 0x81}));
    b.record(ep::kPlusSetClipPath, 1 << 8);
    b.record(ep::kPlusFillPath, 0 | ep::kPlusColourBrush).u32(kRed);
    // Without this reset, the clip made from the huge path would still cut the drawing below, and
    // the last square could be lost for that reason alone.
    b.record(ep::kPlusResetClip);
    b.object(1, ep::kPlusPen, EmfPlusBuilder::pen(10, kRed));
    b.record(ep::kPlusDrawPath, 0).u32(1);
    b.record(ep::kPlusFillPath, 0 | ep::kPlusColourBrush).u32(0x40FF0000);
    // What the huge figures paint is left open. The test asks that the records after them are
    // still read and drawn.
    b.fill_rect(kBlue, 80, 80, 10, 10);
    EXPECT_EQ(picture_of(b).rgb(85, 85), 0x0000FFu);
}

TEST(EmfPlusReader, RegionsCombineTheirNodesAndClipsResetAndMove) {
    const float a[4] = {0, 0, 60, 100}, bb[4] = {40, 0, 60, 100};
    EmfPlusBuilder b;
    b.header();
    // Xor leaves out the overlap from x 40 to 60, so 20 and 80 are painted and 50 is not.
    b.object(0, ep::kPlusRegion, EmfPlusBuilder::combined_region(3, a, bb));  // xor
    b.record(ep::kPlusFillRegion, 0 | ep::kPlusColourBrush).u32(kBlue);
    Picture p = picture_of(b);
    EXPECT_EQ(p.rgb(20, 50), 0x0000FFu);
    EXPECT_EQ(p.rgb(50, 50), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(80, 50), 0x0000FFu);

    EmfPlusBuilder m;
    m.header();
    m.record(ep::kPlusSetClipRect, 0).rect(0, 0, 20, 20);
    // Moves the clip from 0..20 to 50..70 both ways. The fill covers the whole page, so (60, 60)
    // is red and the clip's old place at (10, 10) stays white.
    m.record(ep::kPlusOffsetClip).f32(50).f32(50);
    m.fill_rect(kRed, 0, 0, 100, 100);
    m.record(ep::kPlusResetClip);
    // Lies outside the moved clip, so it shows only if the reset took effect.
    m.fill_rect(kBlue, 0, 90, 10, 10);
    Picture q = picture_of(m);
    EXPECT_EQ(q.rgb(10, 10), 0xFFFFFFu);
    EXPECT_EQ(q.rgb(60, 60), 0xFF0000u);
    EXPECT_EQ(q.rgb(5, 95), 0x0000FFu);
}

TEST(EmfPlusReader, ObjectsInPiecesAreJoinedAndBoundedByTheirTotal) {
    std::vector<uint8_t> body = EmfPlusBuilder::rect_path(20, 20, 60, 60);
    uint32_t total = uint32_t(body.size());
    // The cut falls inside the object's data, so neither part is a complete path by itself.
    std::vector<uint8_t> first(body.begin(), body.begin() + 20), rest(body.begin() + 20, body.end());
    // Every piece announces the same total, which may differ from the true one. With unfinished
    // set, a complete object for the same slot arrives before the missing bytes do.
    auto records = [&](uint32_t announced, bool unfinished = false) {
        EmfPlusBuilder b;
        b.header();
        // The top flag bit marks a piece of an object, the bits below it give the object type, and
        // the low byte gives the slot.
        b.record(ep::kPlusObject, uint16_t(0x8000 | ep::kPlusPath << 8 | 5)).u32(announced).bytes(first);
        // Every piece carries the flag and the total, the last one too.
        b.record(ep::kPlusObject, uint16_t(0x8000 | ep::kPlusPath << 8 | 5)).u32(announced).bytes(rest);
        // This path is only one unit wide, so the fill from slot 5 cannot reach (50, 50). Red
        // there would mean that the incomplete pieces had been used after all.
        if (unfinished) b.object(5, ep::kPlusPath, EmfPlusBuilder::rect_path(0, 0, 1, 1));
        b.record(ep::kPlusFillPath, 5 | ep::kPlusColourBrush).u32(kRed);
        return b.bytes();
    };
    emfrender::Scene whole = scene_of(records(total));
    EXPECT_EQ(draw(whole).rgb(50, 50), 0xFF0000u);
    EXPECT_TRUE(whole.warnings.empty());

    // Fewer bytes than the total, then another object: the pieces are dropped.
    emfrender::Scene short_of = scene_of(records(total + 8, true));
    EXPECT_EQ(draw(short_of).rgb(50, 50), 0xFFFFFFu);
    EXPECT_TRUE(has_warning(short_of, "not completed"));

    // A total smaller than the pieces: the stream cannot be followed.
    emfrender::Scene over = scene_of(records(10));
    // The first piece alone has 20 bytes against a total of 10. Reading stops there, so the fill
    // record is not reached.
    EXPECT_EQ(draw(over).rgb(50, 50), 0xFFFFFFu);
    EXPECT_TRUE(has_warning(over, "larger than its total size"));
}

TEST(EmfPlusReader, ContainersAndSavedStatesRestoreTransformAndClip) {
    EmfPlusBuilder b;
    b.header();
    b.record(ep::kPlusTranslateWorldTransform).f32(50).f32(0);
    b.record(ep::kPlusSave).u32(1);
    // This move and the small clip after it are what the restore has to undo. If either stayed,
    // the red square would be lower down or cut to 5 x 5.
    b.record(ep::kPlusTranslateWorldTransform).f32(0).f32(50);
    b.record(ep::kPlusSetClipRect, 0).rect(0, 0, 5, 5);
    b.record(ep::kPlusRestore).u32(1);
    b.fill_rect(kRed, 0, 0, 20, 20);  // at x 50..70, y 0..20, unclipped
    // A container maps its source rectangle (pixels) onto its destination and starts afresh.
    b.record(ep::kPlusBeginContainer, 2 << 8).rect(0, 50, 40, 40).rect(0, 0, 20, 20).u32(7);
    // The destination starts at y 50 and takes its x offset of 50 from the transform outside the
    // container, so the 20 units fill 50 to 90 both ways.
    b.fill_rect(kBlue, 0, 0, 20, 20);  // whole destination: x -> 50 + 2x, y -> 50 + 2y
    // The number is the one the container was opened with, which is how the two records are
    // paired.
    b.record(ep::kPlusEndContainer).u32(7);
    b.fill_rect(kGreen, 40, 0, 5, 5);  // the outer transform again: at x 90
    Picture p = picture_of(b);
    EXPECT_EQ(p.rgb(60, 10), 0xFF0000u);
    EXPECT_EQ(p.rgb(85, 85), 0x0000FFu);
    EXPECT_EQ(p.rgb(45, 85), 0xFFFFFFu);
    EXPECT_EQ(p.rgb(92, 2), 0x00FF00u);
}

TEST(EmfPlusReader, HatchesGradientsAndBitmapsPaint) {
    EmfPlusBuilder b;
    b.header();
    b.object(0, ep::kPlusBrush, EmfPlusBuilder::hatch_brush(1, 0xFF000000, 0xFFFFFF00));  // vertical, yellow behind
    // The low byte of the flags is not used for a slot here. Without the colour flag, the first
    // word is the brush slot and the second the number of rectangles.
    b.record(ep::kPlusFillRects, 0).u32(0).u32(1).rect(0, 0, 50, 50);
    // The gradient's rectangle is as wide as the area painted below, so the colours run across it
    // exactly once.
    b.object(1, ep::kPlusBrush, EmfPlusBuilder::linear_brush(50, 0, 50, 50, kRed, kBlue));
    b.record(ep::kPlusFillRects, 0).u32(1).u32(1).rect(50, 0, 50, 50);
    b.object(2, ep::kPlusImage, EmfPlusBuilder::bitmap(2, 2, kGreen));
    // The three points are where the image's top left, top right and bottom left corners go. The
    // fourth follows from them, which puts the 2 x 2 bitmap over x 0 to 50 and y 50 to 100.
    b.record(ep::kPlusDrawImagePoints, 2).u32(0xFFFFFFFF).i32(2).rect(0, 0, 2, 2).u32(3)
        .point(0, 50).point(50, 50).point(0, 100);
    Picture p = picture_of(b);
    // Counts colours along one row across the vertical lines instead of naming pixels, so the test
    // does not depend on where the pattern begins.
    int black = 0, yellow = 0;
    for (int x = 0; x < 50; ++x) {
        black += p.rgb(x, 25) == 0;
        yellow += p.rgb(x, 25) == 0xFFFF00u;
    }
    EXPECT_GT(black, 3);
    EXPECT_GT(yellow, 25);
    EXPECT_EQ(p.rgb(25, 75), 0x00FF00u);
    // The gradient runs from red at its left to blue at its right.
    const uint8_t* left = p.at(52, 25);
    const uint8_t* right = p.at(97, 25);
    // The left sample is about 5 percent of the way across, where red is near 242 and blue near
    // 13. The right one mirrors it, and the bounds leave room for rounding.
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 40);
    EXPECT_GT(right[2], 200);
    EXPECT_LT(right[0], 40);
}

TEST(EmfPlusReader, GradientsFarFromTheAreaTheyPaintStayBounded) {
    // A gradient rectangle a hair wide, far away: the area spans countless repeats of it.
    EmfPlusBuilder b;
    b.header();
    // From the brush to the page there are about 1e30 / 1e-6 = 1e36 repeats. Code that went
    // through them one at a time would not finish.
    b.object(0, ep::kPlusBrush, EmfPlusBuilder::linear_brush(-1e30f, 0, 1e-6f, 10, kRed, kBlue));
    b.record(ep::kPlusFillRects, 0).u32(0).u32(1).rect(0, 0, 100, 100);
    // Only this later square is checked: it shows that reading and drawing got past the gradient.
    b.fill_rect(kGreen, 80, 80, 10, 10);
    EXPECT_EQ(picture_of(b).rgb(85, 85), 0x00FF00u);

    // A narrow brush repeated a hundred times and more across the area paints all of it.
    EmfPlusBuilder r;
    r.header();
    // Both ends have the same colour, so seams between repeats cannot show. The painted area
    // starts 50 / 0.5 = 100 repeats from the brush and ends 200 from it.
    r.object(0, ep::kPlusBrush, EmfPlusBuilder::linear_brush(0, 0, 0.5f, 10, kRed, kRed));
    r.record(ep::kPlusFillRects, 0).u32(0).u32(1).rect(50, 0, 50, 100);
    Picture p = picture_of(r);
    EXPECT_EQ(p.rgb(60, 50), 0xFF0000u);
    EXPECT_EQ(p.rgb(95, 50), 0xFF0000u);
}

TEST(EmfPlusReader, PathGradientsRunFromTheirCentreToTheirBoundary) {
    // A square boundary round (50, 50): white at the centre, blue at the edges; a red
    // rectangle filled with it is shaded only within the boundary.
    EmfPlusBuilder b;
    b.header();
    // One boundary colour is given for four boundary points, so blue has to serve for all of them.
    b.record(ep::kPlusObject, ep::kPlusBrush << 8)
        .u32(0xDBC01002).u32(3).u32(0).u32(0).u32(0xFFFFFFFF).point(50, 50).u32(1).u32(kBlue)
        .u32(4).point(10, 10).point(90, 10).point(90, 90).point(10, 90);
    b.record(ep::kPlusFillRects, 0).u32(0).u32(1).rect(0, 0, 100, 100);
    Picture p = picture_of(b);
    // Blue is full at both the centre and the boundary, so red is the channel that tells them
    // apart. It is 255 in the middle, near 16 at x = 12 and about half at x = 30.
    const uint8_t* centre = p.at(50, 50);
    const uint8_t* edge = p.at(12, 50);
    const uint8_t* halfway = p.at(30, 50);
    EXPECT_GT(centre[0], 240);
    EXPECT_LT(edge[0], 40);
    EXPECT_GT(edge[2], 200);
    EXPECT_GT(halfway[0], 80);
    EXPECT_LT(halfway[0], 180);
    EXPECT_EQ(p.rgb(5, 5), 0xFFFFFFu);
}

TEST(EmfPlusReader, StringsAlignInTheirLayoutBox) {
    // "II" in a 40 x 40 box at (30, 30): near, centre and far, along and across.
    struct Case {
        uint32_t align, line_align;
        // Each range is half of the box in its direction: the first half, the middle half or the
        // last half.
        int x0, x1, y0, y1;  // where ink must be, within the box
    };
    const Case cases[] = {{0, 0, 30, 50, 30, 50}, {1, 1, 40, 60, 40, 60}, {2, 2, 50, 70, 50, 70}};
    for (const Case& c : cases) {
        EmfPlusBuilder b;
        b.header();
        b.object(0, ep::kPlusFont, EmfPlusBuilder::font(12, 2, 1, u"Arial"));
        b.object(1, ep::kPlusStringFormat, EmfPlusBuilder::string_format(0, c.align, c.line_align));
        // The words after the colour are the format's slot and the number of characters, which has
        // to match the text. The layout box and the text follow.
        b.record(ep::kPlusDrawString, 0 | ep::kPlusColourBrush).u32(0xFF000000).u32(1).u32(2).rect(30, 30, 40, 40).utf16(u"II");
        Picture p = picture_of(b);
        int inside = 0, outside = 0;
        // Goes over the whole page and not just the box, so that ink in a wrong place is counted
        // as well.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                if (p.rgb(x, y) == 0xFFFFFFu) continue;
                (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? inside : outside)++;
            }
        EXPECT_GT(inside, 10) << "align " << c.align;
        EXPECT_EQ(outside, 0) << "align " << c.align;
    }
}

TEST(EmfPlusReader, WorkStaysInProportionToTheFile) {
    // A region of 400 rectangles joined one by one, set as the clip 2000 times, each time
    // turned a little: each use combines hundreds of polygons, far beyond what the records'
    // bytes allow.
    EmfPlusBuilder b;
    b.header();
    // The count takes in both kinds of node: 399 unions and 400 rectangles make 799.
    b.record(ep::kPlusObject, ep::kPlusRegion << 8).u32(0xDBC01002).u32(799);
    // A union is written before its two parts. Each pass gives the union and its first part, and
    // the next pass is the second part, so the tree grows one level deeper each time. The single
    // rectangle after the loop ends it.
    for (int i = 0; i < 399; ++i) b.u32(2).u32(0x10000000).rect(float(i % 20) * 5, float(i / 20) * 5, 3, 3);
    b.u32(0x10000000).rect(0, 0, 1, 1);
    for (int i = 0; i < 2000; ++i) {
        b.record(ep::kPlusRotateWorldTransform).f32(0.01f);
        // Intersects with the clip already there, so each result feeds the next.
        b.record(ep::kPlusSetClipRegion, 1 << 8);
    }
    emfrender::Scene scene = scene_of(b.bytes());
    EXPECT_TRUE(has_warning(scene, "far more work"));
}

TEST(EmfPlusReader, TheDualRuleShowsGdiOnlyBeforeTheHeaderAndAfterGetDC) {
    emfrender::Scene scene = empty_scene();
    emfrender::emfplus::Reader r(scene);
    // The same reader is asked after every step, because the answer depends on the records it has
    // read so far and carries over from one comment to the next.
    EXPECT_TRUE(r.draw_gdi());
    std::vector<uint8_t> head = EmfPlusBuilder{}.header().bytes();
    r.on_records(head.data(), head.size(), 0);
    EXPECT_FALSE(r.draw_gdi());
    std::vector<uint8_t> getdc = EmfPlusBuilder{}.get_dc().bytes();
    r.on_records(getdc.data(), getdc.size(), 100);
    EXPECT_TRUE(r.draw_gdi());
    std::vector<uint8_t> next = EmfPlusBuilder{}.record(ep::kPlusResetClip).bytes();
    r.on_records(next.data(), next.size(), 200);
    // A record that paints nothing is enough to end the stretch that GetDC opened.
    EXPECT_FALSE(r.draw_gdi());

    emfrender::Scene s2 = empty_scene();
    emfrender::emfplus::ReaderOptions fallback;
    fallback.gdi_fallback = true;
    emfrender::emfplus::Reader g(s2, fallback);
    std::vector<uint8_t> drawn = EmfPlusBuilder{}.header().fill_rect(kRed, 0, 0, 100, 100).bytes();
    g.on_records(drawn.data(), drawn.size(), 0);
    // With the option set, even a header and a fill leave GDI in charge, and the scene receives no
    // operation from them. Otherwise both drawings would show.
    EXPECT_TRUE(g.draw_gdi());
    EXPECT_TRUE(s2.ops.empty());
}

TEST(EmfPlusReader, BrokenRecordsHandTheDrawingBackToGdi) {
    struct Case {
        const char* name;
        std::function<void(EmfPlusBuilder&)> records;
    };
    // Each case breaks one length, count, index or type. The rectangle count is chosen with care:
    // 0x10000000 rectangles of 16 bytes make 2^32 bytes, which is 0 in 32 bits, so a check that
    // multiplies in 32 bits would accept it. Object slots run from 0 to 63, which makes 64 the
    // first index past the table.
    const Case cases[] = {
        {"size past the comment", [](EmfPlusBuilder& b) { b.record(ep::kPlusResetClip).size(4096); }},
        {"size below a header", [](EmfPlusBuilder& b) { b.record(ep::kPlusResetClip).size(8); }},
        {"unknown record", [](EmfPlusBuilder& b) { b.record(0x4100); }},
        {"rectangle count past the record",
         [](EmfPlusBuilder& b) { b.record(ep::kPlusFillRects, ep::kPlusColourBrush).u32(kRed).u32(0x10000000).rect(0, 0, 1, 1); }},
        {"path count past the object",
         [](EmfPlusBuilder& b) { b.record(ep::kPlusObject, ep::kPlusPath << 8).u32(0xDBC01002).u32(0x7FFFFFFF).u32(0); }},
        {"object index past the table",
         [](EmfPlusBuilder& b) { b.object(64, ep::kPlusBrush, EmfPlusBuilder::solid_brush(kRed)); }},
        {"region nested without end",
         [](EmfPlusBuilder& b) {
             b.record(ep::kPlusObject, ep::kPlusRegion << 8).u32(0xDBC01002).u32(1000);
             // Each of these nodes expects two parts and gets only further nodes of its own kind,
             // so the data ends before any branch does.
             for (int i = 0; i < 500; ++i) b.u32(1);
         }},
        {"dash count past the pen",
         [](EmfPlusBuilder& b) {
             // The flag 0x100 announces a list of dashes after the pen's width, and the count then
             // promises far more of them than the object holds.
             b.record(ep::kPlusObject, ep::kPlusPen << 8).u32(0xDBC01002).u32(0).u32(0x100).u32(2).f32(1).u32(0xFFFFFFF);
         }},
    };
    for (const Case& c : cases) {
        EmfPlusBuilder b;
        b.header();
        c.records(b);
        // A sound record placed after the broken one. The white pixel at the end shows that it was
        // not drawn.
        b.fill_rect(kRed, 0, 0, 100, 100);
        emfrender::Scene scene = empty_scene();
        emfrender::emfplus::Reader r(scene);
        std::vector<uint8_t> bytes = b.bytes();
        r.on_records(bytes.data(), bytes.size(), 0);
        // Asked without a call to finish(): the handover has to happen as soon as the broken
        // record is met, since the GDI records that follow depend on it.
        EXPECT_TRUE(r.draw_gdi()) << c.name;
        EXPECT_TRUE(has_warning(scene, "cannot be followed")) << c.name;
        EXPECT_EQ(draw(scene).rgb(50, 50), 0xFFFFFFu) << c.name;
    }
}

}  // namespace
