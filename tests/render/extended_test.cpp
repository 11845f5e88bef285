// What the renderer draws from the filter's extended output: the text alignment and current
// position as GDI keeps them, the device-context stack, clip regions with their modes, pens,
// fonts and text records as their records define them, the exact world transform and frame.
// Small pictures made with the record builder, checked by pixel or by the scene they make.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/scene/geometry.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;
using emftest::EmfRect;

// Colours are in COLORREF order, red in the low byte and blue in the third.
constexpr uint32_t kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00;
constexpr uint32_t kRgnAnd = 1, kRgnCopy = 5;
constexpr uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoPdy = 0x2000;
// Baseline is two bits, 8 and 16, so it combines with the horizontal flags by OR: right and
// baseline together are 26.
constexpr uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaBaseline = 24;
// The default header's frame is 1000 x 1000 device pixels, drawn at 100 x 100.
constexpr int kSide = 100;

struct Picture {
    std::vector<uint8_t> rgba;
    // The match is exact and leaves alpha out, so sample points should stay clear of shape edges,
    // where smoothing could blend colours. A record coordinate divided by 10 gives the pixel.
    bool is(int x, int y, uint32_t colour) const {
        const uint8_t* p = rgba.data() + (size_t(y) * kSide + size_t(x)) * 4;
        return p[0] == (colour & 255) && p[1] == ((colour >> 8) & 255) && p[2] == ((colour >> 16) & 255);
    }
    // The page starts white, so white also stands for a place nothing was painted on.
    bool white(int x, int y) const { return is(x, y, 0x00FFFFFF); }
};

emfrender::Scene scene_of(const EmfBuilder& b) {
    emfrender::Scene scene;
    emfrender::build_scene(emftest::module(), b.bytes(), scene);
    return scene;
}

Picture render(const EmfBuilder& b) {
    // The same scene the other tests inspect directly is turned into pixels here, so both kinds of
    // test take one path from records to scene.
    emfrender::Scene scene = scene_of(b);
    Picture p;
    EXPECT_TRUE(emfrender::rasterise(scene, kSide, kSide, false, p.rgba));
    return p;
}

// Creates a solid brush and selects it at once. Earlier brushes are not deleted, so give each a
// handle of its own.
void brush(EmfBuilder& b, uint32_t handle, uint32_t colour) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(0).u32(colour).u32(0);
    b.record(EMR_SELECTOBJECT).u32(handle);
}
// The stock null pen. Without it rectangles would also get an outline in the default pen, which
// could colour pixels near their edges.
void null_pen(EmfBuilder& b) { b.record(EMR_SELECTOBJECT).u32(0x80000008); }

// Creates the font and selects it. A negative height is the em size and a positive one the cell
// height; escapement is in tenths of a degree and is written a second time as the orientation.
void font(EmfBuilder& b, uint32_t handle, int32_t height, int32_t width = 0, int32_t escapement = 0,
          uint8_t charset = 0) {
    const std::u16string_view face = u"Liberation Sans";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(handle).i32(height).i32(width).i32(escapement).i32(escapement);
    b.i32(400).u8(0).u8(0).u8(0).u8(charset).u8(0).u8(0).u8(0).u8(0);
    // The face name field is 32 UTF-16 units; this name has 15, so 34 zero bytes follow.
    b.utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(handle);
}

