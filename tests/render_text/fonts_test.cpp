/*
 * Checks which installed font stands in for a requested Windows face, and at what size. The first
 * tests try the substitution table alone, through substitute_for, with names passed through
 * face_as_sent where their reduced form matters. The later ones go through FontCache::resolve and
 * look at the file, CSS family and metrics it returns, so they depend on the fonts installed on
 * the machine.
 */
#include <gtest/gtest.h>

#include "render/text/fonts.h"

namespace emfrender::text {
namespace {

struct SubstituteCase {
    const char* name;
    std::string face_utf8;
    uint32_t code_page;
    const char* family;
    const char* windows_face;
};

// Letter case is ignored, and "ARIAL" gives back "Arial". The localised MS Gothic name comes with
// code page 1252, so the name itself has to lead to the Japanese font. "Foo Ming" is in no such
// entry: code page 950 picks its family and the name is kept as given.
const SubstituteCase kSubstitutes[] = {
    {"arial", "Arial", 1252, "Liberation Sans", "Arial"},
    {"upper_case_arial", "ARIAL", 1252, "Liberation Sans", "Arial"},
    {"helvetica", "Helvetica", 1252, "Liberation Sans", "Helvetica"},
    {"times_new_roman", "Times New Roman", 1252, "Liberation Serif", "Times New Roman"},
    {"courier_new", "Courier New", 1252, "Liberation Mono", "Courier New"},
    {"calibri", "Calibri", 1252, "Carlito", "Calibri"},
    {"cambria", "Cambria", 1252, "Caladea", "Cambria"},
    {"ms_gothic", "MS Gothic", 932, "Noto Sans CJK JP", "MS Gothic"},
    {"ms_gothic_localised", "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", 1252,
     "Noto Sans CJK JP", "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
    {"simsun_localised", "\xE5\xAE\x8B\xE4\xBD\x93", 936, "Noto Sans CJK SC", "\xE5\xAE\x8B\xE4\xBD\x93"},
    {"gulim_localised", "\xEA\xB5\xB4\xEB\xA6\xBC", 949, "Noto Sans CJK KR", "\xEA\xB5\xB4\xEB\xA6\xBC"},
    {"unknown_face_by_big5_set", "Foo Ming", 950, "Noto Sans CJK TC", "Foo Ming"},
    {"tahoma_from_wine", "Tahoma", 1252, "Tahoma", "Tahoma"},
    {"wingdings_from_wine", "Wingdings", 1252, "Wingdings", "Wingdings"},
};

class Substitutes : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(Substitutes, TableMatchesTheFaceAsSent) {
    const auto& c = GetParam();
    Substitute s;
    // The lookup gets the name cut down to low bytes, yet windows_face has to come back as the
    // full localised name.
    ASSERT_TRUE(substitute_for(face_as_sent(c.face_utf8), c.code_page, s));
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.windows_face, c.windows_face);
}

INSTANTIATE_TEST_SUITE_P(Text, Substitutes, ::testing::ValuesIn(kSubstitutes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Substitutes, UnknownLatinFaceIsLeftToFontconfig) {
    Substitute s;
    EXPECT_FALSE(substitute_for("Frutiger Next", 1252, s));
    EXPECT_FALSE(substitute_for("", 1252, s));
}

// The low bytes of U+FF2D and U+FF33 are 2D and 33, which read as "-3". The last input is written
// as two literals because "\x80B" would be taken as one longer hex escape.
TEST(Substitutes, FaceAsSentKeepsLowBytesUpToTheFirstZero) {
    EXPECT_EQ(face_as_sent("Arial"), "Arial");
    // U+FF2D U+FF33 U+0020 U+30B4 ...: the low bytes 2D 33 20 B4 ...
    EXPECT_EQ(face_as_sent("\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4"), "-3 \xB4");
    // U+4E00's low byte is 0: the name ends there.
    EXPECT_EQ(face_as_sent("A\xE4\xB8\x80" "B"), "A");
}

TEST(Fonts, StandInsAreInstalledAndMeasured) {
    FontCache cache;
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Calibri", "Cambria", "MS Gothic", "Tahoma",
                             "Symbol", "Wingdings"}) {
        FontRequest q;
        q.face8 = face;
        const ResolvedFont& f = cache.resolve(q);
        EXPECT_FALSE(f.file.empty()) << face;
        EXPECT_NE(cache.shaper(f.file, f.index), nullptr) << face;
        // The cell has to be taller than the em, otherwise heights given for the cell and for the
        // character would mean the same size.
        EXPECT_GT(f.metrics.ascent + f.metrics.descent, f.metrics.units_per_em) << face << ": no internal leading";
        EXPECT_EQ(f.css_family.rfind(std::string("'") + face + "'", 0), 0u) << f.css_family;
    }
    FontRequest arial;
    arial.face8 = "Arial";
    EXPECT_EQ(cache.resolve(arial).family, "Liberation Sans");
    EXPECT_EQ(cache.resolve(arial).css_family, "'Arial', 'Liberation Sans', sans-serif");
    arial.bold = true;
    // Bold has to lead to a font file of its own, not to the regular one.
    EXPECT_NE(cache.resolve(arial).file, cache.resolve(FontRequest{.face8 = "Arial"}).file);
}

TEST(Fonts, PictureFontsDrawPicturesOnlyInTheSymbolSet) {
    FontCache cache;
    for (const char* face : {"Wingdings", "WingDings", "Webdings"}) {
        // One cache answers both requests for a face, so the symbol flag has to keep their results
        // apart: with it the face gives the picture font from Wine's directory, without it a text
        // font from elsewhere.
        const ResolvedFont& pictures = cache.resolve(FontRequest{.face8 = face, .symbol_set = true});
        EXPECT_TRUE(pictures.symbol_glyphs) << face;
        EXPECT_NE(pictures.file.find("/usr/share/wine/fonts/"), std::string::npos) << face;
        const ResolvedFont& text = cache.resolve(FontRequest{.face8 = face});
        EXPECT_FALSE(text.symbol_glyphs) << face;
        EXPECT_EQ(text.file.find("/usr/share/wine/fonts/"), std::string::npos) << face;
        EXPECT_FALSE(text.file.empty()) << face;
    }
}

TEST(Fonts, CharacterHeightIsTheEmAndCellHeightHoldsTheInternalLeading) {
    FontCache cache;
    const FontMetrics& m = cache.resolve(FontRequest{.face8 = "Arial"}).metrics;
    EXPECT_DOUBLE_EQ(em_of_height(m, 100, false), 100);
    // With true the height is that of the cell, so the em is height * units_per_em / (ascent +
    // descent). With 1000 units per em and a cell of 1250, for instance, a height of 100 gives an
    // em of 80; with false it stays 100.
    double em = em_of_height(m, 100, true);
    EXPECT_LT(em, 100);
    EXPECT_NEAR(em * (m.ascent + m.descent) / m.units_per_em, 100, 1e-9);
}

}  // namespace
}  // namespace emfrender::text
