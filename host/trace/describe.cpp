/*
 * Decodes one host call into named fields and prints such fields as text or JSON. describe() sets
 * the routine and code names, checks the size of the data where a layout is expected, and lets a
 * function for that routine or code append key and Value pairs; append_text and append_json walk a
 * Value by its kind. Items, attributes and fixed-size blocks whose size does not suit them are
 * listed as raw bytes instead of being decoded. Nothing is remembered between calls: the character
 * set needed to read a character comes in with the CallView.
 */
#include "trace/describe.h"

#include <array>
#include <cstdio>
#include <utility>

#include "emfilter/emfilter.h"
#include "calls.h"
#include "le32.h"
#include "trace/number.h"
#include "trace/run_text.h"

namespace emfhost {

// The factories set the kind and only the members that kind uses: n[0] for a single number, n[0]
// and n[1] for a pair, all of n[0] to n[3] for a Rect, and s for names and texts. The printers
// choose by kind, so a Value built by hand must keep to the same pairing.
Value Value::integer(int64_t v) {
    Value r;
    r.kind = Kind::Int;
    r.n[0] = v;
    return r;
}
// The parameter is 32 bits and unsigned, so n[0] is not negative here and the value stays within
// the eight digits that append_hex8 prints.
Value Value::hex(uint32_t v) {
    Value r;
    r.kind = Kind::Hex;
    r.n[0] = v;
    return r;
}
// A Name and a Text both keep a string in s. The difference shows in append_text, which prints a
// Name bare and a Text quoted and escaped; JSON quotes both.
Value Value::name(std::string v) {
    Value r;
    r.kind = Kind::Name;
    r.s = std::move(v);
    return r;
}
Value Value::text(std::string utf8) {
    Value r;
    r.kind = Kind::Text;
    r.s = std::move(utf8);
    return r;
}
// The high half is a signed numerator and the low half an unsigned denominator: 0xFFFF0002 gives
// -1 and 2, printed as -1/2. Nothing is divided, so a denominator of 0 is simply shown.
Value Value::ratio(uint32_t packed) {
    Value r;
    r.kind = Kind::Ratio;
    r.n[0] = int16_t(uint16_t(packed >> 16));
    r.n[1] = uint16_t(packed & 0xFFFFu);
    return r;
}
Value Value::point(int64_t x, int64_t y) {
    Value r;
    r.kind = Kind::Point;
    r.n[0] = x;
    r.n[1] = y;
    return r;
}
// The four numbers are kept as given, without ordering the edges. The bitmap fields use this kind
// for x, y, width and height as well, so the key has to tell which is meant.
Value Value::rect(int64_t l, int64_t t, int64_t rr, int64_t b) {
    Value r;
    r.kind = Kind::Rect;
    r.n[0] = l;
    r.n[1] = t;
    r.n[2] = rr;
    r.n[3] = b;
    return r;
}
Value Value::object() {
    Value r;
    r.kind = Kind::Object;
    return r;
}
Value Value::array() {
    Value r;
    r.kind = Kind::Array;
    return r;
}
// Members keep the order in which they were added, and a key is not checked for duplicates; both
// printers follow that order.
Value& Value::add(std::string key, Value v) {
    members.push_back(Member{std::move(key), std::move(v)});
    return *this;
}
// Returns an lvalue even when the chain began on a temporary, as in Value::array().push(a). Such a
// chain is copied where it is stored, and it has to be used within the same full expression,
// because the temporary dies at its end.
Value& Value::push(Value v) {
    items.push_back(std::move(v));
    return *this;
}

// Null means that the kind has no name, whether it is a gap in the table (0, 4, 5, 6 and 8) or
// lies past the end; points_kind turns that into unknown(n).
const char* points_kind_name(uint32_t kind) {
    static constexpr std::array<const char*, 10> k = {nullptr, "polyline", "polygon", "bezier", nullptr, nullptr,
                                                      nullptr, "polyline_from_cp", nullptr, "bezier_from_cp"};
    return kind < k.size() ? k[kind] : nullptr;
}

namespace {

using Fields = std::vector<std::pair<std::string, Value>>;

// Little-endian reads from a payload; the caller has checked the size.
struct Bytes {
    std::span<const uint8_t> d;
    uint32_t u32(size_t off) const {
        // A read that does not fit wholly gives 0 instead of touching memory outside the span.
        // With 5 bytes, u32(2) is 0 although three of its bytes exist, unlike Call::word, which
        // keeps them.
        if (off + 4 > d.size()) return 0;
        return le32(d.data() + off);
    }
    int32_t i32(size_t off) const { return int32_t(u32(off)); }
    uint16_t u16(size_t off) const {
        if (off + 2 > d.size()) return 0;
        // The bytes are promoted to int before the shift, so the high byte is not lost; the cast
        // brings the result back to 16 bits.
        return uint16_t(d[off] | d[off + 1] << 8);
    }
    Value pt(size_t off) const { return Value::point(i32(off), i32(off + 4)); }
    Value rc(size_t off) const { return Value::rect(i32(off), i32(off + 4), i32(off + 8), i32(off + 12)); }
};

// digits is a minimum, filled with zeros: fmt_hex(0x1F, 4) gives 0x001F, and a wider value is
// printed in full. The buffer has room for 0x, the 16 digits of the widest value and the closing
// zero.
std::string fmt_hex(uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

std::string unknown(uint64_t v) { return "unknown(" + std::to_string(v) + ")"; }

template <size_t N> std::string pick(const std::array<const char*, N>& names, uint64_t v) {
    // The range is tested before the table is read. A null and an empty entry both count as having
    // no name, so a table can mark its gaps with empty strings: brush_style(4) gives unknown(4),
    // and brush_style(9), past the end, gives unknown(9).
    if (v < N && names[v] && *names[v]) return names[v];
    return unknown(v);
}

// Joins the names of the set bits; bits without a name are shown in hex.
std::string flag_names(uint32_t v, std::initializer_list<std::pair<uint32_t, const char*>> bits, const char* none) {
    std::string out;
    uint32_t rest = v;
    for (const auto& [bit, nm] : bits) {
        // An entry of several bits matches only when all of them are set. The test is made on v
        // and not on rest, so entries that overlap are each reported.
        if ((v & bit) == bit && bit != 0) {
            if (!out.empty()) out += '|';
            out += nm;
            rest &= ~bit;
        }
    }
    // Bits that no entry claimed are added as one hex number, so they still show: in
    // ext_text_options 0x13 gives opaque|glyph_index|0x1. The word passed as none is therefore
    // printed only for a value of 0.
    if (rest) {
        if (!out.empty()) out += '|';
        out += fmt_hex(rest, 1);
    }
    return out.empty() ? none : out;
}

std::string pen_style(uint32_t v) {
    static constexpr std::array<const char*, 7> k = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null",
                                                     "insideframe"};
    return pick(k, v);
}
std::string brush_style(uint32_t v) {
    static constexpr std::array<const char*, 9> k = {"solid", "null", "hatched", "mono_pattern", "", "", "", "",
                                                     "image_pattern"};
    return pick(k, v);
}
std::string hatch_name(uint32_t v) {
    static constexpr std::array<const char*, 6> k = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross",
                                                     "diagcross"};
    return pick(k, v);
}
std::string points_kind(uint32_t v) {
    const char* name = points_kind_name(v);
    return name ? name : unknown(v);
}
std::string draw_mode(uint32_t v) {
    static constexpr std::array<const char*, 4> k = {"", "stroke", "fill", "stroke_fill"};
    return pick(k, v);
}
std::string fill_mode(uint32_t v) {
    static constexpr std::array<const char*, 3> k = {"", "alternate", "winding"};
    return pick(k, v);
}
std::string bk_mode(uint32_t v) {
    static constexpr std::array<const char*, 3> k = {"", "transparent", "opaque"};
    return pick(k, v);
}
std::string rop2_name(uint32_t v) {
    static constexpr std::array<const char*, 17> k = {
        "",           "black",      "notmergepen", "masknotpen",  "notcopypen", "maskpennot",
        "not",        "xorpen",     "notmaskpen",  "maskpen",     "notxorpen",  "nop",
        "mergenotpen", "copypen",   "mergepennot", "mergepen",    "white"};
    return pick(k, v);
}
std::string transform_flags(uint32_t v) {
    // Compared as a whole value before the single flags are looked at; a value with any further
    // bit goes to flag_names instead.
    if (v == EMF_XF_IDENTITY) return "identity";
    return flag_names(v,
                      {{EMF_XF_OFFSET_X, "offset_x"},
                       {EMF_XF_OFFSET_Y, "offset_y"},
                       {EMF_XF_M11, "m11"},
                       {EMF_XF_M22, "m22"},
                       {EMF_XF_M21, "m21"},
                       {EMF_XF_M12, "m12"}},
                      "none");
}
std::string text_align(uint32_t v) {
    // Both directions are two-bit fields, so the full mask is tested before the single bit: 0x06
    // contains 0x02 and would otherwise read as right. As an example, 0x1F gives
    // center|baseline|update_cp.
    std::string h = (v & 0x06u) == 0x06u ? "center" : (v & 0x02u) ? "right" : "left";
    std::string vert = (v & 0x18u) == 0x18u ? "baseline" : (v & 0x08u) ? "bottom" : "top";
    std::string out = h + "|" + vert;
    if (v & 0x01u) out += "|update_cp";
    if (v & 0x100u) out += "|rtl_reading";
    // 0x11F joins the masks handled above (0x01, 0x06, 0x18 and 0x100). Add a bit here when it
    // gets a name, or it will be printed twice.
    uint32_t rest = v & ~0x11Fu;
    if (rest) out += "|" + fmt_hex(rest, 1);
    return out;
}
std::string image_kind(uint32_t v) {
    if (v == EMF_IMAGE_BITMAP) return "bitmap";
    if (v == EMF_IMAGE_PATTERN) return "pattern_brush";
    // A kind without a name is shown as eight hex digits rather than as unknown(n), unlike the
    // tables above.
    return fmt_hex(v, 8);
}

// Character-set code of host routine 90: 0x1000 plus the code page in the high half.
std::string charset_name(uint32_t v) {
    // The high half picks the family and the low half says how characters are stored. 0x14E40100
    // gives 0x14E4 - 0x1000 = 1252 with a low half of 0x0100, so cp1252|single-byte.
    uint32_t hi = v >> 16, lo = v & 0xFFFFu;
    // Tested before the subtraction below, which would turn the symbol set into a code page 4096.
    if (hi == 0x2000u) return lo == 0x0100u ? "symbol" : "symbol|" + fmt_hex(lo, 4);
    if (hi < 0x1000u) return unknown(v);
    std::string cp = "cp" + std::to_string(hi - 0x1000u);
    // Code page 1200 also has a low half of 0, so it must be caught before the double-byte case.
    if (hi - 0x1000u == 1200u && lo == 0) return cp + "|utf-16";
    if (lo == 0x0100u) return cp + "|single-byte";
    if (lo == 0) return cp + "|double-byte";
    return cp + "|" + fmt_hex(lo, 4);
}

// Windows-1252 bytes 0x80..0x9F; the rest of the set matches Latin-1.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Null tells describe_char to go on and read the value as a character. Values from 0x80 to 0x9F
// get no name here, because what they mean depends on the character set.
const char* control_name(uint32_t c) {
    static constexpr std::array<const char*, 32> k = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (c < 32) return k[c];
    if (c == 0x7F) return "DEL";
    return nullptr;
}

// One character of host routine 1, read in the character set last announced.
void describe_char(uint32_t ch, uint32_t charset, Fields& f) {
    // The number is listed before anything is decided, so the early returns below only leave out
    // the readable form.
    f.emplace_back("ch", Value::name(fmt_hex(ch, 4)));
    if (const char* c = control_name(ch)) {
        f.emplace_back("control", Value::name(c));
        return;
    }
    uint32_t hi = charset >> 16;
    // Code page 1200 in the layout that charset_name decodes. Its characters are UTF-16 units and
    // not bytes, so it is kept out of the double-byte test, which its low half of 0 would pass.
    bool utf16 = charset == 0x14B00000u;
    bool double_byte = !utf16 && hi >= 0x1000u && (charset & 0xFFFFu) == 0;
    bool symbol = hi == 0x2000u;
    uint32_t cp = ch;
    if (ch >= 0x80 && ch < 0x100 && !utf16) {
        // In these sets a byte from 0x80 up does not follow the Windows-1252 table, so no text is
        // offered rather than a wrong character. Other sets, a charset of 0 included, are read as
        // Windows-1252.
        if (double_byte || symbol || hi == 0x1000u + 437u) return;  // a byte of another code page
        // 0x80 to 0x9F go through the table, while 0xA0 to 0xFF already equal their Unicode
        // values: 0x80 becomes 0x20AC and 0xE9 stays as it is. A 0 in the table means that the
        // byte has no character, and the next line then leaves without text.
        if (ch < 0xA0) cp = kCp1252High[ch - 0x80];
        if (cp == 0) return;
    } else if (ch >= 0x100 && double_byte) {
        // A value this large holds two bytes of the code page, and turning them into Unicode would
        // take that page's own table, so only the fact is noted.
        f.emplace_back("pair", Value::name("double-byte"));
        return;
    }
    // One call carries one 16-bit unit, so half of a surrogate pair has no character of its own to
    // print. The high half comes first in the stream and lies below 0xDC00.
    if (cp >= 0xD800 && cp < 0xE000) {
        f.emplace_back("surrogate", Value::name(cp < 0xDC00 ? "high" : "low"));
        return;
    }
    // Only UTF-16 units still have such a value here, as the table has moved bytes in this range
    // elsewhere. They are control codes with nothing to show.
    if (cp >= 0x80 && cp < 0xA0) return;
    std::string s;
    append_utf8(s, cp);
    f.emplace_back("text", Value::text(s));
}

// Lists the 32-bit words of a description that carry a value but have no name.
void other_words(const Bytes& b, std::initializer_list<std::pair<size_t, size_t>> named, Fields& f) {
    for (size_t off = 0; off + 4 <= b.d.size(); off += 4) {
        bool taken = false;
        // named holds pairs of start offset and length for the words already listed. The test
        // looks at where a word starts, so the ranges should begin and end on multiples of 4.
        for (const auto& [start, len] : named) taken = taken || (off >= start && off < start + len);
        // The key is the byte offset, as in @36=0x00000005, so data without a name still shows up
        // in a trace while zero words do not lengthen it.
        if (!taken && b.u32(off) != 0) f.emplace_back("@" + std::to_string(off), Value::hex(b.u32(off)));
    }
}

Value raw_bytes(std::span<const uint8_t> d) {
    std::string s;
    char buf[4];
    for (uint8_t c : d) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    // Bytes are run together in upper-case hex, 0A FF as 0AFF. No bytes at all give a dash, so
    // that the field does not look blank.
    return Value::name(s.empty() ? "-" : s);
}

Value pt(const calls::Point& p) { return Value::point(p.x, p.y); }
Value rc(const calls::Rect& r) { return Value::rect(r.left, r.top, r.right, r.bottom); }
// Uses the Point kind for a place in the file: 40 bytes at offset 100 are printed as (100,40).
Value span(const calls::FileSpan& s) { return Value::point(s.at, s.size); }
Value float_value(calls::Float v) {
    char buf[32];
    // Nine significant digits are enough to get the same 32-bit float back. The result is a Name,
    // so JSON carries it as a string, which also allows infinities and NaN; JSON numbers have no
    // form for them.
    std::snprintf(buf, sizeof buf, "%.9g", double(v.value()));
    return Value::name(buf);
}

Value transform_record(const calls::TransformRecord& t) {
    Value v = Value::object();
    v.add("flags", Value::name(transform_flags(t.flags)));
    v.add("origin", pt(t.origin));
    v.add("offset", pt(t.offset));
    v.add("m11", Value::ratio(t.m11.packed));
    v.add("m22", Value::ratio(t.m22.packed));
    v.add("m21", Value::ratio(t.m21.packed));
    v.add("m12", Value::ratio(t.m12.packed));
    // Listed only when it holds something, as with the other members named last in this file.
    if (t.last != 0) v.add("last", Value::hex(t.last));
    return v;
}

void pen_fields(const calls::Pen& p, Fields& f) {
    f.emplace_back("style", Value::name(pen_style(p.style)));
    f.emplace_back("width", pt(p.width));
    f.emplace_back("colour", Value::hex(p.colour));
}

std::string pen_def_style(const calls::PenDef& p) {
    static constexpr std::array<const char*, 9> dash = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null",
                                                        "insideframe", "userstyle", "alternate"};
    std::string out = pick(dash, p.dash_style());
    out += p.geometric() ? "|geometric" : "|cosmetic";
    // Round is the remaining case for both the cap and the join, so any value other than the two
    // tested is shown as round.
    out += p.end_cap() == 0x100 ? "|cap_square" : p.end_cap() == 0x200 ? "|cap_flat" : "|cap_round";
    out += p.join() == 0x1000 ? "|join_bevel" : p.join() == 0x2000 ? "|join_miter" : "|join_round";
    // The mask takes out bits 0 to 3 and 8 to 19, which the parts above account for. Bits 4 to 7
    // and 20 to 31 have no name and are added in hex: a set 0x10 adds |0x10.
    uint32_t rest = p.style & ~0xFFF0Fu;
    if (rest) out += "|" + fmt_hex(rest, 1);
    return out;
}