// An EMR_EXTTEXTOUTW (or, with `eight_bit`, EMR_EXTTEXTOUTA of the low bytes).
void text(EmfBuilder& b, int32_t x, int32_t y, std::u16string_view s, uint32_t options = 0, EmfRect r = {0, 0, 0, 0},
          const std::vector<int32_t>& dx = {}, bool eight_bit = false) {
    uint32_t n = uint32_t(s.size());
    // The string is padded to a multiple of four so that the spacing values after it are aligned:
    // three wide characters take 6 bytes and occupy 8.
    uint32_t string_bytes = ((eight_bit ? n : 2 * n) + 3) & ~3u;
    b.record(eight_bit ? EMR_EXTTEXTOUTA : EMR_EXTTEXTOUTW).rect(0, 0, 0, 0).u32(1).f32(1.0f).f32(1.0f);
    // 76 is the size of the fixed part of the record, its 8-byte head included, and thus the
    // offset of the string.
    b.pt32(x, y).u32(n).u32(76).u32(options).rect(r.left, r.top, r.right, r.bottom);
    // This offset counts on the padding that align4 writes below; for three wide characters it is
    // 76 + 8 = 84. Zero says there is no spacing array.
    b.u32(dx.empty() ? 0 : 76 + string_bytes);
    if (eight_bit) {
        for (char16_t c : s) b.u8(uint8_t(c));
    } else {
        b.utf16(s);
    }
    b.align4();
    // The values are written as given, so with kEtoPdy the caller has to pass two for each
    // character.
    for (int32_t d : dx) b.i32(d);
}

void region(EmfBuilder& b, uint32_t mode, const std::vector<EmfRect>& rects) {
    uint32_t n = uint32_t(rects.size());
    // No rectangles means a record with zero bytes of region data, which in copy mode removes the
    // clip. Otherwise the data is a 32-byte header and 16 bytes a rectangle.
    b.record(EMR_EXTSELECTCLIPRGN).u32(n ? 32 + 16 * n : 0).u32(mode);
    if (!n) return;
    // The bounds start from the first rectangle, not from zeros, which would stretch them to the
    // origin.
    EmfRect all = rects[0];
    for (const EmfRect& r : rects)
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
               std::max(all.bottom, r.bottom)};
    b.u32(32).u32(1).u32(n).u32(16 * n).rect(all.left, all.top, all.right, all.bottom);
    for (const EmfRect& r : rects) b.rect(r.left, r.top, r.right, r.bottom);
}

// The scene must hold a shape and outlive the returned reference, so keep it in a variable.
const emfrender::ShapeOp& last_shape(const emfrender::Scene& s) { return s.shapes.back(); }

// ---- Text alignment and current position ----------------------------------------------

TEST(ExtendedText, AlignmentIsReplacedWholeAndSavedWithTheDeviceContext) {
    EmfBuilder b;
    font(b, 1, -100);
    b.record(EMR_SETTEXTALIGN).u32(kTaBaseline | kTaRight);
    b.record(EMR_SAVEDC);
    // Left and top: no flag of before is kept.
    b.record(EMR_SETTEXTALIGN).u32(0);
    text(b, 500, 500, u"H");
    // -1 means the state saved last, which brings back right and baseline alignment.
    b.record(EMR_RESTOREDC).i32(-1);
    text(b, 500, 500, u"H");
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 2u);
    const emfrender::TextOp& top_left = s.texts[0];
    EXPECT_DOUBLE_EQ(top_left.x.front(), 500);
    // Top alignment puts the point at the top of the cell, so the baseline lies lower by the
    // ascent, more than 60 units for this 100-unit font.
    EXPECT_GT(top_left.baseline_y, 560);
    const emfrender::TextOp& right_baseline = s.texts[1];
    // For right alignment the run has to end at the given point: its start plus its width is 500.
    EXPECT_NEAR(right_baseline.x.front() + right_baseline.width, 500, 1e-6);
    EXPECT_DOUBLE_EQ(right_baseline.baseline_y, 500);
}

TEST(ExtendedText, UpdateCurrentPositionRunsGoOnFromTheCurrentPosition) {
    EmfBuilder b;
    font(b, 1, -100);
    b.record(EMR_SETTEXTALIGN).u32(kTaUpdateCp | kTaBaseline);
    b.record(EMR_MOVETOEX).pt32(100, 500);
    // The records' own points do not count in this mode.
    text(b, 700, 900, u"ab", 0, {0, 0, 0, 0}, {30, 30});
    text(b, 700, 900, u"cd", 0, {0, 0, 0, 0}, {40, 40});
    b.record(EMR_LINETO).pt32(900, 500);
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_DOUBLE_EQ(s.texts[0].x.front(), 100);
    EXPECT_DOUBLE_EQ(s.texts[0].baseline_y, 500);
    EXPECT_DOUBLE_EQ(s.texts[1].x.front(), 160);
    // The line starts where the second run left the position.
    ASSERT_FALSE(s.shapes.empty());
    EXPECT_NEAR(last_shape(s).path.points.front().x, 240, 1e-6);
    EXPECT_NEAR(last_shape(s).path.points.front().y, 500, 1e-6);
}

