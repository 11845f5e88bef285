// Text runs of EMR_EXTTEXTOUTA/W, EMR_POLYTEXTOUTA/W and EMR_SMALLTEXTOUT as the host sees them.

#include <gtest/gtest.h>

#include <climits>

#include "text_fixtures.h"

namespace texttest {
namespace {

using Lines = std::vector<std::string>;

// The value is 0xFFFFFF, white. Runs of EMR_EXTTEXTOUTA/W open with this line, and the opaque
// option sends it a second time before the mode; the expected traces of the other text records do
// not have it.
const std::string kBk = "39 0108 16777215";  // background colour at section start
const std::string kUtf16 = "90 347078656";   // 0x14B00000
// The group around the default rcl of the fixtures, 1 2 3 4, and its use as the clip. A clipped
// run is closed by kFrameClip, so the two belong together in an expected trace.
const Lines kRcl = {"38 030A 24 1 2 3 4 0", "38 0309 1 2 3 4", "38 030B", "39 010A 1"};

// Placement, characters of the default font, the closing items of an unrotated run.
Lines run(const std::string& placement, const Lines& chars, const Lines& after_setup = {}) {
    // after_setup goes between the font lines and the first character. Rotated runs cannot use
    // this helper: they are placed by 0324 instead of 0312 and end with 38 0325 in place of 2 14,
    // so their cases spell the lines out.
    return cat({placement, "38 0400"}, {kNoFont, after_setup, chars, {"38 0401", "2 14"}});
}
// The UTF-16 line has to come after the character set line that ends kNoFont. Runs of
// EMR_POLYTEXTOUTW and 16-bit EMR_SMALLTEXTOUT do not send it, so their cases use run() although
// their strings are wide.
Lines wide_run(const std::string& placement, const Lines& chars) { return run(placement, chars, {kUtf16}); }

struct TraceCase {
    const char* name;
    // A plain function pointer, so the lambdas in the tables must not capture anything.
    void (*records)(EmfBuilder&);
    State state;
    // The complete trace in order, not an excerpt; an empty list means that the host sees no call.
    Lines want;
};

std::string case_name(const ::testing::TestParamInfo<TraceCase>& i) { return i.param.name; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TraceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own. The four tables of TraceCase are separate instantiations of its one
// test, so a change to Calls affects all of them.
class TextTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TextTrace, Calls) {
    EmfBuilder b;
    GetParam().records(b);
    // The state goes in through the after-section hook, before the first read, so the records
    // already meet it. Comparing whole traces makes an extra, missing or reordered call fail the
    // case.
    EXPECT_EQ(emftest::trace_of(b.bytes(), with_state(GetParam().state)), GetParam().want);
}

// With the reference point 10 20, a height of 20 gives the box 10, 20 - 20 = 0, 10 + 20 = 30, 20.
// The orientation is sent negated, as -900.
const Font kRotated{.height = 20, .orientation = 900};

// The 0312 line carries position, alignment and the full count, and a character with a spacing
// value is followed by 99 62 4 and that value. A count of 40000 is -25536 in 16 bits, so no
// character goes out, and 65537 leaves 1, so only A does. Positions wrap too: INT32_MAX + 10
// becomes -2147483639. Tab turns into 2 1 and CR, LF and VT into 2 5, while form feed, zero and
// 0x2028 stay characters and a surrogate pair goes out as two.
const TraceCase kExtText[] = {
    {"utf16_with_spacing",
     [](EmfBuilder& b) { write_text(b, {.units = units(u"Hi"), .dx = {10, 12}}); },
     {},
     cat({kBk}, {wide_run("38 0312 10 20 0 2", {"1 72", "99 62 4 10 0", "1 105", "99 62 4 12 0"})})},
    {"opaque_and_clipped",
     [](EmfBuilder& b) { write_text(b, {.options = 6, .units = units(u"A")}); },
     {},
     cat({kBk, kBk, "39 0107 2"}, {kRcl, wide_run("38 0312 10 20 0 1", {"1 65"}), kFrameClip})},
    {"opaque",
     [](EmfBuilder& b) { write_text(b, {.options = 2, .units = units(u"A")}); },
     {.bk_colour = 0x123456},
     cat({"39 0108 1193046", "39 0108 1193046", "39 0107 2"}, {wide_run("38 0312 10 20 0 1", {"1 65"})})},
    {"clipped",
     [](EmfBuilder& b) { write_text(b, {.options = 4, .units = units(u"A")}); },
     {},
     cat({kBk}, {kRcl, wide_run("38 0312 10 20 0 1", {"1 65"}), kFrameClip})},
    // Options are exact values: with other bits neither holds, and rcl is skipped.
    {"glyph_index_bits_give_neither",
     [](EmfBuilder& b) { write_text(b, {.options = 0x16, .units = units(u"A"), .dx = {7}}); },
     {},
     cat({kBk}, {wide_run("38 0312 10 20 0 1", {"1 65", "99 62 4 7 0"})})},
    {"pdy_bit_gives_neither",
     [](EmfBuilder& b) { write_text(b, {.options = 0x2004, .units = units(u"A")}); },
     {},
     cat({kBk}, {wide_run("38 0312 10 20 0 1", {"1 65"})})},
    {"grayed_bit_gives_neither",
     [](EmfBuilder& b) { write_text(b, {.options = 0x07, .units = units(u"A")}); },
     {},
     cat({kBk}, {wide_run("38 0312 10 20 0 1", {"1 65"})})},
    {"no_chars", [](EmfBuilder& b) { write_text(b, {}); }, {}, {kBk, "2 14"}},
    {"no_chars_rotated", [](EmfBuilder& b) { write_text(b, {}); }, {.font = kRotated}, {kBk, "38 0325"}},
    {"no_chars_update_cp_keeps_reference", [](EmfBuilder& b) { write_text(b, {.options = 6}); },
     {.align = 1, .current = {{100, 50}}},
     cat({kBk, kBk, "39 0107 2"}, {kRcl, {"39 0317 10 20", "2 14"}, kFrameClip})},
    // Only the low 16 bits of nChars count, as a signed number; 0x312 carries all 32 bits.
    {"count_negative_in_16_bits",
     [](EmfBuilder& b) { write_text(b, {.units = units(u"AB"), .n_chars = 40000}); },
     {},
     cat({kBk, "20 9"}, {wide_run("38 0312 10 20 0 40000", {})})},
    {"count_65537_sends_one",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"AB"), .n_chars = 65537}); },
     {},
     cat({kBk, "20 9"}, {run("38 0312 10 20 0 65537", {"1 65"})})},
    {"update_cp_adds_and_moves_current",
     [](EmfBuilder& b) {
         // The point is added to the current position, 100 + 5 and 50 + 5, and 39 0317 makes the
         // sum 105 55 the new current position.
         write_text(b, {.x = 5, .y = 5, .units = units(u"A")});
         // The same 5 5 now lands on 110 60, which holds only if the first record's move was kept.
         // A run that still started from 100 50 would repeat 105 55.
         write_text(b, {.x = 5, .y = 5, .units = units(u"B")});
     },
     {.align = 1, .current = {{100, 50}}},
     cat({kBk, "38 0312 105 55 1 1", "38 0400"},
         {kNoFont,
          {kUtf16, "1 65", "38 0401", "39 0317 105 55", "2 14", kBk, "38 0312 110 60 1 1", "38 0400"},
          kNoFont,
          {kUtf16, "1 66", "38 0401", "39 0317 110 60", "2 14"}})},
    {"rotated",
     [](EmfBuilder& b) { write_text(b, {.units = units(u"A")}); },
     {.font = kRotated},
     cat({kBk, "38 0324 10 0 30 20 20 50 -900 10 20 0", "38 0400"},
         {Lines(kNoFont.begin(), kNoFont.end() - 1), {"141 9 20 0 0", "90 350486784", kUtf16, "1 65", "38 0401",
                                                     "38 0325"}})},
    {"rotated_update_cp_takes_reference_as_read",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"A")}); },
     {.font = Font{.orientation = -450}, .align = 1, .current = {{100, 50}}},
     cat({kBk, "38 0324 10 20 10 20 20 50 450 10 20 0", "38 0400"},
         {kNoFont, {"1 65", "38 0401", "39 0317 10 20", "38 0325"}})},
    // The string is one byte longer than the record: reported, then sent as read (the
    // fifth byte is the type of the EMR_EOF record that follows).
    {"string_past_record_end",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"ABCD"), .n_chars = 5}); },
     {},
     cat({kBk, "20 9"}, {run("38 0312 10 20 0 5", {"1 65", "1 66", "1 67", "1 68", "1 14"})})},
    // Save areas come from the host: extreme values wrap at 32 bits.
    {"rotated_extreme_height_and_orientation_wrap",
     [](EmfBuilder& b) { write_text(b, {.units = units(u"A")}); },
     {.font = Font{.height = INT32_MIN, .orientation = INT32_MIN}},
     cat({kBk, "38 0324 10 -2147483628 -2147483638 20 20 50 -2147483648 10 20 0", "38 0400"},
         {Lines(kNoFont.begin(), kNoFont.end() - 1),
          {"141 9 2147483648 0 0", "90 350486784", kUtf16, "1 65", "38 0401", "38 0325"}})},
    {"update_cp_extreme_current_wraps",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"A")}); },
     {.align = 1, .current = {{INT32_MAX, INT32_MIN}}},
     cat({kBk, "38 0312 -2147483639 -2147483628 1 1", "38 0400"},
         {kNoFont, {"1 65", "38 0401", "39 0317 -2147483639 -2147483628", "2 14"}})},
    {"control_codes_8bit",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x41, 9, 0x42, 13, 10, 11, 12, 0}}); },
     {},
     cat({kBk}, {run("38 0312 10 20 0 8", {"1 65", "2 1", "1 66", "2 5", "2 5", "2 5", "1 12", "1 0"})})},
    {"control_codes_16bit",
     [](EmfBuilder& b) { write_text(b, {.units = {0x41, 9, 0x42, 13, 10, 0x2028, 0xD83D, 0xDE00}}); },
     {},
     cat({kBk}, {wide_run("38 0312 10 20 0 8",
                          {"1 65", "2 1", "1 66", "2 5", "2 5", "1 8232", "1 55357", "1 56832"})})},
};
// case_name turns the name field into part of the test name, so names within a table must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ExtTextOut, TextTrace, ::testing::ValuesIn(kExtText), case_name);