// Takes exactly n units; a zero among them does not end the string.
std::string utf8_of(const char16_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) append_utf8(out, s[i]);
    return out;
}

std::string ext_text_options(uint32_t v) {
    return flag_names(v,
                      {{0x2u, "opaque"}, {0x4u, "clipped"}, {0x10u, "glyph_index"}, {0x80u, "rtl_reading"},
                       {0x100u, "no_rect"}, {0x200u, "small_chars"}, {0x2000u, "pdy"}},
                      "none");
}

// The fields of a piece of long data of routine 38 or 39.
void piece_fields(const calls::Piece& p, int routine, uint16_t code, Fields& f) {
    // Used by the byte pieces only. The other pieces report the length of the list that is built
    // from them.
    size_t n = p.count();
    Value list = Value::array();
    switch (code) {
    case EMF_XITEM_EMFPLUS_DATA:
    case EMF_XITEM_TEXT_CHARS:
        // Bytes as the file holds them (characters of 1 or 2 bytes, as their begin says).
        f.emplace_back("n", Value::integer(int64_t(n)));
        f.emplace_back("bytes", raw_bytes(std::span<const uint8_t>(p.bytes.data, p.bytes.size)));
        return;
    default: break;
    }
    // A piece of an attribute is read as 16-byte rectangles whatever its code is, so an attribute
    // piece with other elements would need a branch of its own before this one.
    if (routine == EMF_RTN_ATTR) {
        for (size_t i = 0; i < p.bytes.size / 16; ++i) list.push(rc(p.rect(i)));
    } else if (code == EMF_XITEM_GRADIENT_VERTICES) {
        for (size_t i = 0; i < p.bytes.size / 16; ++i) {
            calls::Vertex v = p.vertex(i);
            Value o = Value::object();
            o.add("at", pt(v.at));
            // The channels are names and not integers, so JSON gets them as strings such as
            // "0xFF00", with at least four digits each.
            o.add("rgba", Value::array()
                              .push(Value::name(fmt_hex(v.red, 4)))
                              .push(Value::name(fmt_hex(v.green, 4)))
                              .push(Value::name(fmt_hex(v.blue, 4)))
                              .push(Value::name(fmt_hex(v.alpha, 4))));
            list.push(std::move(o));
        }
    } else {
        // Item pieces that are neither bytes nor vertices are lists of 32-bit integers, so 12
        // bytes give three values.
        for (size_t i = 0; i < p.bytes.size / 4; ++i) list.push(Value::integer(p.i32(i)));
    }
    // Taken from the list just built, so it agrees with the values printed after it: 32 bytes of
    // rectangles give 2.
    f.emplace_back("n", Value::integer(int64_t(list.items.size())));
    f.emplace_back("values", std::move(list));
}