// ---- The device-context stack and clipping --------------------------------------------

struct PixelCase {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    std::function<void(const Picture&)> check;
};

const PixelCase kPixelCases[] = {
    {"restore_brings_back_brush_and_clip_by_relative_depth",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_SAVEDC);
         brush(b, 2, kBlue);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 100, 100);
         b.record(EMR_SAVEDC);
         brush(b, 3, kGreen);
         // Two levels back is the first saved state, red and without a clip. Going back one level
         // would give blue inside a 10-pixel corner, leaving both sample points unpainted.
         b.record(EMR_RESTOREDC).i32(-2);
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 50, kRed));
         EXPECT_TRUE(p.is(85, 85, kRed));
     }},
    {"restore_beyond_the_saved_states_restores_nothing",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_SAVEDC);
         brush(b, 2, kBlue);
         // One state is saved and five levels are asked for, so the record is ignored and blue
         // stays selected.
         b.record(EMR_RESTOREDC).i32(-5);
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Picture& p) { EXPECT_TRUE(p.is(50, 50, kBlue)); }},
    {"region_copy_clips_and_an_empty_copy_resets",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         region(b, kRgnCopy, {{0, 0, 300, 1000}, {700, 0, 1000, 1000}});
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 500);
         // The blue rectangle is sampled at x 50, in the gap between the two strips, so it shows
         // there only if the clip is really gone.
         region(b, kRgnCopy, {});
         brush(b, 2, kBlue);
         b.record(EMR_RECTANGLE).rect(0, 500, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(10, 20, kRed));
         EXPECT_TRUE(p.white(50, 20));
         EXPECT_TRUE(p.is(90, 20, kRed));
         EXPECT_TRUE(p.is(50, 80, kBlue));
     }},
    {"region_and_narrows_the_clip",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 600, 1000);
         // 0 to 600 and 400 to 1000 overlap from 400 to 600, so pixels 40 to 60 across are
         // painted.
         region(b, kRgnAnd, {{400, 0, 1000, 1000}});
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.white(30, 50));
         EXPECT_TRUE(p.is(50, 50, kRed));
         EXPECT_TRUE(p.white(70, 50));
     }},
    {"exclude_cuts_a_hole",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         // No clip is set before this, so the cut has to start from the whole drawing area.
         b.record(EMR_EXCLUDECLIPRECT).rect(400, 400, 600, 600);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.white(50, 50));
         EXPECT_TRUE(p.is(20, 20, kRed));
         // This point is in the hole's column but below it, so the cut is bounded vertically too.
         EXPECT_TRUE(p.is(50, 80, kRed));
     }},
    {"offset_moves_the_clip",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         // The strip from 0 to 500 moves to 500 to 1000; the drawing that follows does not move
         // with it.
         b.record(EMR_OFFSETCLIPRGN).pt32(500, 0);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.white(30, 50));
         EXPECT_TRUE(p.is(70, 50, kRed));
     }},
    {"meta_region_stays_under_a_reset_clip",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         // The clip so far goes into the meta region. The empty copy after it resets the clip
         // alone, so the right half must stay white.
         b.record(EMR_SETMETARGN);
         region(b, kRgnCopy, {});
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(30, 50, kRed));
         EXPECT_TRUE(p.white(70, 50));
     }},
    {"clip_path_intersects_the_clip",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         b.record(EMR_BEGINPATH);
         // Between the path records this rectangle is collected, not drawn; otherwise the pixel at
         // 70, 20 would be red.
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 500);
         b.record(EMR_ENDPATH);
         // The left half combined with the path's top half leaves the top left quarter.
         b.record(EMR_SELECTCLIPPATH).u32(kRgnAnd);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(20, 20, kRed));
         EXPECT_TRUE(p.white(70, 20));
         EXPECT_TRUE(p.white(20, 70));
     }},
    // GDI's fast rectangle fill: a text record without characters.
    {"empty_opaque_text_record_fills_its_rectangle",
     [](EmfBuilder& b) {
         b.record(EMR_SETBKCOLOR).u32(kBlue);
         text(b, 0, 0, u"", kEtoOpaque, {200, 200, 600, 600});
         b.record(EMR_SETBKCOLOR).u32(kRed);
         // With the clipped flag but not the opaque one there is nothing to fill, so the red
         // background colour must not appear.
         text(b, 0, 0, u"", kEtoClipped, {600, 600, 900, 900});
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(40, 40, kBlue));
         EXPECT_TRUE(p.white(10, 10));
         EXPECT_TRUE(p.white(75, 75));
     }},
};

class ExtendedPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ExtendedPixels, DrawnAsGdiKeepsTheDeviceContext) {
    EmfBuilder b;
    GetParam().records(b);
    // The check runs on a finished picture, so a case sees the result of its records and not the
    // steps between.
    GetParam().check(render(b));
}

INSTANTIATE_TEST_SUITE_P(Extended, ExtendedPixels, ::testing::ValuesIn(kPixelCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ExtendedText, AClippedRecordsRunHasItsOwnClipThatEndsWithIt) {
    EmfBuilder b;
    font(b, 1, -100);
    text(b, 100, 500, u"Hello", kEtoClipped, {100, 400, 200, 520});
    // Drawn after the text, to show that the text's clip does not carry over.
    b.record(EMR_RECTANGLE).rect(0, 0, 50, 50);
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 1u);
    // Points into the scene's operation list, so the scene must stay unchanged while it is in use.
    // It ends on the last text operation.
    const emfrender::Op* text_op = nullptr;
    for (const emfrender::Op& op : s.ops)
        if (op.kind == emfrender::OpKind::Text) text_op = &op;
    ASSERT_NE(text_op, nullptr);
    ASSERT_GE(text_op->clip, 0);
    emfrender::BoxD box;
    ASSERT_TRUE(emfrender::point_bounds(s.clips[size_t(text_op->clip)].path, box));
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 200);
    // A clip index of -1 means the operation has no clip.
    EXPECT_EQ(s.ops.back().clip, -1);
}

TEST(ExtendedClip, ClipChainsStayShallowAndTheirWarningNamesTheRecord) {
    EmfBuilder b;
    std::vector<size_t> at;
    for (int i = 0; i < 40; ++i) {
        // The offset is taken before the record is added, so it marks the record's first byte,
        // which the warning is expected to report.
        at.push_back(b.offset());
        b.record(EMR_EXCLUDECLIPRECT).rect(20 * i, 0, 20 * i + 10, 10);
    }
    b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
    emfrender::Scene s = scene_of(b);
    int deepest = 0;
    for (const emfrender::ClipPath& c : s.clips) {
        int depth = 1;
        // Each clip names its parent by index and a negative index ends the chain. The clip itself
        // counts as 1.
        for (int32_t p = c.parent; p >= 0; p = s.clips[size_t(p)].parent) ++depth;
        deepest = std::max(deepest, depth);
    }
    EXPECT_LE(deepest, 32);
    ASSERT_FALSE(s.warnings.empty());
    EXPECT_NE(s.warnings[0].text.find("nested"), std::string::npos) << s.warnings[0].text;
    // Indices count from 0, so records 0 to 31 can fill 32 levels and number 32, the 33rd, is the
    // first that cannot nest further.
    EXPECT_EQ(s.warnings[0].offset, int64_t(at[32]));
}

// ---- Fonts and text records -------------------------------------------------------------