// 8-bit strings in the double-byte sets: a lead byte and the byte after it are one
// character and take one spacing value.
const Lines kSjisSetup = {"141 8 2 0 0", "141 8 3 0 0", "141 8 4 0 0", "141 8 12 0 0", "90 329515008"};
// A pair is sent as lead byte * 256 + second byte: 0x82 0xA0 gives 33440. It uses up one spacing
// value, so the A after it takes 20 and the 30 is left unsent. With character set 0 the same three
// bytes are three characters with three values.
const TraceCase kDoubleByte[] = {
    {"shift_jis_pair_takes_one_value",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x82, 0xA0, 0x41}, .dx = {10, 20, 30}}); },
     {.font = Font{.charset = 128}},
     cat({kBk, "38 0312 10 20 0 3", "38 0400"},
         {kSjisSetup, {"1 33440", "99 62 4 10 0", "1 65", "99 62 4 20 0", "38 0401", "2 14"}})},
    {"ansi_has_no_pairs",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x82, 0xA0, 0x41}, .dx = {10, 20, 30}}); },
     {},
     cat({kBk}, {run("38 0312 10 20 0 3",
                     {"1 130", "99 62 4 10 0", "1 160", "99 62 4 20 0", "1 65", "99 62 4 30 0"})})},
    {"lead_byte_in_last_unit_goes_alone",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x41, 0x82}}); },
     {.font = Font{.charset = 128}},
     cat({kBk, "38 0312 10 20 0 2", "38 0400"}, {kSjisSetup, {"1 65", "1 130", "38 0401", "2 14"}})},
    {"wide_strings_never_pair",
     [](EmfBuilder& b) { write_text(b, {.units = {0x82, 0xA0}}); },
     {.font = Font{.charset = 128}},
     cat({kBk, "38 0312 10 20 0 2", "38 0400"}, {kSjisSetup, {kUtf16, "1 130", "1 160", "38 0401", "2 14"}})},
    {"hangul_skips_c9",
     [](EmfBuilder& b) {
         // 0xC9 is no lead byte here, so it goes out alone as 201 and the 0x41 after it as 65. Its
         // neighbours on both sides do pair: 0xC841 is 51265 and 0xCA41 is 51777.
         write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0xC9, 0x41, 0xC8, 0x41, 0xCA, 0x41}});
     },
     {.font = Font{.charset = 129}},
     cat({kBk, "38 0312 10 20 0 6", "38 0400"},
         {Lines(kNoFont.begin(), kNoFont.end() - 1), {"90 330629120", "1 201", "1 65", "1 51265", "1 51777"},
          {"38 0401", "2 14"}})},
};
INSTANTIATE_TEST_SUITE_P(DoubleByte, TextTrace, ::testing::ValuesIn(kDoubleByte), case_name);

