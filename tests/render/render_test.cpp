// The renderer draws what the filter sends: small pictures made with the record builder,
// rendered and checked by pixel; their SVG is well-formed XML with the frame as viewBox;
// damaged files keep what came before the damage; the C entry point gives the same.

#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "emfrender.h"
#include "font_release.h"
#include "render/render.h"
#include "render/text/text.h"
#include "support.h"

namespace {

using emftest::EmfBuilder;

// Builds metafiles record by record in memory, turns them into a scene and checks the scene by its
// pixels, by its SVG text and through the C interface. A table pairs functions that append records
// with functions that look at the result, and one parameterised test sends each pair through
// render(). Other tests go from scene_of() straight to the SVG writer, with expat judging the XML,
// or to the size calculation. The last suite takes its inputs from the corpus folders. In the
// pixel cases ten device units make one pixel, so device x 300 is looked up at 30.
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kBlack = 0;
// The default header's frame is 1000 x 1000 device pixels, drawn at 100 x 100.
constexpr int kSide = 100;

// A picture as RGBA pixels.
struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Rows follow each other without padding, four bytes a pixel: (30, 30) in a picture 100 wide
    // starts at byte (30 * 100 + 30) * 4 = 12120. The bounds are not checked, so x and y must lie
    // below w and h.
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    // Colours have red in the lowest byte, as in the records, while the pixels have red first:
    // kBlue, 0x00FF0000, matches the bytes 0, 0, 255. Alpha is not compared.
    bool is(int x, int y, uint32_t colour) const {
        const uint8_t* p = at(x, y);
        return p[0] == (colour & 255) && p[1] == ((colour >> 8) & 255) && p[2] == ((colour >> 16) & 255);
    }
    bool white(int x, int y) const { return is(x, y, 0x00FFFFFF); }
};

// The result carries the status that the tests of damaged input look at; render() needs only the
// scene and drops it.
emfrender::BuildInfo scene_of(const std::vector<uint8_t>& emf, emfrender::Scene& scene) {
    return emfrender::build_scene(emftest::module(), emf, scene);
}

// Antialiasing is off unless asked for, because is() compares exact colours and a blended edge
// pixel would match neither the shape nor the paper.
Picture render(const std::vector<uint8_t>& emf, bool antialias = false) {
    emfrender::Scene scene;
    scene_of(emf, scene);
    Picture p;
    p.w = p.h = kSide;
    EXPECT_TRUE(emfrender::rasterise(scene, kSide, kSide, antialias, p.rgba));
    return p;
}