// Each case reads the payload into the struct for its code and lists the members. When calls::read
// refuses, the case adds nothing and the description is left with its code name alone. Codes
// without a case here, such as the group and points ends, come out the same way.
void item_fields(uint16_t code, const calls::Payload& b, Fields& f) {
    switch (code) {
    case EMF_ITEM_STOCK_PEN: {
        calls::Pen p;
        if (calls::read(b, p)) pen_fields(p, f);
        break;
    }
    case EMF_ITEM_TRANSFORM: {
        calls::TransformList t;
        if (!calls::read(b, t)) break;
        f.emplace_back("count", Value::integer(t.count));
        f.emplace_back("first", transform_record(t.first));
        // The second transform is shown only when the payload says that it has one, so a missing
        // second is not mistaken for one full of zeros.
        if (t.has_second) f.emplace_back("second", transform_record(t.second));
        break;
    }
    // The four shapes share one layout. Only the item name tells them apart, including the
    // direction of the clockwise arc.
    case EMF_ITEM_ARC: case EMF_ITEM_CHORD: case EMF_ITEM_PIE: case EMF_ITEM_ARC_CW: {
        calls::ArcItem a;
        if (!calls::read(b, a)) break;
        f.emplace_back("box", rc(a.box));
        f.emplace_back("start", pt(a.start));
        f.emplace_back("end", pt(a.end));
        break;
    }
    case EMF_ITEM_ELLIPSE: case EMF_ITEM_RECTANGLE: {
        calls::BoxItem r;
        if (calls::read(b, r)) f.emplace_back("box", rc(r.box));
        break;
    }
    case EMF_ITEM_FLOOD_FILL: case EMF_ITEM_PIXEL: {
        calls::PixelItem x;
        if (!calls::read(b, x)) break;
        f.emplace_back("at", pt(x.at));
        f.emplace_back("colour", Value::hex(x.colour));
        break;
    }
    case EMF_ITEM_LINE: {
        calls::LineItem l;
        if (!calls::read(b, l)) break;
        f.emplace_back("from", pt(l.from));
        f.emplace_back("to", pt(l.to));
        break;
    }
    case EMF_ITEM_POINTS_BEGIN: {
        calls::PointsBegin pb;
        if (!calls::read(b, pb)) break;
        f.emplace_back("kind", Value::name(points_kind(pb.kind)));
        f.emplace_back("count", Value::integer(pb.count));
        break;
    }
    case EMF_ITEM_GROUP_BEGIN: {
        calls::GroupBegin g;
        if (!calls::read(b, g)) break;
        // A size word of 24 is taken as normal and left out, so that any other value stands out in
        // the trace.
        if (g.size != 24) f.emplace_back("size", Value::integer(g.size));
        f.emplace_back("bounds", rc(g.bounds));
        if (g.last != 0) f.emplace_back("last", Value::hex(g.last));
        break;
    }
    case EMF_ITEM_DRAW_MODE: {
        // calls::Value is the payload of one 32-bit word, not the Value printed here; without the
        // qualifier the name would mean the latter.
        calls::Value v;
        if (calls::read(b, v)) f.emplace_back("mode", Value::name(draw_mode(v.value)));
        break;
    }
    case EMF_ITEM_ROUND_RECT: {
        calls::RoundRectItem r;
        if (!calls::read(b, r)) break;
        f.emplace_back("box", rc(r.box));
        f.emplace_back("corner", pt(r.corner));
        break;
    }
    case EMF_ITEM_TEXT_BEGIN: {
        calls::TextBegin t;
        if (!calls::read(b, t)) break;
        f.emplace_back("at", pt(t.at));
        f.emplace_back("align", Value::name(text_align(t.align)));
        f.emplace_back("count", Value::integer(t.count));
        break;
    }
    case EMF_ITEM_POINTS: {
        calls::PointsChunk c;
        if (!calls::read(b, c)) break;
        size_t n = c.count();
        f.emplace_back("n", Value::integer(int64_t(n)));
        Value list = Value::array();
        // The number of points is known beforehand, and each becomes a whole Value, so reserving
        // spares the list from growing and moving its elements repeatedly.
        list.items.reserve(n);
        for (size_t i = 0; i < n; ++i) list.push(pt(c.at(i)));
        f.emplace_back("points", std::move(list));
        break;
    }
    case EMF_ITEM_ANGLE_ARC: case EMF_ITEM_ANGLE_ARC_CW: {
        calls::AngleArcItem a;
        if (!calls::read(b, a)) break;
        f.emplace_back("box", rc(a.box));
        // Angles are listed unscaled, and the key says that they are tenths: 900 stands for 90.
        f.emplace_back("start_tenths", Value::integer(a.start));
        f.emplace_back("end_tenths", Value::integer(a.end));
        break;
    }
    case EMF_ITEM_MOVE_TO: case EMF_ITEM_LINE_TO: {
        calls::PointItem m;
        if (calls::read(b, m)) f.emplace_back("to", pt(m.at));
        break;
    }
    case EMF_ITEM_TEXT_BEGIN_ROTATED: {
        calls::TextBeginRotated t;
        if (!calls::read(b, t)) break;
        f.emplace_back("box", rc(t.box));
        f.emplace_back("constant", Value::integer(t.constant));
        f.emplace_back("width", Value::integer(t.width));
        f.emplace_back("minus_orientation", Value::integer(t.minus_orientation));
        f.emplace_back("at", pt(t.at));
        if (t.last != 0) f.emplace_back("last", Value::hex(t.last));
        break;
    }
    case EMF_XITEM_RECORD: {
        calls::RecordMark m;
        if (!calls::read(b, m)) break;
        // The type goes through record_name, so type 14 reads EMR_EOF here and can be matched by
        // name with the records of the file.
        f.emplace_back("type", Value::name(record_name(m.type)));
        f.emplace_back("at", Value::integer(m.at));
        f.emplace_back("size", Value::integer(m.size));
        break;
    }
    case EMF_XITEM_EMFPLUS: {
        calls::EmfPlusBegin e;
        if (!calls::read(b, e)) break;
        f.emplace_back("record_at", Value::integer(e.record_at));
        f.emplace_back("record_size", Value::integer(e.record_size));
        f.emplace_back("data_at", Value::integer(e.data_at));
        f.emplace_back("data_size", Value::integer(e.data_size));
        break;
    }
    case EMF_XITEM_PEN: {
        calls::PenDef p;
        if (!calls::read(b, p)) break;
        f.emplace_back("handle", Value::integer(p.handle));
        f.emplace_back("record", Value::name(record_name(p.record_type)));
        f.emplace_back("style", Value::name(pen_def_style(p)));
        f.emplace_back("width", Value::integer(p.width));
        f.emplace_back("colour", Value::hex(p.colour));
        // The brush, bitmap and dash members are listed for this record type only. For a pen made
        // by another record they are left out rather than shown as if the record had held them.
        if (p.record_type == EMR_EXTCREATEPEN) {
            f.emplace_back("brush_style", Value::integer(p.brush_style));
            f.emplace_back("hatch", Value::integer(p.hatch));
            f.emplace_back("usage", Value::integer(p.usage));
            f.emplace_back("bitmap_info", span(p.bitmap_info));
            f.emplace_back("bits", span(p.bits));
            f.emplace_back("dashes", Value::integer(p.dashes));
            // Shown only when it differs from dashes, so its presence alone marks a mismatch. The
            // vertex, mesh and rectangle counts further down follow the same rule.
            if (p.dashes_as_read != p.dashes) f.emplace_back("dashes_as_read", Value::integer(p.dashes_as_read));
        }
        break;
    }
    case EMF_XITEM_BRUSH: {
        calls::BrushDef d;
        if (!calls::read(b, d)) break;
        f.emplace_back("handle", Value::integer(d.handle));
        f.emplace_back("record", Value::name(record_name(d.record_type)));
        f.emplace_back("style", Value::integer(d.style));
        f.emplace_back("colour", Value::hex(d.colour));
        f.emplace_back("hatch", Value::integer(d.hatch));
        f.emplace_back("usage", Value::integer(d.usage));
        f.emplace_back("bitmap_info", span(d.bitmap_info));
        f.emplace_back("bits", span(d.bits));
        break;
    }
    case EMF_XITEM_FONT: {
        calls::FontDef d;
        if (!calls::read(b, d)) break;
        f.emplace_back("handle", Value::integer(d.handle));
        f.emplace_back("height", Value::integer(d.height));
        f.emplace_back("width", Value::integer(d.width));
        f.emplace_back("escapement", Value::integer(d.escapement));
        f.emplace_back("orientation", Value::integer(d.orientation));
        f.emplace_back("weight", Value::integer(d.weight));
        f.emplace_back("italic", Value::integer(d.italic));
        f.emplace_back("underline", Value::integer(d.underline));
        f.emplace_back("strike_out", Value::integer(d.strike_out));
        f.emplace_back("charset", Value::integer(d.charset));
        f.emplace_back("out_precision", Value::integer(d.out_precision));
        f.emplace_back("clip_precision", Value::integer(d.clip_precision));
        f.emplace_back("quality", Value::integer(d.quality));
        // In hex because the byte packs two things: the pitch in its lowest bits and the family in
        // its upper four.
        f.emplace_back("pitch_and_family", Value::hex(d.pitch_and_family));
        f.emplace_back("face", Value::text(utf8_of(d.face, d.face_length)));
        break;
    }
    case EMF_XITEM_TEXT: {
        calls::TextDef t;
        if (!calls::read(b, t)) break;
        f.emplace_back("record", Value::name(record_name(t.record_type)));
        // A poly-text record holds several strings, so the index is needed to tell them apart; for
        // the other text records it is left out.
        if (t.record_type == EMR_POLYTEXTOUTA || t.record_type == EMR_POLYTEXTOUTW)
            f.emplace_back("string", Value::integer(t.string_index));
        f.emplace_back("graphics_mode", Value::integer(t.graphics_mode));
        f.emplace_back("scale", Value::array().push(float_value(t.x_scale)).push(float_value(t.y_scale)));
        f.emplace_back("at", pt(t.reference));
        f.emplace_back("options", Value::name(ext_text_options(t.options)));
        f.emplace_back("rect", rc(t.rectangle));
        f.emplace_back("bounds", rc(t.bounds));
        // Listed next to chars even when the two are equal, unlike the counts that appear only on
        // a mismatch.
        f.emplace_back("count", Value::integer(t.count_as_read));
        f.emplace_back("char_size", Value::integer(t.char_size));
        f.emplace_back("chars", Value::integer(t.chars));
        f.emplace_back("spacing", Value::integer(t.spacing));
        break;
    }
    case EMF_XITEM_GRADIENT: {
        calls::GradientDef g;
        if (!calls::read(b, g)) break;
        static constexpr std::array<const char*, 3> modes = {"rect_h", "rect_v", "triangle"};
        // Modes are numbered from 0, so 1 is rect_v, and 3 gives unknown(3).
        f.emplace_back("mode", Value::name(pick(modes, g.mode)));
        f.emplace_back("bounds", rc(g.bounds));
        f.emplace_back("vertices", Value::integer(g.vertices));
        f.emplace_back("meshes", Value::integer(g.meshes));
        f.emplace_back("mesh_size", Value::integer(g.mesh_size));
        if (g.vertices_as_read != g.vertices) f.emplace_back("vertices_as_read", Value::integer(g.vertices_as_read));
        if (g.meshes_as_read != g.meshes) f.emplace_back("meshes_as_read", Value::integer(g.meshes_as_read));
        break;
    }
    case EMF_XITEM_BITMAP: {
        calls::BitmapDef d;
        if (!calls::read(b, d)) break;
        f.emplace_back("record", Value::name(record_name(d.record_type)));
        f.emplace_back("bounds", rc(d.bounds));
        // EMR_PLGBLT draws into a parallelogram given by corner points. The other bitmap records
        // have a box, listed below as x, y, width and height and not as edges: (10,20,30,40) ends
        // at x = 40.
        if (d.record_type == EMR_PLGBLT) {
            Value pl = Value::array();
            for (const auto& q : d.parallelogram) pl.push(pt(q));
            f.emplace_back("parallelogram", std::move(pl));
        } else {
            f.emplace_back("dest", Value::rect(d.x, d.y, d.cx, d.cy));
        }
        f.emplace_back("rop", Value::hex(d.rop));
        // From here on, members that belong to particular record types are listed for those alone:
        // blend, the transparent colour, the mask and the range of scans. A new bitmap record type
        // has to be added to each test that applies to it.
        if (d.record_type == EMR_ALPHABLEND) f.emplace_back("blend", Value::hex(d.blend));
        if (d.record_type == EMR_TRANSPARENTBLT) f.emplace_back("transparent", Value::hex(d.transparent));
        f.emplace_back("src", Value::rect(d.src_x, d.src_y, d.src_cx, d.src_cy));
        Value xf = Value::array();
        for (const auto& m : d.src_transform) xf.push(float_value(m));
        f.emplace_back("src_transform", std::move(xf));
        f.emplace_back("src_bk_colour", Value::hex(d.src_bk_colour));
        f.emplace_back("usage", Value::integer(d.src_usage));
        f.emplace_back("bitmap_info", span(d.src_info));
        f.emplace_back("bits", span(d.src_bits));
        if (d.record_type == EMR_MASKBLT || d.record_type == EMR_PLGBLT) {
            f.emplace_back("mask_at", Value::point(d.mask_x, d.mask_y));
            f.emplace_back("mask_usage", Value::integer(d.mask_usage));
            f.emplace_back("mask_info", span(d.mask_info));
            f.emplace_back("mask_bits", span(d.mask_bits));
        }
        if (d.record_type == EMR_SETDIBITSTODEVICE) {
            f.emplace_back("start_scan", Value::integer(d.start_scan));
            f.emplace_back("scans", Value::integer(d.scans));
        }
        break;
    }
    case EMF_XITEM_END: {
        calls::End e;
        // e.begin is the code of the item being closed, so the end of a text definition reads
        // of=x_text. A begin code without a name gives an empty one.
        if (calls::read(b, e)) f.emplace_back("of", Value::name(item_name(e.begin)));
        break;
    }
    default: break;
    }
}