TEST(ExtendedFonts, EscapementOfWholeTurnsIsUprightAndKeepsTheAlignment) {
    struct Case {
        int32_t escapement;
        double angle;
    };
    // In tenths of a degree, 3600 is one full turn and -7200 two turns backwards, both equal to
    // upright; 900 is a quarter turn.
    for (const Case& c : {Case{3600, 0}, Case{-7200, 0}, Case{900, 90}}) {
        EmfBuilder b;
        font(b, 1, -100, 0, c.escapement);
        b.record(EMR_SETTEXTALIGN).u32(kTaRight | kTaBaseline);
        text(b, 500, 500, u"H");
        emfrender::Scene s = scene_of(b);
        ASSERT_EQ(s.texts.size(), 1u) << c.escapement;
        EXPECT_NEAR(s.texts[0].angle, c.angle, 1e-6) << c.escapement;
        // This holds at 90 degrees as well: positions are kept along the unrotated line, and the
        // angle is stored apart from them.
        EXPECT_NEAR(s.texts[0].x.front() + s.texts[0].width, 500, 1e-6) << c.escapement;
    }
}

TEST(ExtendedFonts, HeightSignAndWidthShapeTheFace) {
    auto run = [](int32_t height, int32_t width) {
        EmfBuilder b;
        font(b, 1, height, width);
        text(b, 100, 500, u"HHHH");
        emfrender::Scene s = scene_of(b);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return one. An empty run comes back if there is no text.
        EXPECT_EQ(s.texts.size(), 1u);
        return s.texts.empty() ? emfrender::TextOp{} : s.texts[0];
    };
    emfrender::TextOp character = run(-100, 0), cell = run(100, 0), narrow = run(-100, 20);
    // A positive height is the cell's, which holds the internal leading: a smaller em.
    EXPECT_NEAR(character.size, 100, 1e-6);
    EXPECT_LT(cell.size, 95);
    EXPECT_GT(cell.size, 70);
    // A width below the face's own average draws the face condensed, positions and glyphs.
    ASSERT_LT(narrow.glyph_map.a, 0.6);
    EXPECT_GT(narrow.glyph_map.a, 0.3);
    // The run's width is stored before condensing and glyph_map.a carries the horizontal scale.
    // Their product is the drawn width, so against the normal face the ratio must be that scale.
    double drawn = narrow.width * narrow.glyph_map.a;
    EXPECT_NEAR(drawn / character.width, narrow.glyph_map.a, 0.01);
}

TEST(ExtendedFonts, EightBitCharactersAreReadInTheFontsCharacterSet) {
    EmfBuilder b;
    // 204 is the Russian character set: bytes 0xC0 and 0xE0 are the capital and small Cyrillic a,
    // not the accented Latin letters of the same numbers.
    font(b, 1, -100, 0, 0, 204);
    text(b, 100, 500, u"\u00C0\u00E0", 0, {0, 0, 0, 0}, {}, true);
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0].chars, U"\u0410\u0430");
}

TEST(ExtendedText, GlyphIndexRecordsAreReadAsGlyphsNotCharacters) {
    constexpr uint32_t kEtoGlyphIndex = 0x10;
    EmfBuilder b;
    font(b, 1, -100);
    // No character of the face maps to glyph 0xFFFF; as a character it would be U+FFFF.
    text(b, 100, 500, u"\uFFFF", kEtoGlyphIndex, {0, 0, 0, 0}, {50});
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 1u);
    // A glyph that no character leads to is reported as the replacement character.
    EXPECT_EQ(s.texts[0].chars, U"\uFFFD");
}

TEST(ExtendedText, PairedSpacingValuesPlaceTheCharactersByTheirX) {
    EmfBuilder b;
    font(b, 1, -100);
    // The values are x and y pairs, so the third character starts at 100 + 40 + 50 = 190. Read as
    // a plain list they would put it at 147.
    text(b, 100, 500, u"abc", kEtoPdy, {0, 0, 0, 0}, {40, 7, 50, 7, 60, 7});
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.texts.size(), 1u);
    ASSERT_EQ(s.texts[0].x.size(), 3u);
    EXPECT_DOUBLE_EQ(s.texts[0].x[1], 140);
    EXPECT_DOUBLE_EQ(s.texts[0].x[2], 190);
}