// The new current position comes after the frame clip here, whereas EMR_EXTTEXTOUTA/W sends it
// before the closing item of the run. Half the height is cut to a whole number: 21 gives 10, so 10
// 20 moves to 20 30. At INT32_MAX the half is 1073741823, and adding it to an x of INT32_MAX wraps
// to -1073741826.
const TraceCase kPolyText[] = {
    // Only the first of three strings; no background colour, no UTF-16 code, count 0.
    {"three_strings_only_first",
     [](EmfBuilder& b) {
         // All three entries point at the one string at offset 160, so sending more than the first
         // would repeat 72 and 105 in the trace.
         write_text(b, {.type = EMR_POLYTEXTOUTW, .units = units(u"Hi"), .strings = 3});
         // A record behind the text shows that reading goes on at the next record, past the two
         // entries that were not used. 0x00010203 is the 66051 expected at the end.
         b.record(EMR_SETBKCOLOR).u32(0x00010203);
     },
     {},
     cat(run("38 0312 10 20 0 0", {"1 72", "1 105"}), {{"39 0108 66051"}})},
    {"opaque_sends_only_the_mode",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTA, .options = 2, .units = units(u"A")}); },
     {},
     cat({"39 0107 2"}, {run("38 0312 10 20 0 0", {"1 65"})})},
    {"spacing_values",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTA, .units = units(u"AB"), .dx = {3, 4}}); },
     {},
     run("38 0312 10 20 0 0", {"1 65", "99 62 4 3 0", "1 66", "99 62 4 4 0"})},
    {"update_cp_adds_current",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTA, .options = 4, .units = units(u"A")}); },
     {.align = 1, .current = {{100, 50}}},
     cat(kRcl, {run("38 0312 110 70 1 0", {"1 65"}), kFrameClip, {"39 0317 110 70"}})},
    // Rotated with TA_BASELINE | TA_UPDATECP: the box is rclBounds; the current position
    // is the reference point moved by half the height; it comes after the clip reset.
    {"rotated_baseline_update_cp",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTA, .options = 4, .units = units(u"A")}); },
     {.font = Font{.height = 21, .orientation = 450}, .align = 0x19},
     cat(kRcl, {{"38 0324 5 6 55 16 36 0 -450 5 6 0", "38 0400"},
                Lines(kNoFont.begin(), kNoFont.end() - 1),
                {"141 9 21 0 0", "90 350486784", "1 65", "38 0401", "38 0325"},
                kFrameClip,
                {"39 0317 20 30"}})},
    {"rotated_baseline_extreme_height_wraps",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTA, .x = INT32_MAX, .units = units(u"A")}); },
     {.font = Font{.height = INT32_MAX, .orientation = 1}, .align = 0x19},
     cat({"38 0324 5 6 55 16 36 0 -1 5 6 0", "38 0400"},
         {Lines(kNoFont.begin(), kNoFont.end() - 1),
          {"141 9 2147483647 0 0", "90 350486784", "1 65", "38 0401", "38 0325", "39 0317 -1073741826 1073741843"}})},
    {"no_chars_ends_the_run",
     [](EmfBuilder& b) { write_text(b, {.type = EMR_POLYTEXTOUTW, .options = 4}); },
     {.align = 1, .current = {{7, 8}}},
     cat(kRcl, {{"2 14"}, kFrameClip, {"39 0317 10 20"}})},
};
INSTANTIATE_TEST_SUITE_P(PolyTextOut, TextTrace, ::testing::ValuesIn(kPolyText), case_name);