void attr_fields(uint16_t code, const calls::Payload& b, Fields& f) {
    calls::Value v;
    // Many attributes are a single 32-bit word, which is read once here for all of them. When the
    // payload has another size value is false and v must not be used; the one-word cases then add
    // nothing.
    bool value = b.size == 4 && calls::read(b, v);
    switch (code) {
    case EMF_ATTR_PEN: {
        calls::Pen p;
        if (calls::read(b, p)) pen_fields(p, f);
        break;
    }
    case EMF_ATTR_BRUSH: {
        calls::Brush br;
        if (!calls::read(b, br)) break;
        f.emplace_back("style", Value::name(brush_style(br.style)));
        f.emplace_back("colour", Value::hex(br.colour));
        // What extra means depends on the style: a hatch number, the number of a mono pattern or
        // the number of an image. A hatched brush with extra 4 gives hatch=cross, while a style
        // without a use for it shows the bare number under the same key.
        if (br.style == EMF_BRUSH_HATCHED) f.emplace_back("hatch", Value::name(hatch_name(br.extra)));
        else if (br.style == EMF_BRUSH_MONO_PATTERN) f.emplace_back("pattern", Value::integer(br.extra));
        else if (br.style == EMF_BRUSH_IMAGE_PATTERN) f.emplace_back("image", Value::integer(br.extra));
        else f.emplace_back("hatch", Value::integer(br.extra));
        break;
    }
    case EMF_ATTR_FILL_MODE: if (value) f.emplace_back("mode", Value::name(fill_mode(v.value))); break;
    case EMF_ATTR_ROP2: if (value) f.emplace_back("rop2", Value::name(rop2_name(v.value))); break;
    case EMF_ATTR_TEXT_COLOR: if (value) f.emplace_back("colour", Value::hex(v.value)); break;
    case EMF_ATTR_BK_MODE: if (value) f.emplace_back("mode", Value::name(bk_mode(v.value))); break;
    case EMF_ATTR_BK_COLOR: {
        calls::PatternColours pc;
        // Two layouts share this code. Four bytes are a plain background colour; any other size is
        // tried as the colours of a pattern, with the pattern's number and the size of its bits.
        if (value) {
            f.emplace_back("colour", Value::hex(v.value));
        } else if (calls::read(b, pc)) {
            f.emplace_back("second_colour", Value::hex(pc.second_colour));
            f.emplace_back("pattern", Value::integer(pc.pattern));
            f.emplace_back("bits_size", Value::integer(pc.bits_size));
        }
        break;
    }
    case EMF_ATTR_CLIP:
        if (value) f.emplace_back("state", Value::name(v.value == 0 ? "off" : v.value == 1 ? "on" : unknown(v.value)));
        break;
    case EMF_ATTR_SECTION_START: {
        calls::SectionStart s;
        if (!calls::read(b, s)) break;
        f.emplace_back("first", Value::integer(s.first));
        f.emplace_back("second", Value::integer(s.second));
        break;
    }
    case EMF_ATTR_BRUSH_ORIGIN: {
        calls::BrushOrigin o;
        if (!calls::read(b, o)) break;
        if (o.size != 12) f.emplace_back("size", Value::integer(o.size));
        f.emplace_back("frame", pt(o.frame));
        f.emplace_back("origin", pt(o.origin));
        break;
    }
    case EMF_ATTR_POSITION: {
        calls::PointItem m;
        if (calls::read(b, m)) f.emplace_back("at", pt(m.at));
        break;
    }
    case EMF_XATTR_TEXT_ALIGN: if (value) f.emplace_back("align", Value::name(text_align(v.value))); break;
    case EMF_XATTR_ARC_DIRECTION:
        if (value) f.emplace_back("direction", Value::name(v.value == 1 ? "counterclockwise" : v.value == 2 ? "clockwise" : unknown(v.value)));
        break;
    case EMF_XATTR_MITER_LIMIT:
        if (value) {
            // The stored word is listed next to the number that calls::miter_limit makes of it, so
            // the conversion can be checked from the trace alone.
            f.emplace_back("raw", Value::hex(v.value));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", calls::miter_limit(v.value));
            f.emplace_back("limit", Value::name(buf));
        }
        break;
    case EMF_XATTR_STRETCH_MODE: case EMF_XATTR_LAYOUT: case EMF_XATTR_CLIP_PATH:
        if (value) f.emplace_back("mode", Value::integer(v.value));
        break;
    case EMF_XATTR_SAVE_DC: {
        calls::SaveDc s;
        if (!calls::read(b, s)) break;
        f.emplace_back("depth", Value::integer(s.depth_after));
        break;
    }
    case EMF_XATTR_RESTORE_DC: {
        calls::RestoreDc r;
        if (!calls::read(b, r)) break;
        // The request and the depth on both sides are listed together, so the effect of a restore
        // can be followed without looking back through earlier calls.
        f.emplace_back("requested", Value::integer(r.requested));
        f.emplace_back("depth_before", Value::integer(r.depth_before));
        f.emplace_back("depth", Value::integer(r.depth_after));
        // Added only when restored() is false; a restore that worked has no such field.
        if (!r.restored()) f.emplace_back("restored", Value::name("nothing"));
        break;
    }
    case EMF_XATTR_MAPPING: {
        calls::Mapping m;
        if (!calls::read(b, m)) break;
        f.emplace_back("record", Value::name(record_name(m.record_type)));
        Value vals = Value::array();
        // What these numbers mean depends on the record type listed just before them, so they are
        // given as a bare list in stored order.
        for (int32_t x : m.v) vals.push(Value::integer(x));
        f.emplace_back("values", std::move(vals));
        break;
    }
    case EMF_XATTR_WORLD_TRANSFORM: {
        calls::WorldTransform w;
        if (!calls::read(b, w)) break;
        static constexpr std::array<const char*, 5> modes = {"set_world", "identity", "left_multiply",
                                                             "right_multiply", "set"};
        f.emplace_back("mode", Value::name(pick(modes, w.mode)));
        // The order is m11, m12, m21, m22 and then the shift dx, dy; whoever reads the list has
        // only the position to go by.
        f.emplace_back("m", Value::array()
                                .push(float_value(w.m11))
                                .push(float_value(w.m12))
                                .push(float_value(w.m21))
                                .push(float_value(w.m22))
                                .push(float_value(w.dx))
                                .push(float_value(w.dy)));
        break;
    }
    case EMF_XATTR_FRAME: {
        calls::Frame fr;
        if (!calls::read(b, fr)) break;
        f.emplace_back("bounds", rc(fr.bounds));
        // Each key here carries its unit, since one size appears in several: a frame edge of 21000
        // hundredths is 210 mm.
        f.emplace_back("frame_hundredths_mm", rc(fr.frame));
        f.emplace_back("device_px", pt(fr.device));
        f.emplace_back("device_mm", pt(fr.millimetres));
        f.emplace_back("device_um", pt(fr.micrometres));
        f.emplace_back("header_size", Value::integer(fr.header_size));
        f.emplace_back("version", Value::hex(fr.version));
        break;
    }
    case EMF_XATTR_OBJECT: {
        calls::ObjectUse o;
        if (!calls::read(b, o)) break;
        f.emplace_back("record", Value::name(record_name(o.record_type)));
        // The EMF format marks a stock object by the top bit of its handle. The mask takes that
        // bit off, so 0x80000007 is listed as stock=7.
        if (o.stock()) f.emplace_back("stock", Value::integer(o.handle & 0x7FFFFFFFu));
        else f.emplace_back("handle", Value::integer(o.handle));
        break;
    }
    case EMF_XATTR_CLIP_REGION: {
        calls::ClipRegion c;
        if (!calls::read(b, c)) break;
        // The modes start at 1. The empty first entry makes a mode of 0 come out as unknown(0),
        // and 5 is copy.
        static constexpr std::array<const char*, 6> modes = {"", "and", "or", "xor", "diff", "copy"};
        f.emplace_back("mode", Value::name(pick(modes, c.mode)));
        f.emplace_back("bounds", rc(c.bounds));
        f.emplace_back("rects", Value::integer(c.rects));
        if (c.rects_as_read != c.rects) f.emplace_back("rects_as_read", Value::integer(c.rects_as_read));
        break;
    }
    case EMF_XATTR_CLIP_INTERSECT: case EMF_XATTR_CLIP_EXCLUDE: {
        calls::BoxItem r;
        if (calls::read(b, r)) f.emplace_back("rect", rc(r.box));
        break;
    }
    case EMF_XATTR_CLIP_OFFSET: {
        calls::PointItem m;
        if (calls::read(b, m)) f.emplace_back("by", pt(m.at));
        break;
    }
    case EMF_XATTR_END: {
        calls::End e;
        // Looked up with attr_name, as an attribute end closes an attribute; item_fields does the
        // same with item_name.
        if (calls::read(b, e)) f.emplace_back("of", Value::name(attr_name(e.begin)));
        break;
    }
    default: break;
    }
}