// ---- Pens and geometry ------------------------------------------------------------------

TEST(ExtendedPens, WidthsAreExactAndGeometricPensKeepCapsJoinsAndDashes) {
    EmfBuilder b;
    // Half a device unit to a logical unit: a 3-unit pen is 1.5 device units wide (the
    // default calls truncate it to 1, a hairline).
    b.record(EMR_SETMAPMODE).u32(8);
    b.record(EMR_SETWINDOWEXTEX).i32(2000).i32(2000);
    b.record(EMR_SETVIEWPORTEXTEX).i32(1000).i32(1000);
    // The four values after the handle are style, x width, y width and colour.
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(3).i32(3).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_MOVETOEX).pt32(0, 100);
    b.record(EMR_LINETO).pt32(1000, 100);
    constexpr uint32_t kGeometric = 0x10000, kFlat = 0x200, kMiter = 0x2000, kUserStyle = 7;
    b.record(EMR_EXTCREATEPEN).u32(2).u32(0).u32(0).u32(0).u32(0);
    // After the brush fields comes the number of dash lengths, 2, then a dash of 60 and a gap of
    // 20. The user style is needed for them to count.
    b.u32(kGeometric | kFlat | kMiter | kUserStyle).u32(40).u32(0).u32(kRed).u32(0).u32(2).u32(60).u32(20);
    b.record(EMR_SELECTOBJECT).u32(2);
    // Transparent background mode, so the gaps between dashes stay unpainted.
    b.record(EMR_SETBKMODE).u32(1);
    b.record(EMR_MOVETOEX).pt32(0, 500);
    b.record(EMR_LINETO).pt32(1000, 500);
    emfrender::Scene s = scene_of(b);
    ASSERT_EQ(s.shapes.size(), 2u);
    EXPECT_DOUBLE_EQ(s.shapes[0].stroke.width, 1.5);
    const emfrender::Stroke& g = s.shapes[1].stroke;
    EXPECT_DOUBLE_EQ(g.width, 20);
    EXPECT_EQ(g.cap, emfrender::LineCap::Flat);
    EXPECT_EQ(g.join, emfrender::LineJoin::Miter);
    // Dash lengths are logical units like the width, so the same half scale turns 60 and 20 into
    // 30 and 10, as it turns 40 into 20.
    EXPECT_EQ(g.dashes, (std::vector<double>{30, 10}));
}

TEST(ExtendedGeometry, WorldTransformAndFrameAreUnrounded) {
    emftest::HeaderOptions h;
    // 100.05 mm on a device of 10 pixels a millimetre: 1000.5 pixels.
    h.frame = {0, 0, 10005, 10005};
    EmfBuilder b(h);
    null_pen(b);
    brush(b, 1, kRed);
    // 1.5, 0.25 and 0.5 are exact in binary floating point, so the results can be compared without
    // a tolerance.
    b.record(EMR_SETWORLDTRANSFORM).f32(1.5f).f32(0).f32(0).f32(1).f32(0.25f).f32(0.5f);
    // Mode 2 is left multiplication. Order matters: moving by 10 first gives x = 165.25, while
    // moving after the scale would give 160.25.
    b.record(EMR_MODIFYWORLDTRANSFORM).f32(1).f32(0).f32(0).f32(1).f32(10).f32(0).u32(2);
    b.record(EMR_RECTANGLE).rect(100, 100, 200, 200);
    emfrender::Scene s = scene_of(b);
    EXPECT_DOUBLE_EQ(s.frame_w, 1000.5);
    ASSERT_EQ(s.shapes.size(), 1u);
    // Left multiplication: the new transform first, then the world transform of before.
    EXPECT_DOUBLE_EQ(last_shape(s).path.points[0].x, 1.5 * (100 + 10) + 0.25);
    EXPECT_DOUBLE_EQ(last_shape(s).path.points[0].y, 100.5);
}

}  // namespace