// Options are tested as single bits here: 0x0A still counts as opaque, while an extra bit in
// EMR_EXTTEXTOUTW cancels the option. Tab and CR stay characters 9 and 13. The update bit of the
// alignment is passed on in the 0312 line, but the point stays 10 20 and no 39 0317 follows. A
// count of zero drops the mode and the clip along with the text.
const TraceCase kSmallText[] = {
    {"small_chars_clipped",
     [](EmfBuilder& b) { write_small_text(b, {.options = 0x204, .units = {0x41, 9, 0x42}}); },
     {},
     cat(kRcl, {run("38 0312 10 20 0 0", {"1 65", "1 9", "1 66"}), kFrameClip})},
    // Without a rectangle the 16-bit string starts at 36; the frame clip still follows.
    {"no_rect_clipped",
     [](EmfBuilder& b) { write_small_text(b, {.options = 0x104, .units = {9, 13}}); },
     {.align = 0x19},
     cat(run("38 0312 10 20 25 0", {"1 9", "1 13"}), {kFrameClip})},
    {"opaque_skips_the_rectangle",
     [](EmfBuilder& b) { write_small_text(b, {.options = 0x0A, .units = {0x263A}}); },
     {},
     cat({"39 0107 2"}, {run("38 0312 10 20 0 0", {"1 9786"})})},
    {"rotated_font_still_unrotated_run",
     [](EmfBuilder& b) { write_small_text(b, {.options = 0x200, .units = {0x41}}); },
     {.font = kRotated, .align = 1, .current = {{100, 50}}},
     cat({"38 0312 10 20 1 0", "38 0400"},
         {Lines(kNoFont.begin(), kNoFont.end() - 1), {"141 9 20 0 0", "90 350486784", "1 65", "38 0401", "2 14"}})},
    {"no_chars_sends_nothing",
     [](EmfBuilder& b) { write_small_text(b, {.options = 0x206, .units = {}}); },
     {},
     {}},
};
INSTANTIATE_TEST_SUITE_P(SmallTextOut, TextTrace, ::testing::ValuesIn(kSmallText), case_name);