// A missing argument reads as 0, so a call with too few arguments is still described and nothing
// past the end of args is read.
uint64_t arg(const CallView& c, size_t i) { return i < c.args.size() ? c.args[i] : 0; }

void describe_graphic_header(const Bytes& b, Fields& f) {
    f.emplace_back("size", Value::integer(b.u32(0)));
    f.emplace_back("frame", b.rc(4));
    f.emplace_back("resolution", Value::point(b.i32(20), b.i32(24)));
    f.emplace_back("flags", Value::hex(b.u32(28)));
    f.emplace_back("colour", Value::hex(b.u32(32)));
    // The named members fill bytes 0 to 35. Whatever follows is listed only where it is not zero.
    other_words(b, {{0, 36}}, f);
}

void describe_pattern_description(const Bytes& b, Fields& f) {
    f.emplace_back("size", Value::integer(b.u32(0)));
    f.emplace_back("height", Value::integer(b.i32(16)));
    f.emplace_back("width", Value::integer(b.i32(20)));
    f.emplace_back("height2", Value::integer(b.i32(48)));
    f.emplace_back("width2", Value::integer(b.i32(52)));
    f.emplace_back("bmi_position", Value::integer(b.u32(672)));
    f.emplace_back("length", Value::integer(b.u32(676)));
    // These ranges have to match the members listed above: bytes 0 to 3, 16 to 23, 48 to 55 and
    // 672 to 679. A member added above without its range here would be printed twice whenever it
    // is not zero.
    other_words(b, {{0, 4}, {16, 8}, {48, 8}, {672, 8}}, f);
}

void describe_image_description(const Bytes& b, Fields& f) {
    f.emplace_back("size", Value::integer(b.u32(0)));
    f.emplace_back("mirror", Value::name(flag_names(b.u32(4), {{0x200u, "vertical"}, {0x400u, "horizontal"}}, "none")));
    f.emplace_back("height", Value::integer(b.u32(20)));
    f.emplace_back("width", Value::integer(b.u32(24)));
    // From byte 36 the block holds top, left, bottom and right. The offsets are swapped in pairs
    // to give the order of a Rect, which is left, top, right, bottom.
    f.emplace_back("crop", Value::rect(b.i32(40), b.i32(36), b.i32(48), b.i32(44)));
    f.emplace_back("cy", Value::integer(b.i32(52)));
    f.emplace_back("cx", Value::integer(b.i32(56)));
    bool tail_set = false;
    // The 32 bytes from 160 are shown as one run of hex, and only when at least one of them is
    // set. Their range is also in the list below, so they are not repeated word by word.
    for (size_t i = 160; i < 192 && i < b.d.size(); ++i) tail_set = tail_set || b.d[i] != 0;
    if (tail_set && b.d.size() >= 192) f.emplace_back("host_tail", raw_bytes(b.d.subspan(160, 32)));
    other_words(b, {{0, 8}, {20, 8}, {36, 24}, {160, 32}}, f);
}

void describe_placement(const Bytes& b, Fields& f) {
    f.emplace_back("at", b.pt(8));
    f.emplace_back("size", Value::point(b.i32(76), b.i32(80)));
    // The position and the size are 60 bytes apart (8 to 15 and 76 to 83); a word in between
    // appears under its offset if it is not zero.
    other_words(b, {{8, 8}, {76, 8}}, f);
}