// Creates the brush and selects it at once, so it fills the shapes that follow until another is
// selected. The cases use style 0 for a solid fill and style 2 for a hatch, and only there does
// the last argument matter.
void brush(EmfBuilder& b, uint32_t handle, uint32_t style, uint32_t colour, uint32_t hatch = 0) {
    b.record(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(style).u32(colour).u32(hatch);
    b.record(EMR_SELECTOBJECT).u32(handle);
}
// The record stores the width as a point, of which GDI uses x alone; both halves get the same
// value. Width 0 gives a hairline.
void pen(EmfBuilder& b, uint32_t handle, uint32_t style, int32_t width, uint32_t colour) {
    b.record(EMR_CREATEPEN).u32(handle).u32(style).i32(width).i32(width).u32(colour);
    b.record(EMR_SELECTOBJECT).u32(handle);
}
// The high bit of the handle marks a stock object, which needs no create record. Without this the
// default black pen would outline the shapes and darken the pixels at their edges.
void null_pen(EmfBuilder& b) { b.record(EMR_SELECTOBJECT).u32(0x80000008); }

struct PixelCase {
    // Becomes the name of the test, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(EmfBuilder&)> records;
    std::function<void(const Picture&)> check;
};

const PixelCase kPixelCases[] = {
    {"red_square_where_it_should_be",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
     },
     [](const Picture& p) {
         // The box covers pixels 20 to 40 both ways: (30, 30) is inside, (10, 10) before it and
         // (50, 30) to the right of it.
         EXPECT_TRUE(p.is(30, 30, kRed));
         EXPECT_TRUE(p.white(10, 10));
         EXPECT_TRUE(p.white(50, 30));
     }},
    {"clip_rectangle_cuts",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Picture& p) {
         // The box alone would reach from pixel 10 to 90, but the clip ends at 50, so (70, 50)
         // stays paper.
         EXPECT_TRUE(p.is(30, 50, kRed));
         EXPECT_TRUE(p.white(70, 50));
     }},
    {"clip_lifted_by_restore",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_SAVEDC);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         // -1 goes back to the state saved last. The clip was set after that save, so it must go
         // and the whole box appear.
         b.record(EMR_RESTOREDC).i32(-1);
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Picture& p) { EXPECT_TRUE(p.is(70, 50, kRed)); }},
    {"clip_made_before_a_text_run_stays_after_it",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
         const std::u16string_view words = u"ab";
         b.record(EMR_EXTTEXTOUTW).rect(0, 0, 99, 99).u32(1).f32(1.0f).f32(1.0f);
         // The string begins 76 bytes into the record: 8 of type and size, 16 of bounds, 4 of mode
         // and 8 of scales, then the 40 bytes written here. A wrong offset would make the text
         // unreadable and the case would no longer test a run that is drawn.
         b.pt32(10, 50).u32(uint32_t(words.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
         b.utf16(words).align4();
         b.record(EMR_RECTANGLE).rect(100, 100, 900, 900);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(30, 50, kRed));
         EXPECT_TRUE(p.white(70, 50));
     }},
    {"mirrored_mapping_flips",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // The mode has to come first, since GDI ignores window and viewport extents in the fixed
         // modes.
         b.record(EMR_SETMAPMODE).u32(8);
         b.record(EMR_SETWINDOWEXTEX).i32(1000).i32(1000);
         b.record(EMR_SETVIEWPORTEXTEX).i32(-1000).i32(1000);
         // Moves the mirrored axis back into the frame: device x is 1000 - x, so 100 to 300 lands
         // on 700 to 900, pixels 70 to 90. y is unchanged.
         b.record(EMR_SETVIEWPORTORGEX).i32(1000).i32(0);
         b.record(EMR_RECTANGLE).rect(100, 100, 300, 300);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(80, 20, kRed));
         EXPECT_TRUE(p.white(20, 20));
     }},
    {"metric_mapping_is_upright_and_sized_by_the_resolution",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // 0.1 mm units on a 254 dpi device: one unit is one device pixel, y grows upwards.
         b.record(EMR_SETMAPMODE).u32(2);
         // With y growing upwards, -100 to -300 lies below the origin and becomes device y 100 to
         // 300, pixels 10 to 30.
         b.record(EMR_RECTANGLE).rect(100, -100, 300, -300);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(20, 20, kRed));
         EXPECT_TRUE(p.white(40, 20));
         EXPECT_TRUE(p.white(20, 40));
     }},
    {"world_transform_moves_and_scales",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // The six values are the matrix in record order, with the shift last: x becomes 2x + 500
         // and y becomes 2y. The box of 100 units then covers pixels 50 to 70 across and 0 to 20
         // down, which leaves (75, 10) white.
         b.record(EMR_SETWORLDTRANSFORM).f32(2).f32(0).f32(0).f32(2).f32(500).f32(0);
         b.record(EMR_RECTANGLE).rect(0, 0, 100, 100);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(60, 10, kRed));
         EXPECT_TRUE(p.white(10, 10));
         EXPECT_TRUE(p.white(75, 10));
     }},
    {"vertical_hatch_every_eight_pixels",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 2, kBlue, 1);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         int blue = 0;
         for (int x = 0; x < kSide; ++x) blue += p.is(x, 50, kBlue);
         // 100 / 8 is 12, and one line either way is allowed because the case does not fix where
         // the pattern starts.
         EXPECT_GE(blue, kSide / 8 - 1);
         EXPECT_LE(blue, kSide / 8 + 1);
         // Each pixel of one column is compared with the top one, so the check holds whether
         // column 3 falls on a line or between two; a slanting or horizontal hatch would break it.
         for (int y = 0; y < kSide; ++y) EXPECT_EQ(p.is(3, y, kBlue), p.is(3, 0, kBlue));
     }},
    {"opaque_hatch_shows_the_background",
     [](EmfBuilder& b) {
         null_pen(b);
         b.record(EMR_SETBKMODE).u32(2);
         b.record(EMR_SETBKCOLOR).u32(kRed);
         brush(b, 1, 2, kBlue, 0);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         int blue = 0, red = 0;
         for (int y = 0; y < kSide; ++y) blue += p.is(50, y, kBlue), red += p.is(50, y, kRed);
         EXPECT_GT(blue, 0);
         // Each pixel down the column must be line or background colour. A gap left transparent
         // would show white and make the sum too small.
         EXPECT_EQ(blue + red, kSide);
     }},
    {"opaque_text_leaves_the_background_mode_as_it_was",
     [](EmfBuilder& b) {
         null_pen(b);
         b.record(EMR_SETBKMODE).u32(1);
         b.record(EMR_SETBKCOLOR).u32(kRed);
         const std::u16string_view words = u"ab";
         b.record(EMR_EXTTEXTOUTW).rect(0, 0, 99, 99).u32(1).f32(1.0f).f32(1.0f);
         // Option 2 fills the run's rectangle with the background colour for this run alone. That
         // rectangle is one pixel in the corner, so red further down could only come from hatch
         // gaps drawn as if the opaque mode had stuck.
         b.pt32(10, 50).u32(uint32_t(words.size())).u32(76).u32(2).rect(0, 0, 10, 10).u32(0);
         b.utf16(words).align4();
         brush(b, 1, 2, kBlue, 0);
         b.record(EMR_RECTANGLE).rect(0, 200, 1000, 1000);
     },
     [](const Picture& p) {
         int red = 0;
         for (int y = 20; y < kSide; ++y) red += p.is(50, y, kRed);
         EXPECT_EQ(red, 0);
     }},
    {"dashed_hairline_has_gaps",
     [](EmfBuilder& b) {
         pen(b, 1, 1, 0, kBlack);
         // y 505 is 50.5 in pixels, the middle of row 50, so the hairline falls clearly on that
         // row and not on the border between two.
         b.record(EMR_MOVETOEX).pt32(0, 505);
         b.record(EMR_LINETO).pt32(1000, 505);
     },
     [](const Picture& p) {
         int changes = 0, dark = 0;
         for (int x = 1; x < kSide; ++x) {
             bool a = p.is(x, 50, kBlack), c = p.is(x - 1, 50, kBlack);
             changes += a != c;
             dark += a;
         }
         // Each gap inside the line gives two changes of colour, so four changes mean at least two
         // gaps. The dashes must also cover more than half of the row, but not all of it.
         EXPECT_GE(changes, 4);
         EXPECT_GT(dark, kSide / 2);
         EXPECT_LT(dark, kSide);
     }},
    {"dashes_far_finer_than_a_huge_line_draw_it_solid",
     [](EmfBuilder& b) {
         pen(b, 1, 1, 0, kBlack);
         // The line is 4,000,000,000 units long, more than a signed 32-bit difference can hold,
         // and 400 million pixels at this scale. The part in view must come out without gaps.
         b.record(EMR_MOVETOEX).pt32(-2000000000, 505);
         b.record(EMR_LINETO).pt32(2000000000, 505);
     },
     [](const Picture& p) {
         int dark = 0;
         for (int x = 0; x < kSide; ++x) dark += p.is(x, 50, kBlack);
         EXPECT_EQ(dark, kSide);
     }},
    {"wide_pen_is_wide",
     [](EmfBuilder& b) {
         pen(b, 1, 0, 100, kRed);
         b.record(EMR_MOVETOEX).pt32(0, 500);
         b.record(EMR_LINETO).pt32(1000, 500);
     },
     [](const Picture& p) {
         int red = 0;
         for (int y = 0; y < kSide; ++y) red += p.is(50, y, kRed);
         // 100 units are 10 pixels; one pixel either way is left to rounding at the two edges.
         EXPECT_GE(red, 9);
         EXPECT_LE(red, 11);
     }},
    {"chord_from_right_to_left_is_the_upper_half",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // The first point sets where the arc starts and the second where it ends. Arcs run
         // counterclockwise by default, so from the right end to the left one the curve passes
         // over the top.
         b.record(EMR_CHORD).rect(100, 100, 900, 900).pt32(900, 500).pt32(100, 500);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 30, kRed));
         EXPECT_TRUE(p.white(50, 70));
     }},
    {"chord_from_left_to_right_is_the_lower_half",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_CHORD).rect(100, 100, 900, 900).pt32(100, 500).pt32(900, 500);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 70, kRed));
         EXPECT_TRUE(p.white(50, 30));
     }},
    {"pie_of_a_quarter",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // Counterclockwise from the right end to the top sweeps the upper right quarter. The
         // pixels checked are 15 to either side of the centre (50, 50), well within the radius of
         // 40.
         b.record(EMR_PIE).rect(100, 100, 900, 900).pt32(900, 500).pt32(500, 100);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(65, 35, kRed));
         EXPECT_TRUE(p.white(35, 35));
         EXPECT_TRUE(p.white(65, 65));
     }},
    {"filled_path_with_winding_rule_fills_the_overlap",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // Both boxes are traced the same way round, so in their overlap, pixels 40 to 60, the
         // winding count is 2 and not 0, and it is filled. The alternate rule would leave it
         // empty.
         b.record(EMR_SETPOLYFILLMODE).u32(2);
         b.record(EMR_BEGINPATH);
         b.record(EMR_RECTANGLE).rect(100, 100, 600, 600);
         b.record(EMR_RECTANGLE).rect(400, 400, 900, 900);
         b.record(EMR_ENDPATH);
         b.record(EMR_FILLPATH).rect(100, 100, 900, 900);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 50, kRed));
         EXPECT_TRUE(p.is(20, 20, kRed));
         EXPECT_TRUE(p.white(80, 20));
     }},
    {"alternate_rule_leaves_the_overlap",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // Two polygons, eight points in all, then four points for each. No fill mode is set, so
         // the default alternate rule applies: a point in the overlap is inside both squares, an
         // even count, and stays white.
         b.record(EMR_POLYPOLYGON16).rect(100, 100, 900, 900).u32(2).u32(8).u32(4).u32(4);
         b.pt16(100, 100).pt16(600, 100).pt16(600, 600).pt16(100, 600);
         b.pt16(400, 400).pt16(900, 400).pt16(900, 900).pt16(400, 900);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.white(50, 50));
         EXPECT_TRUE(p.is(20, 20, kRed));
         EXPECT_TRUE(p.is(80, 80, kRed));
     }},
    {"clip_path_cuts_an_ellipse",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_BEGINPATH);
         b.record(EMR_ELLIPSE).rect(0, 0, 1000, 1000);
         b.record(EMR_ENDPATH);
         // Turns the path into the clip without painting it. The circle has its centre at pixel
         // (50, 50) and radius 50, while (3, 3) is about 66 away, so the box's corner is cut off.
         b.record(EMR_SELECTCLIPPATH).u32(5);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 50, kRed));
         EXPECT_TRUE(p.white(3, 3));
     }},
    {"arc_to_in_a_path_joins_the_current_position",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // From (100, 900) a line to the arc's start (900, 500), the upper half circle to
         // (100, 500), closed back: the upper half disc and the triangle below it.
         b.record(EMR_BEGINPATH);
         b.record(EMR_MOVETOEX).pt32(100, 900);
         b.record(EMR_ARCTO).rect(100, 100, 900, 900).pt32(900, 500).pt32(100, 500);
         b.record(EMR_CLOSEFIGURE);
         b.record(EMR_ENDPATH);
         b.record(EMR_FILLPATH).rect(100, 100, 900, 900);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(50, 30, kRed));
         // This pixel proves the joining line. The edge from (10, 90) to (90, 50) is at y 80 where
         // x is 30, so 70 lies inside the triangle; at x 80 the edge is at y 55, so (80, 80) is
         // outside. An arc that began a new figure would leave only the half disc.
         EXPECT_TRUE(p.is(30, 70, kRed));
         EXPECT_TRUE(p.white(80, 80));
     }},
    {"nop_raster_operation_draws_nothing",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_SETROP2).u32(11);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) { EXPECT_TRUE(p.white(50, 50)); }},
    {"black_raster_operation_draws_black",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         b.record(EMR_SETROP2).u32(1);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) { EXPECT_TRUE(p.is(50, 50, kBlack)); }},
    {"xor_on_white_inverts",
     [](EmfBuilder& b) {
         null_pen(b);
         brush(b, 1, 0, kRed);
         // Red combined with white paper: 0x000000FF xor 0x00FFFFFF is 0x00FFFF00, which is cyan
         // with red in the lowest byte.
         b.record(EMR_SETROP2).u32(7);
         b.record(EMR_RECTANGLE).rect(0, 0, 1000, 1000);
     },
     [](const Picture& p) { EXPECT_TRUE(p.is(50, 50, 0x00FFFF00)); }},
    {"polyline_to_starts_at_the_current_position",
     [](EmfBuilder& b) {
         pen(b, 1, 0, 60, kRed);
         b.record(EMR_MOVETOEX).pt32(0, 500);
         // The record holds a single point, so there is a line to draw only if the position set by
         // the move is taken as its start.
         b.record(EMR_POLYLINETO16).rect(0, 0, 0, 0).u32(1).pt16(1000, 500);
     },
     [](const Picture& p) {
         EXPECT_TRUE(p.is(10, 50, kRed));
         EXPECT_TRUE(p.is(90, 50, kRed));
     }},
};