// The font set-up of a one-character EMR_EXTTEXTOUTA.
struct FontCase {
    const char* name;
    Font font;
    // Only the lines between 38 0400 and the first character; the test adds the rest.
    Lines setup;
};
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }
// Kept apart from TextTrace because these cases vary nothing but the font; the record is the same
// for each of them.
class FontSetup : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontSetup, Calls) {
    EmfBuilder b;
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x78}});
    // 0x78 is the 120 sent as the character. The fonts in the table leave the orientation at 0,
    // which the unrotated 0312 placement relies on.
    Lines want = cat({kBk, "38 0312 10 20 0 1", "38 0400"}, {GetParam().setup, {"1 120", "38 0401", "2 14"}});
    EXPECT_EQ(emftest::trace_of(b.bytes(), with_state({.font = GetParam().font})), want);
}

// The switches are 2 for bold, 3 for italic, 4 for underline and 12 for strike-out. Each run turns
// them all off before turning any on, so a plain font after a bold one does not inherit the
// weight.
const Lines kOff = {"141 8 2 0 0", "141 8 3 0 0", "141 8 4 0 0", "141 8 12 0 0"};
// After kOff come the switches that are on, then the height unless it is 0, the character set, and
// the face name unless it is empty. The number before the name is the high four bits of
// pitch_family plus one: 0x22 gives 3 and 0x5F gives 6, while 0x72 falls back to 1. Switch bytes
// other than 1 also count as on, as 2 and 0xFF show.
const FontCase kFonts[] = {
    {"italic_underline_swiss",
     {.height = 240, .weight = 400, .italic = 1, .underline = 1, .pitch_family = 0x22, .face = "Arial"},
     cat(kOff, {{"141 8 3 1 0", "141 8 4 1 0", "141 9 240 0 0", "90 350486784", "32 3 Arial"}})},
    {"weight_699_is_not_bold", {.weight = 699}, cat(kOff, {{"90 350486784"}})},
    {"weight_700_is_bold", {.weight = 700}, cat(kOff, {{"141 8 2 1 0", "90 350486784"}})},
    {"negative_weight_is_not_bold", {.weight = -1000}, cat(kOff, {{"90 350486784"}})},
    {"every_switch",
     {.height = 100, .weight = 900, .italic = 2, .underline = 0xFF, .strike_out = 1, .charset = 2},
     cat(kOff, {{"141 8 2 1 0", "141 8 3 1 0", "141 8 4 1 0", "141 8 12 1 0", "141 9 100 0 0", "90 536871168"}})},
    {"empty_face_sends_no_name", {.charset = 255, .pitch_family = 0x31}, cat(kOff, {{"90 297074944"}})},
    {"family_bits_only",
     {.charset = 136, .pitch_family = 0x5F, .face = "Wingdings"},
     cat(kOff, {{"90 330694656", "32 6 Wingdings"}})},
    {"unknown_family_is_dont_care", {.charset = 134, .pitch_family = 0x72, .face = "x"},
     cat(kOff, {{"90 329777152", "32 1 x"}})},
    // A name of all 32 bytes has no terminator in the field: it gets one after them.
    {"face_of_32_bytes",
     {.face = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
     cat(kOff, {{"90 350486784", "32 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}})},
};
INSTANTIATE_TEST_SUITE_P(Fonts, FontSetup, ::testing::ValuesIn(kFonts),
                         [](const auto& i) { return std::string(i.param.name); });

// Text inside a path leaves the path's group and enters a new one; the fill that ends
// the path then draws nothing, and the next path's fill is drawn again.
TEST(TextInPath, LeavesAndReentersTheGroup) {
    EmfBuilder b;
    b.record(EMR_BEGINPATH);
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"A")});
    b.record(EMR_ENDPATH);
    b.record(EMR_FILLPATH).rect(1, 2, 3, 4);
    // A second path without text shows that the dropped fill concerns only the path that held the
    // text.
    b.record(EMR_BEGINPATH);
    b.record(EMR_LINETO).pt32(9, 9);
    b.record(EMR_ENDPATH);
    b.record(EMR_FILLPATH).rect(5, 6, 7, 8);
    const std::string group = "38 030A 24 1 2 3 4 0";
    // The first group already carries 1 2 3 4, the rectangle of the EMR_FILLPATH that comes later
    // in the file. It is closed before the first line of the text and opened again with the same
    // box after 2 14. Only the second fill ends in 38 030D 2; the first leaves no line at all.
    Lines want = cat({group, "38 030B", kBk}, {run("38 0312 10 20 0 1", {"1 65"}),
                                               {group, "38 030B", "38 030A 24 5 6 7 8 0", "38 0318 9 9", "38 030B",
                                                "38 030D 2"}});
    EXPECT_EQ(emftest::trace_of(b.bytes()), want);
}

// Text of a path that becomes the clip, with no fill or stroke after it, does not keep the
// next path from being drawn.
TEST(TextInPath, ClipPathWithTextLeavesTheNextPathDrawn) {
    EmfBuilder b;
    b.record(EMR_BEGINPATH);
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"A")});
    b.record(EMR_ENDPATH);
    // The path is used up here without a fill or stroke record, so the text in it must not cost
    // the second path its closing 38 030D 2.
    b.record(EMR_SELECTCLIPPATH).u32(1);
    b.record(EMR_BEGINPATH);
    b.record(EMR_LINETO).pt32(9, 9);
    b.record(EMR_ENDPATH);
    b.record(EMR_FILLPATH).rect(5, 6, 7, 8);
    Lines got = emftest::trace_of(b.bytes());
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(Lines(got.end() - 5, got.end()),
              (Lines{"39 010A 1", "38 030A 24 5 6 7 8 0", "38 0318 9 9", "38 030B", "38 030D 2"}));
}