void describe_pattern_block(const Bytes& b, Fields& f) {
    f.emplace_back("width", Value::integer(b.i32(4)));
    f.emplace_back("height", Value::integer(b.i32(8)));
    Value rows = Value::array();
    // Eight rows of 16 bits each from byte 24 on, so the last one ends at 24 + 16 = 40. Four
    // digits keep the zeros at the left of a row visible.
    for (size_t i = 0; i < 8; ++i) rows.push(Value::name(fmt_hex(b.u16(24 + 2 * i), 4)));
    f.emplace_back("rows", std::move(rows));
    other_words(b, {{4, 8}, {24, 16}}, f);
}

// True means that the caller may decode the block. On false the actual size, the expected size and
// the bytes have already been listed, so the caller adds nothing. A block that is too long is
// refused just like one that is too short.
bool fixed_size(const CallView& c, size_t want, Fields& f) {
    if (c.data.size() == want) return true;
    f.emplace_back("size", Value::integer(int64_t(c.data.size())));
    f.emplace_back("expected", Value::integer(int64_t(want)));
    f.emplace_back("bytes", raw_bytes(c.data));
    return false;
}

}  // namespace

std::string routine_name(int routine) {
    switch (routine) {
    case EMF_RTN_CHAR: return "char";
    case EMF_RTN_TEXT_CODE: return "text_code";
    case EMF_RTN_BREAK: return "break";
    case EMF_RTN_SECTION: return "section";
    case EMF_RTN_ERROR: return "error";
    case EMF_RTN_PALETTE_BEGIN: return "palette_begin";
    case EMF_RTN_PALETTE_ENTRY: return "palette_entry";
    case EMF_RTN_PALETTE_END: return "palette_end";
    case EMF_RTN_FONT_FACE: return "font_face";
    case EMF_RTN_GRAPHIC_HEADER: return "graphic_header";
    case EMF_RTN_ITEM: return "item";
    case EMF_RTN_ATTR: return "attr";
    case EMF_RTN_PATTERN_DESC: return "pattern_desc";
    case EMF_RTN_IMAGE_DESC: return "image_desc";
    case EMF_RTN_IMAGE_BEGIN: return "image_begin";
    case EMF_RTN_IMAGE_END: return "image_end";
    case EMF_RTN_IMAGE_PLACE: return "image_place";
    case EMF_RTN_CHARSET: return "charset";
    case EMF_RTN_PATTERN: return "pattern";
    case EMF_RTN_IMAGE_TAIL: return "image_tail";
    case EMF_RTN_TAGGED: return "tagged";
    case EMF_RTN_FONT_STYLE: return "font_style";
    // An unlisted routine is named by its number, as in routine_7, so this name is never empty,
    // unlike those of items and attributes.
    default: return "routine_" + std::to_string(routine);
    }
}

std::string item_name(uint16_t code) {
    switch (code) {
    case EMF_ITEM_STOCK_PEN: return "stock_pen";
    case EMF_ITEM_TRANSFORM: return "transform";
    case EMF_ITEM_ARC: return "arc";
    case EMF_ITEM_CHORD: return "chord";
    case EMF_ITEM_ELLIPSE: return "ellipse";
    case EMF_ITEM_FLOOD_FILL: return "flood_fill";
    case EMF_ITEM_LINE: return "line";
    case EMF_ITEM_PIE: return "pie";
    case EMF_ITEM_POINTS_BEGIN: return "points_begin";
    case EMF_ITEM_POINTS_END: return "points_end";
    case EMF_ITEM_RECTANGLE: return "rectangle";
    case EMF_ITEM_GROUP_BEGIN: return "group_begin";
    case EMF_ITEM_GROUP_END: return "group_end";
    case EMF_ITEM_CLOSE_FIGURE: return "close_figure";
    case EMF_ITEM_DRAW_MODE: return "draw_mode";
    case EMF_ITEM_ROUND_RECT: return "round_rect";
    case EMF_ITEM_PIXEL: return "pixel";
    case EMF_ITEM_TEXT_BEGIN: return "text_begin";
    case EMF_ITEM_POINTS: return "points";
    case EMF_ITEM_ANGLE_ARC: return "angle_arc";
    case EMF_ITEM_MOVE_TO: return "move_to";
    case EMF_ITEM_LINE_TO: return "line_to";
    case EMF_ITEM_ARC_CW: return "arc_cw";
    case EMF_ITEM_ANGLE_ARC_CW: return "angle_arc_cw";
    case EMF_ITEM_TEXT_BEGIN_ROTATED: return "text_begin_rotated";
    case EMF_ITEM_TEXT_END_ROTATED: return "text_end_rotated";
    case EMF_ITEM_CHARS_BEGIN: return "chars_begin";
    case EMF_ITEM_CHARS_END: return "chars_end";
    case EMF_XITEM_RECORD: return "x_record";
    case EMF_XITEM_EMFPLUS: return "x_emfplus";
    case EMF_XITEM_EMFPLUS_DATA: return "x_emfplus_data";
    case EMF_XITEM_PEN: return "x_pen";
    case EMF_XITEM_PEN_DASHES: return "x_pen_dashes";
    case EMF_XITEM_BRUSH: return "x_brush";
    case EMF_XITEM_FONT: return "x_font";
    case EMF_XITEM_TEXT: return "x_text";
    case EMF_XITEM_TEXT_CHARS: return "x_text_chars";
    case EMF_XITEM_TEXT_SPACING: return "x_text_spacing";
    case EMF_XITEM_GRADIENT: return "x_gradient";
    case EMF_XITEM_GRADIENT_VERTICES: return "x_gradient_vertices";
    case EMF_XITEM_GRADIENT_MESH: return "x_gradient_mesh";
    case EMF_XITEM_BITMAP: return "x_bitmap";
    case EMF_XITEM_END: return "x_end";
    // Empty rather than an invented name, since describe() stores the number next to it. A new
    // item code needs a name here and, if it has a payload, a case in item_fields.
    default: return "";
    }
}

// Kept apart from item_name because the routine decides which table applies. The name x_end stands
// in both, so a code name identifies a call only together with its routine.
std::string attr_name(uint16_t code) {
    switch (code) {
    case EMF_ATTR_PEN: return "pen";
    case EMF_ATTR_BRUSH: return "brush";
    case EMF_ATTR_FILL_MODE: return "fill_mode";
    case EMF_ATTR_ROP2: return "rop2";
    case EMF_ATTR_TEXT_COLOR: return "text_colour";
    case EMF_ATTR_BK_MODE: return "bk_mode";
    case EMF_ATTR_BK_COLOR: return "bk_colour";
    case EMF_ATTR_CLIP: return "clip";
    case EMF_ATTR_SECTION_START: return "section_start";
    case EMF_ATTR_BRUSH_ORIGIN: return "brush_origin";
    case EMF_ATTR_POSITION: return "position";
    case EMF_XATTR_TEXT_ALIGN: return "x_text_align";
    case EMF_XATTR_SAVE_DC: return "x_save_dc";
    case EMF_XATTR_RESTORE_DC: return "x_restore_dc";
    case EMF_XATTR_ARC_DIRECTION: return "x_arc_direction";
    case EMF_XATTR_MITER_LIMIT: return "x_miter_limit";
    case EMF_XATTR_STRETCH_MODE: return "x_stretch_mode";
    case EMF_XATTR_LAYOUT: return "x_layout";
    case EMF_XATTR_MAPPING: return "x_mapping";
    case EMF_XATTR_WORLD_TRANSFORM: return "x_world_transform";
    case EMF_XATTR_FRAME: return "x_frame";
    case EMF_XATTR_OBJECT: return "x_object";
    case EMF_XATTR_CLIP_REGION: return "x_clip_region";
    case EMF_XATTR_CLIP_RECTS: return "x_clip_rects";
    case EMF_XATTR_CLIP_INTERSECT: return "x_clip_intersect";
    case EMF_XATTR_CLIP_EXCLUDE: return "x_clip_exclude";
    case EMF_XATTR_CLIP_OFFSET: return "x_clip_offset";
    case EMF_XATTR_CLIP_PATH: return "x_clip_path";
    case EMF_XATTR_META_REGION: return "x_meta_region";
    case EMF_XATTR_END: return "x_end";
    default: return "";
    }
}

