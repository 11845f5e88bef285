// The trace decoders: every field named and shown in its fixed text form, payloads of an
// unexpected size shown as bytes, characters read in the character set last announced.

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "trace/sink.h"

namespace {

using emfhost::Call;

// Feeds hand-made Call values to the trace decoders and compares the lines they give with fixed
// text. The small builders put together a call's arguments and its payload, low byte first;
// line_of then takes it through view, description and text. The table runs as one parameterised
// test per row, each without memory of the others. The later tests pass calls through a
// TraceWriter, where the character set carries over from one call to the next, and hold the quick
// formatters against the described lines.
std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
    std::vector<uint8_t> out;
    // Shifting fixes the byte order whatever machine runs the test: 0x00FF0000 is stored as 00 00
    // FF 00.
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// An empty payload is marked as null, so this helper cannot make a payload that is present but has
// no bytes.
Call call(int routine, std::vector<uint32_t> args, std::vector<uint8_t> payload = {}) {
    Call c;
    c.routine = routine;
    c.args = std::move(args);
    c.payload = std::move(payload);
    // Asks c.payload and not the parameter, which the line above has moved from.
    c.null_payload = c.payload.empty();
    return c;
}

// The declared size in the second argument is taken from the payload, so the two agree. A test
// that needs them to differ writes out call() itself or changes args[1] afterwards.
Call item(uint16_t code, std::vector<uint8_t> payload) {
    // Read before the call because function arguments are evaluated in no fixed order: inside it,
    // the size might be taken after the payload had been moved away.
    uint32_t size = uint32_t(payload.size());
    return call(EMF_RTN_ITEM, {code, size}, std::move(payload));
}
// Codes are read apart from those of items: 0x101 is a pen here but a stock_pen when it comes
// through item().
Call attr(uint16_t code, std::vector<uint8_t> payload) {
    uint32_t size = uint32_t(payload.size());
    return call(EMF_RTN_ATTR, {code, size}, std::move(payload));
}

// Describes one call on its own, so the character set that a writer would remember has to be
// handed in; 0 stands for none announced. The vector of widened arguments is declared here so that
// it lives until the line is finished.
std::string line_of(const Call& c, uint32_t charset = 0) {
    std::vector<uint64_t> args;
    emfhost::CallView v = emfhost::view_of(c, args);
    v.charset = charset;
    return emfhost::text_line(emfhost::describe(v));
}

// One row of the table. The charset is the one in force before the call, and the wanted line has
// no line break, since the sinks add that.
struct Case {
    const char* name;
    Call call;
    uint32_t charset;
    const char* want;
};

// Makes a block of zeros and writes 32-bit values at the given byte offsets. Nothing checks the
// range, so an offset may be at most size - 4: 192 is the last that fits in 196 bytes.
std::vector<uint8_t> description(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> at) {
    std::vector<uint8_t> d(size, 0);
    for (const auto& [off, v] : at)
        for (int i = 0; i < 4; ++i) d[off + i] = uint8_t(v >> (8 * i));
    return d;
}

// Signed fields are given as two's complement, so 0xFFFFFFFA is -6 and 0xFFFFFC7C is -900. A
// transform ratio has its numerator in the high half and its denominator in the low: 0x00030004
// gives 3/4. The third word of a brush is a hatch, a pattern or an image according to its style.
// Alignment 0x19 splits into baseline (0x18) and update_cp (0x01), with left as the zero case. In
// the large descriptions, words that are not zero and have no field name appear as @offset, so no
// value is lost.
const Case kCases[] = {
    {"transform_list_of_two",
     item(0x109, words({2, 0xFC, 1, 2, 5, 0xFFFFFFFAu, 0x00010002, 0xFFFF0001u, 0x00000001, 0x00030004, 0,
                        1, 0, 0, 0, 0, 0x00010001, 0x00010001, 1, 1, 0})),
     0,
     "38 item 0x0109 transform count=2 first={flags=offset_x|offset_y|m11|m22|m21|m12 origin=(1,2) offset=(5,-6) "
     "m11=1/2 m22=-1/1 m21=0/1 m12=3/4} second={flags=identity origin=(0,0) offset=(0,0) m11=1/1 m22=1/1 m21=0/1 "
     "m12=0/1}"},
    {"transform_flags_without_a_name", item(0x109, words({1, 0x302, 0, 0, 0, 0, 1, 1, 1, 1, 0})), 0,
     "38 item 0x0109 transform count=1 first={flags=0x302 origin=(0,0) offset=(0,0) m11=0/1 m22=0/1 m21=0/1 "
     "m12=0/1}"},
    {"hatched_brush", attr(0x102, words({2, 0x00FF0000, 5})), 0,
     "39 attr 0x0102 brush style=hatched colour=0x00FF0000 hatch=diagcross"},
    {"mono_pattern_brush", attr(0x102, words({3, 0x000000FF, 7})), 0,
     "39 attr 0x0102 brush style=mono_pattern colour=0x000000FF pattern=7"},
    {"image_pattern_brush", attr(0x102, words({8, 0, 3})), 0,
     "39 attr 0x0102 brush style=image_pattern colour=0x00000000 image=3"},
    {"hatch_out_of_range", attr(0x102, words({2, 0, 6})), 0,
     "39 attr 0x0102 brush style=hatched colour=0x00000000 hatch=unknown(6)"},
    {"pen_styles", attr(0x101, words({4, 3, 0xFFFFFFFFu, 0x02010203})), 0,
     "39 attr 0x0101 pen style=dashdotdot width=(3,-1) colour=0x02010203"},
    {"stock_pen", item(0x101, words({5, 0, 0, 0x00FFFFFF})), 0,
     "38 item 0x0101 stock_pen style=null width=(0,0) colour=0x00FFFFFF"},
    {"pattern_colours", attr(0x108, words({0x00FF0000, 4, 32})), 0,
     "39 attr 0x0108 bk_colour second_colour=0x00FF0000 pattern=4 bits_size=32"},
    {"modes", attr(0x105, words({7})), 0, "39 attr 0x0105 rop2 rop2=xorpen"},
    {"clip_state", attr(0x10A, words({1})), 0, "39 attr 0x010A clip state=on"},
    {"brush_origin", attr(0x10F, words({12, 1000, 800, 0xFFFFFFFDu, 4})), 0,
     "39 attr 0x010F brush_origin frame=(1000,800) origin=(-3,4)"},
    {"text_begin_alignment", item(0x312, words({10, 20, 0x19, 3})), 0,
     "38 item 0x0312 text_begin at=(10,20) align=left|baseline|update_cp count=3"},
    {"text_begin_centre_bottom", item(0x312, words({0, 0, 0x0E, 0})), 0,
     "38 item 0x0312 text_begin at=(0,0) align=center|bottom count=0"},
    {"rotated_text", item(0x324, words({0, 0, 100, 20, 36, 100, 0xFFFFFC7Cu, 5, 6, 0})), 0,
     "38 item 0x0324 text_begin_rotated box=(0,0,100,20) constant=36 width=100 minus_orientation=-900 at=(5,6)"},
    {"angle_arc", item(0x320, words({0, 0, 20, 20, 450, 1350})), 0,
     "38 item 0x0320 angle_arc_cw box=(0,0,20,20) start_tenths=450 end_tenths=1350"},
    {"group_and_draw_mode", item(0x30A, words({24, 1, 2, 3, 4, 0})), 0, "38 item 0x030A group_begin bounds=(1,2,3,4)"},
    {"no_payload", item(0x30B, {}), 0, "38 item 0x030B group_end"},
    {"unknown_code", item(0x3FF, words({1})), 0, "38 item 0x03FF unknown size=4 bytes=01000000"},
    {"wrong_size_is_not_over_read", item(0x303, words({1, 2, 3})), 0,
     "38 item 0x0303 ellipse size=12 bytes=010000000200000003000000"},
    {"declared_size_differs", call(EMF_RTN_ITEM, {0x308, 4}, {}), 0, "38 item 0x0308 points_end declared_size=4"},
    {"char_control", call(EMF_RTN_CHAR, {9}), 0x14E40100, "1 char ch=0x0009 control=TAB"},
    {"char_cp1252_high", call(EMF_RTN_CHAR, {0x80}), 0x14E40100, "1 char ch=0x0080 text=\"\xE2\x82\xAC\""},
    {"char_utf16", call(EMF_RTN_CHAR, {0x00E9}), 0x14B00000, "1 char ch=0x00E9 text=\"\xC3\xA9\""},
    {"char_double_byte_pair", call(EMF_RTN_CHAR, {0x82A0}), 0x13A40000, "1 char ch=0x82A0 pair=double-byte"},
    {"char_surrogate", call(EMF_RTN_CHAR, {0xD83D}), 0x14B00000, "1 char ch=0xD83D surrogate=high"},
    {"char_quote_escaped", call(EMF_RTN_CHAR, {'"'}), 0, "1 char ch=0x0022 text=\"\\\"\""},
    {"text_codes", call(EMF_RTN_TEXT_CODE, {14}), 0, "2 text_code code=end_of_run"},
    {"charset_double_byte", call(EMF_RTN_CHARSET, {0x13A40000}), 0, "90 charset code=0x13A40000 set=cp932|double-byte"},
    {"charset_symbol", call(EMF_RTN_CHARSET, {0x20000100}), 0, "90 charset code=0x20000100 set=symbol"},
    {"font_switch", call(EMF_RTN_FONT_STYLE, {8, 12, 1, 0}), 0, "141 font_style switch=strikeout state=on"},
    {"font_height", call(EMF_RTN_FONT_STYLE, {9, 240, 0, 0}), 0, "141 font_style height=240"},
    {"spacing_value", call(EMF_RTN_TAGGED, {62, 4, 10, 0}), 0, "99 tagged tag=spacing value=10"},
    {"image_location", call(EMF_RTN_TAGGED, {193, 256, 5000, 5084}), 0,
     "99 tagged tag=image_location record_at=5000 bmi_field_at=5084"},
    {"error_with_meaning", call(EMF_RTN_ERROR, {461}), 0,
     "20 error code=461 meaning=\"no memory in a record handler\""},
    {"image_begin", call(EMF_RTN_IMAGE_BEGIN, {0xA0150000u, 3, 0}), 0, "49 image_begin kind=pattern_brush number=3"},
    {"graphic_header", call(EMF_RTN_GRAPHIC_HEADER, {}, words({48, 0, 0, 2480, 3508, 299, 300, 1, 0x00FFFFFF, 0, 0, 0})),
     0, "37 graphic_header size=48 frame=(0,0,2480,3508) resolution=(299,300) flags=0x00000001 colour=0x00FFFFFF"},
    {"image_description",
     call(EMF_RTN_IMAGE_DESC, {},
          description(196, {{0, 196}, {4, 0x600}, {8, 1}, {16, 5009}, {20, 80}, {24, 100}, {36, 5}, {40, 10},
                            {48, 40}, {52, 0xFFFFFF38u}, {56, 400}, {192, 0xFFFFFFFFu}})),
     0,
     "45 image_desc size=196 mirror=vertical|horizontal height=80 width=100 crop=(10,5,40,0) cy=-200 cx=400 "
     "@8=0x00000001 @16=0x00001391 @192=0xFFFFFFFF"},
    {"image_description_short", call(EMF_RTN_IMAGE_DESC, {}, words({196})), 0,
     "45 image_desc size=4 expected=196 bytes=C4000000"},
    {"pattern_description",
     call(EMF_RTN_PATTERN_DESC, {},
          description(1208, {{0, 1208}, {8, 1}, {12, 5009}, {16, 8}, {20, 16}, {48, 8}, {52, 16}, {156, 4},
                              {672, 5000}, {676, 104}})),
     0,
     "44 pattern_desc size=1208 height=8 width=16 height2=8 width2=16 bmi_position=5000 length=104 "
     "@8=0x00000001 @12=0x00001391 @156=0x00000004"},
    {"placement",
     call(EMF_RTN_IMAGE_PLACE, {0, 2},
          description(188, {{0, 1}, {4, 2}, {8, 10}, {12, 20}, {72, 1}, {76, 400}, {80, 0xFFFFFF38u}, {176, 1}})),
     0,
     "75 image_place number=2 at=(10,20) size=(400,-200) @0=0x00000001 @4=0x00000002 @72=0x00000001 "
     "@176=0x00000001"},
};

// Holds no state and only ties the suite to its parameter type. The parameterised tests are
// registered as Trace/Describe, which keeps them apart from the plain tests named Describe below.
class Describe : public ::testing::TestWithParam<Case> {};

TEST_P(Describe, TextLine) { EXPECT_EQ(line_of(GetParam().call, GetParam().charset), GetParam().want); }

// Names each test after its row instead of its index, so a failure tells the case. GoogleTest
// needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trace, Describe, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The block is 24 bytes of header and eight rows of two bytes, 40 in all, the same number as the
// second argument.
TEST(Describe, PatternBlockRowsAndTheIdAnswered) {
    // The words at offsets 4 and 8 are width and height; the other four have no name and come out
    // as @0, @12, @16 and @20.
    std::vector<uint8_t> block = words({1, 8, 8, 2, 1, 1});
    // Rows take 16 bits each although the width is 8, and lie low byte first: 0x00FF is stored as
    // FF 00. The uneven values would show swapped bytes.
    for (uint16_t row : {0x00FFu, 0xFF00u, 0x0F0Fu, 0xF0F0u, 0x5555u, 0xAAAAu, 0x0001u, 0x8000u}) {
        block.push_back(uint8_t(row));
        block.push_back(uint8_t(row >> 8));
    }
    Call c = call(EMF_RTN_PATTERN, {1, 40, 1}, block);
    // No host runs here, so its reply is set by hand; it closes the line as id=7.
    c.answer = 7;
    EXPECT_EQ(line_of(c),
              "91 pattern a=1 b=40 c=1 width=8 height=8 rows=[0x00FF 0xFF00 0x0F0F 0xF0F0 0x5555 0xAAAA 0x0001 "
              "0x8000] @0=0x00000001 @12=0x00000002 @16=0x00000001 @20=0x00000001 id=7");
}

TEST(Describe, FaceNamesAreTextEscapedInBothForms) {
    Call c = call(EMF_RTN_FONT_FACE, {3});
    c.text = "Odd \"face\"\x01";
    EXPECT_EQ(line_of(c), "32 font_face family=swiss face=\"Odd \\\"face\\\"\\x01\"");
    std::ostringstream out;
    auto sink = emfhost::make_json_sink(out);
    emfhost::TraceWriter w;
    // The writer gets a plain pointer while the sink is still owned here. Declared before the
    // writer, the sink also outlives it.
    w.add(sink.get());
    w.call(c);
    EXPECT_EQ(out.str(),
              "{\"type\":\"call\",\"seq\":1,\"routine\":32,\"name\":\"font_face\",\"fields\":{\"family\":\"swiss\","
              "\"face\":\"Odd \\\"face\\\"\\u0001\"}}\n");
}

// The writer keeps the character set of the last routine 90 call for the characters after it.
TEST(Describe, WriterReadsCharactersInTheLastCharacterSet) {
    std::ostringstream out;
    auto sink = emfhost::make_text_sink(out);
    emfhost::TraceWriter w;
    w.add(sink.get());
    // No character set has been announced yet, so the value is read as the UTF-16 unit U+82A0,
    // whose UTF-8 form is E8 8A A0.
    w.call(call(EMF_RTN_CHAR, {0x82A0}));
    w.call(call(EMF_RTN_CHARSET, {0x13A40000}));
    // The same value as before, now a double-byte pair, because the writer remembers the
    // announcement in between.
    w.call(call(EMF_RTN_CHAR, {0x82A0}));
    EXPECT_EQ(out.str(),
              "1 char ch=0x82A0 text=\"\xE8\x8A\xA0\"\n"
              "90 charset code=0x13A40000 set=cp932|double-byte\n"
              "1 char ch=0x82A0 pair=double-byte\n");
}

// The quick lines of the commonest calls (text and JSON) are the lines their descriptions
// give, and every call outside the quick forms (odd sizes, unknown kinds, unknown
// questions) is left to the description.
TEST(Describe, QuickLinesMatchTheDescribedLines) {
    Call stop = call(EMF_RTN_BREAK, {EMF_BREAK_RECORD, 0});
    stop.answer = 1;
    Call eof = call(EMF_RTN_BREAK, {EMF_BREAK_EOF, 7});
    // The low 16 bits of this answer are clear, so a form that looked only at them would take it
    // for zero.
    eof.answer = 0x10000;
    Call declared_wrong = item(EMF_ITEM_MOVE_TO, words({1, 2}));
    // Declares 9 bytes over a payload of 8, which the quick form must refuse.
    declared_wrong.args[1] = 9;
    // Holds 128 points (i, -i), which fill 1024 bytes and must still be quick. The case of 1032
    // zero bytes, one point more, must not be.
    std::vector<uint8_t> big_points;
    for (uint32_t i = 0; i < 128; ++i)
        for (uint32_t w : {i, 0u - i})
            for (int k = 0; k < 4; ++k) big_points.push_back(uint8_t(w >> (8 * k)));
    // The flag says whether the quick formatters must take the call or leave it to the
    // description.
    struct Quick {
        Call c;
        bool quick;
    };
    // The first move_to uses the two ends of the 32-bit range, -2147483648 being the longest
    // number to print. The rectangle and the character are well formed, but their kinds have no
    // quick form.
    std::vector<Quick> cases = {
        {stop, true},
        {eof, true},
        {call(EMF_RTN_BREAK, {EMF_BREAK_RECORD, 0}), true},
        {call(EMF_RTN_BREAK, {3, 0}), false},
        {call(EMF_RTN_BREAK, {EMF_BREAK_RECORD}), false},
        {item(EMF_ITEM_MOVE_TO, words({0x80000000u, 0x7FFFFFFFu})), true},
        {item(EMF_ITEM_LINE_TO, words({uint32_t(-5), 12})), true},
        {item(EMF_ITEM_LINE_TO, words({1})), false},
        {declared_wrong, false},
        {item(EMF_ITEM_POINTS, words({1, 2, uint32_t(-3), 4})), true},
        {item(EMF_ITEM_POINTS, big_points), true},
        {item(EMF_ITEM_POINTS, words({1, 2, 3})), false},
        {item(EMF_ITEM_POINTS, std::vector<uint8_t>(1032)), false},
        {item(EMF_ITEM_POINTS_END, {}), true},
        {item(EMF_ITEM_POINTS_END, words({0})), false},
        {item(EMF_ITEM_RECTANGLE, words({1, 2, 3, 4})), false},
        {call(EMF_RTN_CHAR, {'A'}), false},
    };
    // Tries the named kinds and the gaps between them. Only the five listed below are quick, and
    // the count with all its bits set must read alike in both forms.
    for (uint32_t kind = 0; kind < 12; ++kind) {
        bool named = kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 9;
        cases.push_back({item(EMF_ITEM_POINTS_BEGIN, words({kind, 0xFFFFFFFFu})), named});
    }
    for (const Quick& q : cases) {
        // The text already in the string shows that a quick line is appended and that a refusal
        // leaves the string as it was.
        std::string quick = "kept";
        bool made = emfhost::quick_text_line(q.c, quick);
        std::string want = line_of(q.c);
        EXPECT_EQ(made, q.quick) << want;
        EXPECT_EQ(quick, made ? "kept" + want : "kept") << want;

        std::vector<uint64_t> args;
        std::string json = "kept", want_json = "kept";
        // The wanted JSON starts from the same "kept", so the two strings compare whole. The
        // sequence number 42 has to match the one given to the quick form.
        emfhost::append_json_call(want_json, 42, emfhost::describe(emfhost::view_of(q.c, args)));
        made = emfhost::quick_json_call(q.c, 42, json);
        EXPECT_EQ(made, q.quick) << want_json;
        EXPECT_EQ(json, made ? want_json : "kept") << want_json;
    }
}

}  // namespace