// The group that takes the path on after the text has the item's fixed size and last word,
// whatever the save area holds there.
TEST(TextInPath, ReenteredGroupHasItsFixedSizeAndLastWord) {
    emftest::RunOptions opts;
    opts.after_section = [](emftest::HostSession& h) {
        auto d = h.get_data();
        auto put = [&d](size_t at, uint32_t v) {
            for (size_t i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
        };
        constexpr size_t kPathBoundsAt = 172, kInPathAt = 196;
        // Marks the path as open directly in the save area, so the text takes the path branch
        // without an EMR_BEGINPATH in the file.
        put(kInPathAt, 1);
        // The six words fill 172 to 195, right up to the flag at 196. Each has a different value,
        // so a shifted or swapped word would show in the trace.
        for (size_t i = 0; i < 6; ++i) put(kPathBoundsAt + 4 * i, 0xDEAD0000u + uint32_t(i));
        // d is a copy of the save area; the changes reach the session only through this call.
        h.set_data(d);
    };
    EmfBuilder b;
    // No characters are needed: even an empty run closes the group before it and opens it again
    // afterwards, which puts the two lines at the ends of the trace.
    write_text(b, {.type = EMR_EXTTEXTOUTA});
    Lines got = emftest::trace_of(b.bytes(), opts);
    ASSERT_FALSE(got.empty());
    // The trace prints the box as signed numbers, so 0xDEAD0000 appears as -559087616.
    const int32_t base = int32_t(0xDEAD0000u);
    EXPECT_EQ(got.front(), "38 030B");
    // Words 1 to 4 come from the save area, while 24 and 0 stand where words 0 and 5 held
    // 0xDEAD0000 and 0xDEAD0005.
    EXPECT_EQ(got.back(), "38 030A 24 " + std::to_string(base + 1) + " " + std::to_string(base + 2) + " " +
                              std::to_string(base + 3) + " " + std::to_string(base + 4) + " 0");
}

// EMR_SMALLTEXTOUT leaves the output flag clear: the host is not asked to stop after it.
TEST(SmallTextOut, AsksNoBreak) {
    EmfBuilder b;
    // This record comes first so that a break question after it would add a stop, and with it a
    // third read status.
    write_small_text(b, {.options = 0x200, .units = {0x41}});
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = units(u"A")});
    emftest::RunOptions opts;
    opts.break_every = 1;
    auto r = emftest::convert(b.bytes(), opts);
    // One stop after the EMR_EXTTEXTOUTA, then the EMR_EOF.
    EXPECT_EQ(r.read_statuses, (std::vector<uint16_t>{0, 0}));
    size_t questions = 0;
    // The comparison adds 1 for a record question and 0 for other kinds of break call, which are
    // not counted.
    for (const auto& c : emftest::calls_of(r, EMF_RTN_BREAK)) questions += c.args.at(0) == EMF_BREAK_RECORD;
    EXPECT_EQ(questions, 1u);
}

}  // namespace
}  // namespace texttest