std::string record_name(uint32_t type) {
    // The position in the table is the record type, so a type without a name keeps its place as an
    // empty string; removing one would shift the names after it.
    static constexpr std::array<const char*, 123> k = {
        "", "HEADER", "POLYBEZIER", "POLYGON", "POLYLINE", "POLYBEZIERTO", "POLYLINETO", "POLYPOLYLINE",
        "POLYPOLYGON", "SETWINDOWEXTEX", "SETWINDOWORGEX", "SETVIEWPORTEXTEX", "SETVIEWPORTORGEX", "SETBRUSHORGEX",
        "EOF", "SETPIXELV", "SETMAPPERFLAGS", "SETMAPMODE", "SETBKMODE", "SETPOLYFILLMODE", "SETROP2",
        "SETSTRETCHBLTMODE", "SETTEXTALIGN", "SETCOLORADJUSTMENT", "SETTEXTCOLOR", "SETBKCOLOR", "OFFSETCLIPRGN",
        "MOVETOEX", "SETMETARGN", "EXCLUDECLIPRECT", "INTERSECTCLIPRECT", "SCALEVIEWPORTEXTEX", "SCALEWINDOWEXTEX",
        "SAVEDC", "RESTOREDC", "SETWORLDTRANSFORM", "MODIFYWORLDTRANSFORM", "SELECTOBJECT", "CREATEPEN",
        "CREATEBRUSHINDIRECT", "DELETEOBJECT", "ANGLEARC", "ELLIPSE", "RECTANGLE", "ROUNDRECT", "ARC", "CHORD", "PIE",
        "SELECTPALETTE", "CREATEPALETTE", "SETPALETTEENTRIES", "RESIZEPALETTE", "REALIZEPALETTE", "EXTFLOODFILL",
        "LINETO", "ARCTO", "POLYDRAW", "SETARCDIRECTION", "SETMITERLIMIT", "BEGINPATH", "ENDPATH", "CLOSEFIGURE",
        "FILLPATH", "STROKEANDFILLPATH", "STROKEPATH", "FLATTENPATH", "WIDENPATH", "SELECTCLIPPATH", "ABORTPATH", "",
        "GDICOMMENT", "FILLRGN", "FRAMERGN", "INVERTRGN", "PAINTRGN", "EXTSELECTCLIPRGN", "BITBLT", "STRETCHBLT",
        "MASKBLT", "PLGBLT", "SETDIBITSTODEVICE", "STRETCHDIBITS", "EXTCREATEFONTINDIRECTW", "EXTTEXTOUTA",
        "EXTTEXTOUTW", "POLYBEZIER16", "POLYGON16", "POLYLINE16", "POLYBEZIERTO16", "POLYLINETO16",
        "POLYPOLYLINE16", "POLYPOLYGON16", "POLYDRAW16", "CREATEMONOBRUSH", "CREATEDIBPATTERNBRUSHPT",
        "EXTCREATEPEN", "POLYTEXTOUTA", "POLYTEXTOUTW", "SETICMMODE", "CREATECOLORSPACE", "SETCOLORSPACE",
        "DELETECOLORSPACE", "GLSRECORD", "GLSBOUNDEDRECORD", "PIXELFORMAT", "DRAWESCAPE", "EXTESCAPE", "",
        "SMALLTEXTOUT", "FORCEUFIMAPPING", "NAMEDESCAPE", "COLORCORRECTPALETTE", "SETICMPROFILEA",
        "SETICMPROFILEW", "ALPHABLEND", "SETLAYOUT", "TRANSPARENTBLT", "", "GRADIENTFILL", "SETLINKEDUFIS",
        "SETTEXTJUSTIFICATION", "COLORMATCHTOTARGETW", "CREATECOLORSPACEW"};
    // The range is tested before the table is read, and an empty entry counts as no name: 14 gives
    // EMR_EOF, while 69, a gap, and 200, past the end, give EMR_69 and EMR_200.
    if (type < k.size() && *k[type]) return std::string("EMR_") + k[type];
    return "EMR_" + std::to_string(type);
}

std::string error_meaning(uint32_t code) {
    switch (code) {
    case EMF_ERROR_BAD_DATA: return "bad or truncated data";
    case EMF_ERROR_NO_BUFFER: return "a working buffer could not be had or grown";
    case EMF_ERROR_NO_MEMORY: return "no memory in a record handler";
    default: return "unknown error code";
    }
}

// Convenient for a single call. The form with two arguments lets a loop reuse one Description and
// the storage of its strings and fields.
Description describe(const CallView& c) {
    Description d;
    describe(c, d);
    return d;
}

void describe(const CallView& c, Description& d) {
    d.routine = c.routine;
    d.routine_name = routine_name(c.routine);
    // d may still hold the description of another call, so each member is set or cleared before
    // any case runs; most routines have no code and would otherwise show the last one.
    d.has_code = false;
    d.code = 0;
    d.code_name.clear();
    d.fields.clear();
    Bytes b{c.data};
    Fields& f = d.fields;
    switch (c.routine) {
    case EMF_RTN_ITEM:
    case EMF_RTN_ATTR: {
        bool item = c.routine == EMF_RTN_ITEM;
        d.has_code = true;
        d.code = uint16_t(arg(c, 0));
        d.code_name = item ? item_name(d.code) : attr_name(d.code);
        size_t declared = size_t(arg(c, 1));
        // args[1] is the size stated in the call. It is listed only when the data at hand has
        // another length, for example a stated 12 with no bytes kept.
        if (declared != c.data.size()) f.emplace_back("declared_size", Value::integer(int64_t(declared)));
        calls::Payload payload(c.data.data(), c.data.size());
        calls::Piece piece;
        size_t element = calls::piece_element(c.routine, d.code);
        // The order of these tests matters. The size check comes first, so the readers below see
        // only payloads whose size suits the code. Next come the pieces of long data, which are
        // the codes with a non-zero element size. What remains goes to the functions that read one
        // struct per code.
        if (!calls::size_fits(c.routine, d.code, c.data.size())) {
            f.emplace_back("size", Value::integer(int64_t(c.data.size())));
            f.emplace_back("bytes", raw_bytes(c.data));
        } else if (element && calls::read_piece(payload, element, piece)) {
            piece_fields(piece, c.routine, d.code, f);
        } else if (item) {
            item_fields(d.code, payload, f);
        } else {
            attr_fields(d.code, payload, f);
        }
        break;
    }
    // The character set is whatever the view carries, so the caller has to update it when routine
    // 90 announces a new one; a stale set gives the wrong text.
    case EMF_RTN_CHAR: describe_char(uint32_t(arg(c, 0)) & 0xFFFFu, c.charset, f); break;
    case EMF_RTN_TEXT_CODE: {
        uint32_t code = uint32_t(arg(c, 0));
        const char* nm = code == EMF_TEXT_TAB ? "tab"
                         : code == EMF_TEXT_LINE_BREAK ? "line_break"
                         : code == EMF_TEXT_END_RUN ? "end_of_run"
                                                    : nullptr;
        f.emplace_back("code", nm ? Value::name(nm) : Value::name(unknown(code)));
        break;
    }
    case EMF_RTN_BREAK: {
        uint32_t q = uint32_t(arg(c, 0));
        f.emplace_back("question",
                       Value::name(q == EMF_BREAK_RECORD ? "record" : q == EMF_BREAK_EOF ? "eof" : unknown(q)));
        if (arg(c, 1) != 0) f.emplace_back("second", Value::integer(int64_t(arg(c, 1))));
        // Only the low 16 bits of the answer count: 1 reads as stop, and 0x00010000 as go_on.
        // Without a known answer the field is left out, not guessed.
        if (c.has_answer) f.emplace_back("answer", Value::name((c.answer & 0xFFFF) ? "stop" : "go_on"));
        break;
    }
    case EMF_RTN_SECTION:
    case EMF_RTN_IMAGE_BEGIN:
    case EMF_RTN_IMAGE_END: {
        // The three section arguments have no decoded meaning and go out as plain numbers, while
        // both image routines start with a kind and a number.
        if (c.routine == EMF_RTN_SECTION) {
            f.emplace_back("a", Value::integer(int64_t(arg(c, 0))));
            f.emplace_back("b", Value::integer(int64_t(arg(c, 1))));
            f.emplace_back("c", Value::integer(int64_t(arg(c, 2))));
        } else {
            f.emplace_back("kind", Value::name(image_kind(uint32_t(arg(c, 0)))));
            f.emplace_back("number", Value::integer(int64_t(uint32_t(arg(c, 1)))));
            // The third argument exists only at the begin of an image, and it is listed only when
            // it is not 0.
            if (c.routine == EMF_RTN_IMAGE_BEGIN && arg(c, 2) != 0)
                f.emplace_back("third", Value::integer(int64_t(arg(c, 2))));
        }
        break;
    }
    case EMF_RTN_ERROR: {
        uint32_t code = uint32_t(arg(c, 0));
        f.emplace_back("code", Value::integer(code));
        f.emplace_back("meaning", Value::text(error_meaning(code)));
        break;
    }
    case EMF_RTN_PALETTE_ENTRY:
    {
        Value rgb = Value::array();
        // Exactly three numbers are listed, whatever the call holds, since arg() gives 0 for one
        // that is missing.
        for (size_t i = 0; i < 3; ++i) rgb.push(Value::integer(int64_t(arg(c, i))));
        f.emplace_back("rgb", std::move(rgb));
        break;
    }
    case EMF_RTN_FONT_FACE: {
        uint32_t fam = uint32_t(arg(c, 0));
        static constexpr std::array<const char*, 7> k = {"", "dontcare", "roman", "swiss", "modern", "script",
                                                         "decorative"};
        f.emplace_back("family", Value::name(pick(k, fam)));
        std::string face;
        for (uint8_t ch : c.data) {
            // The recorded bytes include the closing zero, which must not become part of the name.
            // Each byte before it is taken as a code point of its own, so 0xE9 becomes U+00E9 as
            // in Latin-1.
            if (ch == 0) break;
            append_utf8(face, ch);
        }
        f.emplace_back("face", Value::text(face));
        break;
    }
    case EMF_RTN_GRAPHIC_HEADER:
        // No else is needed: when the size is wrong, fixed_size has listed the bytes itself.
        if (fixed_size(c, EMF_GRAPHIC_HEADER_SIZE, f)) describe_graphic_header(b, f);
        break;
    case EMF_RTN_PATTERN_DESC:
        if (fixed_size(c, EMF_PATTERN_DESC_SIZE, f)) describe_pattern_description(b, f);
        break;
    case EMF_RTN_IMAGE_DESC:
        if (fixed_size(c, EMF_IMAGE_DESC_SIZE, f)) describe_image_description(b, f);
        break;
    case EMF_RTN_IMAGE_PLACE:
        if (arg(c, 0) != 0) f.emplace_back("first", Value::integer(int64_t(arg(c, 0))));
        f.emplace_back("number", Value::integer(int64_t(uint32_t(arg(c, 1)))));
        if (fixed_size(c, EMF_PLACEMENT_SIZE, f)) describe_placement(b, f);
        break;
    case EMF_RTN_CHARSET: {
        uint32_t v = uint32_t(arg(c, 0));
        f.emplace_back("code", Value::hex(v));
        f.emplace_back("set", Value::name(charset_name(v)));
        break;
    }
    case EMF_RTN_PATTERN:
        for (size_t i = 0; i < 3; ++i) {
            static const char* const names[3] = {"a", "b", "c"};
            f.emplace_back(names[i], Value::integer(int64_t(arg(c, i))));
        }
        if (fixed_size(c, EMF_PATTERN_BLOCK_SIZE, f)) describe_pattern_block(b, f);
        // The id is what the host wrote back and not an argument, so it appears only when the view
        // carries an answer.
        if (c.has_answer) f.emplace_back("id", Value::integer(c.answer));
        break;
    case EMF_RTN_IMAGE_TAIL: {
        bool any = false;
        for (uint8_t ch : c.data) any = any || ch != 0;
        // A tail of nothing but zeros is shown as one word instead of a long run of 00. With no
        // bytes at hand there is no field at all, so the two cases can be told apart.
        if (!c.data.empty()) f.emplace_back("tail", any ? raw_bytes(c.data) : Value::name("zeros"));
        break;
    }
    case EMF_RTN_TAGGED: {
        uint32_t tag = uint32_t(arg(c, 0)), kind = uint32_t(arg(c, 1));
        uint32_t v1 = uint32_t(arg(c, 2)), v2 = uint32_t(arg(c, 3));
        // A tag gets its name only when the other arguments have the values that go with it.
        // Anything else falls through to the four plain numbers, so nothing unexpected is hidden:
        // 62, 4, 10, 1 is listed by number because its last value is not 0.
        if (tag == 62 && kind == 4 && v2 == 0) {
            f.emplace_back("tag", Value::name("spacing"));
            // Read as signed, so 0xFFFFFFFE is shown as -2.
            f.emplace_back("value", Value::integer(int32_t(v1)));
        } else if (tag == 193 && kind == 256) {
            f.emplace_back("tag", Value::name("image_location"));
            f.emplace_back("record_at", Value::integer(v1));
            f.emplace_back("bmi_field_at", Value::integer(v2));
        } else if (tag == 194 && kind == 0 && v1 == 0 && v2 == 0) {
            f.emplace_back("tag", Value::name("image_location_end"));
        } else {
            f.emplace_back("tag", Value::integer(tag));
            f.emplace_back("kind", Value::integer(kind));
            f.emplace_back("v1", Value::integer(v1));
            f.emplace_back("v2", Value::integer(v2));
        }
        break;
    }
    case EMF_RTN_FONT_STYLE: {
        uint32_t a = uint32_t(arg(c, 0)), s = uint32_t(arg(c, 1)), v = uint32_t(arg(c, 2)), z = uint32_t(arg(c, 3));
        // The first argument decides how the others are read: 8 turns a style on or off, and 9
        // gives a height. The arguments 8, 3, 1, 0 come out as switch=italic and state=on.
        if (a == 8) {
            const char* nm = s == 2 ? "bold" : s == 3 ? "italic" : s == 4 ? "underline" : s == 12 ? "strikeout" : nullptr;
            f.emplace_back("switch", nm ? Value::name(nm) : Value::name(unknown(s)));
            f.emplace_back("state", Value::name(v == 0 ? "off" : v == 1 ? "on" : unknown(v)));
        } else if (a == 9) {
            f.emplace_back("height", Value::integer(int32_t(s)));
            if (v != 0) f.emplace_back("third", Value::integer(v));
        } else {
            f.emplace_back("a", Value::integer(a));
            f.emplace_back("b", Value::integer(s));
            f.emplace_back("c", Value::integer(v));
        }
        if (z != 0) f.emplace_back("fourth", Value::integer(z));
        break;
    }
    // These two have nothing to list. Their cases keep them out of the default, which is meant for
    // unknown routines.
    case EMF_RTN_PALETTE_BEGIN:
    case EMF_RTN_PALETTE_END: break;
    default:
        // An unknown routine is listed by position, as arg0, arg1 and so on, followed by any
        // bytes, so it can be read in a trace before it has a case of its own.
        for (size_t i = 0; i < c.args.size(); ++i)
            f.emplace_back("arg" + std::to_string(i), Value::integer(int64_t(c.args[i])));
        if (!c.data.empty()) f.emplace_back("bytes", raw_bytes(c.data));
        break;
    }
}