class Pixels : public ::testing::TestWithParam<PixelCase> {};

// Each case starts from a fresh builder, so objects, clips and modes do not carry over from one
// case to the next.
TEST_P(Pixels, DrawnWhereTheFileSays) {
    EmfBuilder b;
    GetParam().records(b);
    GetParam().check(render(b.bytes()));
}

INSTANTIATE_TEST_SUITE_P(Render, Pixels, ::testing::ValuesIn(kPixelCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Counts elements and reports whether expat took the text as well-formed XML.
struct XmlCheck {
    bool ok = false;
    int elements = 0;
    std::string root;
    std::string error;
};

// The whole text goes in as one final piece, so expat also refuses a document that ends with
// elements still open. The handler has no captures and reaches the result through the user data
// pointer; the error must be read before the parser is freed.
XmlCheck parse_xml(const std::string& text) {
    XmlCheck c;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &c);
    XML_SetStartElementHandler(p, [](void* data, const XML_Char* name, const XML_Char**) {
        auto* c = static_cast<XmlCheck*>(data);
        // The first start tag in a document is its root; later ones only add to the count.
        if (c->elements++ == 0) c->root = name;
    });
    c.ok = XML_Parse(p, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    if (!c.ok) c.error = XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    return c;
}

TEST(Svg, DocumentHasTheFrameAsViewBoxAndItsSizeInMillimetres) {
    EmfBuilder b;
    brush(b, 1, 2, kBlue, 4);
    b.record(EMR_INTERSECTCLIPRECT).rect(0, 0, 500, 1000);
    b.record(EMR_ELLIPSE).rect(100, 100, 900, 900);
    emfrender::Scene scene;
    scene_of(b.bytes(), scene);
    std::string svg = emfrender::write_svg(scene);
    XmlCheck x = parse_xml(svg);
    ASSERT_TRUE(x.ok) << x.error << "\n" << svg;
    EXPECT_EQ(x.root, "svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 1000 1000\""), std::string::npos) << svg;
    // 1000 device pixels at ten to the millimetre make 100 mm.
    EXPECT_NE(svg.find("width=\"100.000mm\" height=\"100.000mm\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("<clipPath id=\"c0\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"url(#h0)\""), std::string::npos) << svg;
}

TEST(Svg, HairlineOutlineOfAFilledBoxIsClippedToTheBox) {
    EmfBuilder b;
    brush(b, 1, 0, kBlue);
    // No pen has been selected yet, so the outline is the default black hairline expected below as
    // #000000.
    b.record(EMR_RECTANGLE).rect(100, 100, 500, 500);
    pen(b, 2, 0, 40, kRed);
    b.record(EMR_RECTANGLE).rect(600, 600, 900, 900);
    brush(b, 3, 0, kRed);
    pen(b, 4, 0, 1, kRed);
    b.record(EMR_RECTANGLE).rect(100, 600, 500, 610);
    emfrender::Scene scene;
    scene_of(b.bytes(), scene);
    std::string svg = emfrender::write_svg(scene);
    // The hairline box: its fill, then its outline twice as wide inside the box's own clip.
    const std::string box = "M100 100L500 100L500 500L100 500Z";
    size_t fill = svg.find("<path d=\"" + box + "\" fill=\"#0000ff\" fill-rule=\"evenodd\"/>");
    size_t clip = svg.find("<clipPath id=\"b0\"><path d=\"" + box + "\" clip-rule=\"evenodd\"/></clipPath>");
    // Two pixels where vector-effect is drawn, else two of the hairline's width in device units
    // (1.25: one pixel at 800 pixels on the long side).
    size_t outline = svg.find("<path d=\"" + box + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2.5\" class=\"hl2\"");
    EXPECT_NE(fill, std::string::npos) << svg;
    EXPECT_NE(clip, std::string::npos) << svg;
    ASSERT_NE(outline, std::string::npos) << svg;
    EXPECT_LT(fill, outline);
    // The search starts at the outline, because the fill before it is expected to have no clip.
    // The clip cuts away the outer half of the doubled stroke and leaves a line of single width
    // inside the box.
    EXPECT_NE(svg.find("clip-path=\"url(#b0)\"", outline), std::string::npos) << svg;
    // A wide pen stays centred on the edge, in one element.
    EXPECT_NE(svg.find("<path d=\"M600 600L900 600L900 900L600 900Z\" fill=\"#0000ff\" fill-rule=\"evenodd\" stroke=\"#ff0000\""),
              std::string::npos)
        << svg;
    // A hairline of the fill's own colour is the fill alone.
    EXPECT_NE(svg.find("<path d=\"M100 600L500 600L500 610L100 610Z\" fill=\"#ff0000\" fill-rule=\"evenodd\"/>"),
              std::string::npos)
        << svg;
    // Only the first box may need such a clip: neither the wide pen nor the hairline in the fill's
    // colour gets one.
    EXPECT_EQ(svg.find("b1"), std::string::npos) << svg;
}

TEST(Svg, WarningsInACommentAreEscaped) {
    emfrender::Scene scene;
    // XML does not allow two hyphens in a row inside a comment, so this text copied unchanged
    // would make expat reject the document.
    scene.warnings.push_back({"a -- b <c> & d", -1});
    XmlCheck x = parse_xml(emfrender::write_svg(scene));
    EXPECT_TRUE(x.ok) << x.error;
}

TEST(Damaged, WhatCameBeforeTheDamageIsDrawnWithAWarning) {
    EmfBuilder b;
    null_pen(b);
    brush(b, 1, 0, kRed);
    b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    // Taken before the next record is appended, so it is the offset at which the damaged record
    // starts and which the warning has to name.
    size_t bad = b.offset();
    // Claims 0xFFFFFFFF points and holds none.
    b.record(EMR_POLYLINE).rect(0, 0, 0, 0).u32(0xFFFFFFFF);
    emfrender::Scene scene;
    emfrender::BuildInfo info = scene_of(b.bytes(), scene);
    EXPECT_EQ(info.status, emfrender::Status::Errors);
    ASSERT_FALSE(scene.warnings.empty());
    EXPECT_EQ(scene.warnings[0].offset, int64_t(bad)) << scene.warnings[0].text;
    EXPECT_NE(scene.warnings[0].text.find("error 9"), std::string::npos);
    Picture p;
    p.w = p.h = kSide;
    ASSERT_TRUE(emfrender::rasterise(scene, kSide, kSide, false, p.rgba));
    EXPECT_TRUE(p.is(30, 30, kRed));
}

TEST(Damaged, AFrameOfNoAreaShowsTheDrawing) {
    emftest::HeaderOptions h;
    // With no frame to go by, the extent has to come from the drawing itself. In the usual frame
    // the box would end at pixel 40 and the centre, checked below, would be white.
    h.frame = {0, 0, 0, 0};
    EmfBuilder b(h);
    null_pen(b);
    brush(b, 1, 0, kRed);
    b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    emfrender::Scene scene;
    scene_of(b.bytes(), scene);
    EXPECT_GT(scene.frame_w, 100);
    Picture p;
    p.w = p.h = kSide;
    ASSERT_TRUE(emfrender::rasterise(scene, kSide, kSide, false, p.rgba));
    EXPECT_TRUE(p.is(50, 50, kRed));
}

TEST(Damaged, NotAnEmfFileDrawsNothing) {
    std::vector<uint8_t> junk(200, 0x41);
    emfrender::Scene scene;
    EXPECT_EQ(scene_of(junk, scene).status, emfrender::Status::NotEmf);
}

TEST(Size, OneSideKeepsTheAspectRatioBothGiveExactlyThat) {
    emftest::HeaderOptions h;
    // Frame units are hundredths of a millimetre: 20000 x 10000 is 200 x 100 mm, which at ten
    // device pixels to the millimetre is 2000 x 1000 pixels.
    h.frame = {0, 0, 20000, 10000};
    h.device = {2000, 1000};
    h.millimetres = {200, 100};
    EmfBuilder b(h);
    emfrender::Scene scene;
    scene_of(b.bytes(), scene);
    struct Case {
        int w, h;
        double dpi;
        int want_w, want_h;
    };
    // With nothing given the long side becomes 800. One side fixes the other by the 2:1 shape:
    // width 300 gives height 150, height 50 gives width 100. Both sides are taken as they are,
    // even if that distorts. At 254 dpi, 200 mm is 2000 pixels.
    const Case cases[] = {{0, 0, 0, 800, 400}, {300, 0, 0, 300, 150}, {0, 50, 0, 100, 50},
                          {123, 45, 0, 123, 45}, {0, 0, 254, 2000, 1000}};
    for (const Case& c : cases) {
        int w = 0, hh = 0;
        emfrender::png_size(scene, c.w, c.h, c.dpi, w, hh);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << " dpi " << c.dpi;
        EXPECT_EQ(hh, c.want_h) << c.w << "x" << c.h << " dpi " << c.dpi;
    }
}

TEST(CEntryPoint, GivesPngAndSvgBytesAndWarnings) {
    EmfBuilder b;
    brush(b, 1, 0, kRed);
    // Here to cause a warning: the conversion still succeeds, and the text must reach the caller.
    b.record(EMR_EXTFLOODFILL).pt32(5, 5).u32(kRed).u32(0);
    std::vector<uint8_t> emf = b.bytes();
    uint8_t* out = nullptr;
    size_t n = 0;
    char* warnings = nullptr;
    emfrender_options o = EMFRENDER_OPTIONS_INIT;
    o.width = 40;
    ASSERT_EQ(emfrender_convert(emf.data(), emf.size(), EMFRENDER_PNG, &o, &out, &n, &warnings), EMFRENDER_OK);
    ASSERT_GT(n, 8u);
    EXPECT_EQ(std::memcmp(out, "\x89PNG\r\n\x1a\n", 8), 0);
    ASSERT_NE(warnings, nullptr);
    EXPECT_NE(std::string(warnings).find("flood fill"), std::string::npos) << warnings;
    // The caller owns both the output and the warning text and releases each with the library's
    // own function.
    emfrender_free(out);
    emfrender_free(warnings);
    ASSERT_EQ(emfrender_convert(emf.data(), emf.size(), EMFRENDER_SVG, nullptr, &out, &n, nullptr), EMFRENDER_OK);
    EXPECT_TRUE(parse_xml(std::string(reinterpret_cast<char*>(out), n)).ok);
    emfrender_free(out);
    const uint8_t junk[64] = {};
    // out still holds the address released above, so a null afterwards shows that the failing call
    // reset it.
    EXPECT_EQ(emfrender_convert(junk, sizeof junk, EMFRENDER_SVG, nullptr, &out, &n, nullptr), EMFRENDER_NOT_EMF);
    EXPECT_EQ(out, nullptr);
    // The input is the same junk, so this status shows that an unknown format is reported ahead of
    // unreadable input.
    EXPECT_EQ(emfrender_convert(junk, sizeof junk, 7, nullptr, &out, &n, nullptr), EMFRENDER_USAGE);
}

// Every corpus file gives a well-formed SVG and a PNG; damaged ones draw what came first.
class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, WellFormedSvgAndPng) {
    if (GetParam().empty()) GTEST_SKIP() << "the shared corpus is not at ../shared/corpus beside the project";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(emfhost::read_file(GetParam(), bytes));
    emfrender::Scene scene;
    emfrender::BuildInfo info = scene_of(bytes, scene);
    // A corrupted file may have lost even its header. Being refused is then a valid outcome, and
    // there is no scene to check.
    if (info.status == emfrender::Status::NotEmf) return;
    XmlCheck x = parse_xml(emfrender::write_svg(scene));
    EXPECT_TRUE(x.ok) << x.error;
    EXPECT_GE(x.elements, 1);
    int w = 0, h = 0;
    // Only the width is given, so the height follows each file's own proportions.
    emfrender::png_size(scene, 200, 0, 0, w, h);
    std::string png, error;
    EXPECT_TRUE(emfrender::write_png(scene, w, h, true, png, error)) << error;
}

std::vector<std::string> corpus() {
    std::vector<std::string> all = emftest::corpus_files("real");
    std::vector<std::string> bad = emftest::corpus_files("corrupted");
    all.insert(all.end(), bad.begin(), bad.end());
    // googletest reports a parameterised suite without any values as a failure, so one placeholder
    // stays in the list and its test is skipped.
    if (all.empty()) all.push_back("");
    return all;
}

INSTANTIATE_TEST_SUITE_P(Render, Corpus, ::testing::ValuesIn(corpus()), [](const auto& i) {
    std::string n = i.param.empty() ? "absent" : std::filesystem::path(i.param).parent_path().filename().string() +
                                                     "_" + std::filesystem::path(i.param).stem().string();
    // Test names may hold only letters, digits and underscores: my-file.emf in the folder real
    // becomes real_my_file. The folder's name keeps files with the same stem apart.
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