namespace texttest {
namespace {

// EMR_EXTCREATEFONTINDIRECTW with a LOGFONTW, then EMR_SELECTOBJECT of it.
void select_font(EmfBuilder& b, uint32_t handle, int32_t height, int32_t orientation, int32_t weight,
                 uint8_t italic, uint8_t charset, uint8_t pitch_family, std::u16string_view face) {
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(handle);
    // The order of LOGFONTW: height, width, escapement, orientation, weight. Width and escapement
    // stay 0.
    b.i32(height).i32(0).i32(0).i32(orientation).i32(weight);
    // The zeros are underline and strike-out before the character set, and output precision, clip
    // precision and quality after it.
    b.u8(italic).u8(0).u8(0).u8(charset).u8(0).u8(0).u8(0).u8(pitch_family);
    // The face field always takes 32 units, so face must not be longer than that; a shorter name
    // is ended by the zeros.
    b.utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(handle);
}

// The font set-up follows the font the file selects.
TEST(SelectedFont, SetsUpTheRun) {
    EmfBuilder b;
    // The height arrives without its sign, as 141 9 240. Character set 128 makes the two bytes of
    // the next string one character, 33440, and 0x31 gives family 4.
    select_font(b, 1, -240, 0, 700, 1, 128, 0x31, u"MS Gothic");
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x82, 0xA0}});
    // A font selected with height 0 is set up with 100, unlike a 0 placed straight into the save
    // area, which sends no height line. The rotated box uses the same 100: 20 - 100 = -80 and 10 +
    // 100 = 110.
    select_font(b, 2, 0, 900, 400, 0, 0, 0, u"");
    write_text(b, {.type = EMR_EXTTEXTOUTA, .units = {0x41}});
    // The second kOff has no switch turned on after it: bold and italic of the first font are
    // gone, and the empty face sends no name line.
    Lines want = cat({kBk, "38 0312 10 20 0 2", "38 0400"},
                     {kOff,
                      {"141 8 2 1 0", "141 8 3 1 0", "141 9 240 0 0", "90 329515008", "32 4 MS Gothic", "1 33440",
                       "38 0401", "2 14", kBk, "38 0324 10 -80 110 20 20 50 -900 10 20 0", "38 0400"},
                      kOff,
                      {"141 9 100 0 0", "90 350486784", "1 65", "38 0401", "38 0325"}});
    EXPECT_EQ(emftest::trace_of(b.bytes()), want);
}

}  // namespace
}  // namespace texttest