namespace {

void append_hex8(std::string& out, uint64_t v) {
    // The short path below is for 32-bit values. Anything wider goes through fmt_hex, whose digit
    // count is a minimum, so no digit is cut off.
    if (v > 0xFFFFFFFFull) {
        out += fmt_hex(v, 8);
        return;
    }
    char buf[10];
    // put_hex returns the end of what it wrote, so the length comes from the two pointers and the
    // buffer needs no closing zero.
    out.append(buf, size_t(put_hex(buf, v, 8) - buf));
}

// "numerator/denominator" of a ratio.
void append_ratio(std::string& out, const Value& v) {
    // Nothing is reduced or divided, so 2/4 stays 2/4 and shows the two stored halves.
    append_int(out, v.n[0]);
    out += '/';
    append_int(out, v.n[1]);
}

// The numbers of a point or box, separated by commas, between open and close.
void append_numbers(std::string& out, const Value& v, char open, char close) {
    // Only Point and Rect may be passed in, as anything that is not a Point is taken to have four
    // numbers.
    int n = v.kind == Value::Kind::Point ? 2 : 4;
    // The largest case is four numbers of kIntChars characters, three commas and two brackets,
    // which is 4 * kIntChars + 5 and exactly this size. There is no room for a closing zero, and
    // none is written.
    char buf[4 * (kIntChars + 1) + 1];
    char* q = buf;
    *q++ = open;
    for (int i = 0; i < n; ++i) {
        if (i) *q++ = ',';
        q = put_int(q, v.n[i]);
    }
    *q++ = close;
    out.append(buf, size_t(q - buf));
}

}  // namespace

// Appends to one string all the way down, so nested objects and arrays need no strings in between.
// The depth of recursion is the depth of nesting in the Value.
void append_text(std::string& out, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Int: append_int(out, v.n[0]); return;
    case Value::Kind::Hex: append_hex8(out, uint64_t(v.n[0])); return;
    case Value::Kind::Name: out += v.s; return;
    case Value::Kind::Text: {
        out += '"';
        // The loop variable is unsigned so that the bytes of a longer UTF-8 sequence, 0x80 and up,
        // are copied unchanged; as signed values they would be below 0x20 and be escaped.
        for (unsigned char ch : v.s) {
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += char(ch);
            } else if (ch < 0x20 || ch == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", ch);
                out += buf;
            } else {
                out += char(ch);
            }
        }
        out += '"';
        return;
    }
    case Value::Kind::Ratio: append_ratio(out, v); return;
    case Value::Kind::Point:
    case Value::Kind::Rect: append_numbers(out, v, '(', ')'); return;
    case Value::Kind::Object:
        out += '{';
        // Members are parted by spaces, and keys and names are not quoted, so this form is for
        // people to read. A program that has to parse the result should be given the JSON form.
        for (size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ' ';
            out += v.members[i].key;
            out += '=';
            append_text(out, v.members[i].value);
        }
        out += '}';
        return;
    case Value::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ' ';
            append_text(out, v.items[i]);
        }
        out += ']';
        return;
    }
}

std::string to_text(const Value& v) {
    std::string out;
    append_text(out, v);
    return out;
}

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char ch : s) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", ch);
                out += buf;
            } else {
                out += char(ch);
            }
        }
    }
    out += '"';
}

std::string json_string(const std::string& s) {
    std::string out;
    append_json_string(out, s);
    return out;
}

void append_json(std::string& out, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Int: append_int(out, v.n[0]); return;
    case Value::Kind::Hex:
        // JSON has no hex numbers, so the value goes out as a string. A ratio is quoted for the
        // same reason, because 1/2 is not a JSON number.
        out += '"';
        append_hex8(out, uint64_t(v.n[0]));
        out += '"';
        return;
    case Value::Kind::Name:
    case Value::Kind::Text: append_json_string(out, v.s); return;
    case Value::Kind::Ratio:
        out += '"';
        append_ratio(out, v);
        out += '"';
        return;
    case Value::Kind::Point:
    // A point or box becomes an array of numbers: what append_text prints as (3,4) is [3,4] here.
    case Value::Kind::Rect: append_numbers(out, v, '[', ']'); return;
    case Value::Kind::Object:
        out += '{';
        for (size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ',';
            append_json_string(out, v.members[i].key);
            out += ':';
            append_json(out, v.members[i].value);
        }
        out += '}';
        return;
    case Value::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            append_json(out, v.items[i]);
        }
        out += ']';
        return;
    }
    // Reached only by a kind without a case above; writing null keeps the surrounding JSON well
    // formed.
    out += "null";
}

std::string to_json(const Value& v) {
    std::string out;
    append_json(out, v);
    return out;
}

}  // namespace emfhost
