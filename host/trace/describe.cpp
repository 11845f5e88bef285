#include "trace/describe.h"

#include <array>
#include <cstdio>
#include <utility>

#include "emfilter/emfilter.h"
#include "le32.h"
#include "trace/number.h"
#include "trace/run_text.h"

namespace emfhost {

Value Value::integer(int64_t v) {
    Value r;
    r.kind = Kind::Int;
    r.n[0] = v;
    return r;
}
Value Value::hex(uint32_t v) {
    Value r;
    r.kind = Kind::Hex;
    r.n[0] = v;
    return r;
}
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
Value& Value::add(std::string key, Value v) {
    members.push_back(Member{std::move(key), std::move(v)});
    return *this;
}
Value& Value::push(Value v) {
    items.push_back(std::move(v));
    return *this;
}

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
        if (off + 4 > d.size()) return 0;
        return le32(d.data() + off);
    }
    int32_t i32(size_t off) const { return int32_t(u32(off)); }
    uint16_t u16(size_t off) const {
        if (off + 2 > d.size()) return 0;
        return uint16_t(d[off] | d[off + 1] << 8);
    }
    Value pt(size_t off) const { return Value::point(i32(off), i32(off + 4)); }
    Value rc(size_t off) const { return Value::rect(i32(off), i32(off + 4), i32(off + 8), i32(off + 12)); }
};

std::string fmt_hex(uint64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

std::string unknown(uint64_t v) { return "unknown(" + std::to_string(v) + ")"; }

template <size_t N> std::string pick(const std::array<const char*, N>& names, uint64_t v) {
    if (v < N && names[v] && *names[v]) return names[v];
    return unknown(v);
}

// Joins the names of the set bits; bits without a name are shown in hex.
std::string flag_names(uint32_t v, std::initializer_list<std::pair<uint32_t, const char*>> bits, const char* none) {
    std::string out;
    uint32_t rest = v;
    for (const auto& [bit, nm] : bits) {
        if ((v & bit) == bit && bit != 0) {
            if (!out.empty()) out += '|';
            out += nm;
            rest &= ~bit;
        }
    }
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
    std::string h = (v & 0x06u) == 0x06u ? "center" : (v & 0x02u) ? "right" : "left";
    std::string vert = (v & 0x18u) == 0x18u ? "baseline" : (v & 0x08u) ? "bottom" : "top";
    std::string out = h + "|" + vert;
    if (v & 0x01u) out += "|update_cp";
    if (v & 0x100u) out += "|rtl_reading";
    uint32_t rest = v & ~0x11Fu;
    if (rest) out += "|" + fmt_hex(rest, 1);
    return out;
}
std::string image_kind(uint32_t v) {
    if (v == EMF_IMAGE_BITMAP) return "bitmap";
    if (v == EMF_IMAGE_PATTERN) return "pattern_brush";
    return fmt_hex(v, 8);
}

// Character-set code of host routine 90: 0x1000 plus the code page in the high half.
std::string charset_name(uint32_t v) {
    uint32_t hi = v >> 16, lo = v & 0xFFFFu;
    if (hi == 0x2000u) return lo == 0x0100u ? "symbol" : "symbol|" + fmt_hex(lo, 4);
    if (hi < 0x1000u) return unknown(v);
    std::string cp = "cp" + std::to_string(hi - 0x1000u);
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
    f.emplace_back("ch", Value::name(fmt_hex(ch, 4)));
    if (const char* c = control_name(ch)) {
        f.emplace_back("control", Value::name(c));
        return;
    }
    uint32_t hi = charset >> 16;
    bool utf16 = charset == 0x14B00000u;
    bool double_byte = !utf16 && hi >= 0x1000u && (charset & 0xFFFFu) == 0;
    bool symbol = hi == 0x2000u;
    uint32_t cp = ch;
    if (ch >= 0x80 && ch < 0x100 && !utf16) {
        if (double_byte || symbol || hi == 0x1000u + 437u) return;  // a byte of another code page
        if (ch < 0xA0) cp = kCp1252High[ch - 0x80];
        if (cp == 0) return;
    } else if (ch >= 0x100 && double_byte) {
        f.emplace_back("pair", Value::name("double-byte"));
        return;
    }
    if (cp >= 0xD800 && cp < 0xE000) {
        f.emplace_back("surrogate", Value::name(cp < 0xDC00 ? "high" : "low"));
        return;
    }
    if (cp >= 0x80 && cp < 0xA0) return;
    std::string s;
    append_utf8(s, cp);
    f.emplace_back("text", Value::text(s));
}

// Lists the 32-bit words of a description that carry a value but have no name.
void other_words(const Bytes& b, std::initializer_list<std::pair<size_t, size_t>> named, Fields& f) {
    for (size_t off = 0; off + 4 <= b.d.size(); off += 4) {
        bool taken = false;
        for (const auto& [start, len] : named) taken = taken || (off >= start && off < start + len);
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
    return Value::name(s.empty() ? "-" : s);
}

Value transform_record(const Bytes& b, size_t off) {
    Value t = Value::object();
    t.add("flags", Value::name(transform_flags(b.u32(off))));
    t.add("origin", b.pt(off + 4));
    t.add("offset", b.pt(off + 12));
    t.add("m11", Value::ratio(b.u32(off + 20)));
    t.add("m22", Value::ratio(b.u32(off + 24)));
    t.add("m21", Value::ratio(b.u32(off + 28)));
    t.add("m12", Value::ratio(b.u32(off + 32)));
    if (b.u32(off + 36) != 0) t.add("last", Value::hex(b.u32(off + 36)));
    return t;
}

void pen_fields(const Bytes& b, Fields& f) {
    f.emplace_back("style", Value::name(pen_style(b.u32(0))));
    f.emplace_back("width", Value::point(b.i32(4), b.i32(8)));
    f.emplace_back("colour", Value::hex(b.u32(12)));
}

// Expected payload size of an item code, or -1 when it varies.
int item_size(uint16_t code) {
    switch (code) {
    case EMF_ITEM_STOCK_PEN: return 16;
    case EMF_ITEM_ARC: case EMF_ITEM_CHORD: case EMF_ITEM_PIE: case EMF_ITEM_ARC_CW: return 32;
    case EMF_ITEM_ELLIPSE: case EMF_ITEM_RECTANGLE: case EMF_ITEM_LINE: return 16;
    case EMF_ITEM_FLOOD_FILL: case EMF_ITEM_PIXEL: return 12;
    case EMF_ITEM_POINTS_BEGIN: return 8;
    case EMF_ITEM_POINTS_END: case EMF_ITEM_GROUP_END: case EMF_ITEM_CLOSE_FIGURE: return 0;
    case EMF_ITEM_GROUP_BEGIN: return 24;
    case EMF_ITEM_DRAW_MODE: return 4;
    case EMF_ITEM_ROUND_RECT: return 24;
    case EMF_ITEM_TEXT_BEGIN: return 16;
    case EMF_ITEM_ANGLE_ARC: case EMF_ITEM_ANGLE_ARC_CW: return 24;
    case EMF_ITEM_MOVE_TO: case EMF_ITEM_LINE_TO: return 8;
    case EMF_ITEM_TEXT_BEGIN_ROTATED: return 40;
    case EMF_ITEM_TEXT_END_ROTATED: case EMF_ITEM_CHARS_BEGIN: case EMF_ITEM_CHARS_END: return 0;
    default: return -1;
    }
}

bool item_size_ok(uint16_t code, size_t size) {
    if (code == EMF_ITEM_TRANSFORM) return size == 44 || size == 84;
    if (code == EMF_ITEM_POINTS) return size >= 8 && size <= 1024 && size % 8 == 0;
    return item_size(code) >= 0 && size_t(item_size(code)) == size;
}

void item_fields(uint16_t code, const Bytes& b, Fields& f) {
    switch (code) {
    case EMF_ITEM_STOCK_PEN: pen_fields(b, f); break;
    case EMF_ITEM_TRANSFORM: {
        uint32_t count = b.u32(0);
        f.emplace_back("count", Value::integer(count));
        f.emplace_back("first", transform_record(b, 4));
        if (b.d.size() == 84) f.emplace_back("second", transform_record(b, 44));
        break;
    }
    case EMF_ITEM_ARC: case EMF_ITEM_CHORD: case EMF_ITEM_PIE: case EMF_ITEM_ARC_CW:
        f.emplace_back("box", b.rc(0));
        f.emplace_back("start", b.pt(16));
        f.emplace_back("end", b.pt(24));
        break;
    case EMF_ITEM_ELLIPSE: case EMF_ITEM_RECTANGLE: f.emplace_back("box", b.rc(0)); break;
    case EMF_ITEM_FLOOD_FILL: case EMF_ITEM_PIXEL:
        f.emplace_back("at", b.pt(0));
        f.emplace_back("colour", Value::hex(b.u32(8)));
        break;
    case EMF_ITEM_LINE:
        f.emplace_back("from", b.pt(0));
        f.emplace_back("to", b.pt(8));
        break;
    case EMF_ITEM_POINTS_BEGIN:
        f.emplace_back("kind", Value::name(points_kind(b.u32(0))));
        f.emplace_back("count", Value::integer(b.u32(4)));
        break;
    case EMF_ITEM_GROUP_BEGIN:
        if (b.u32(0) != 24) f.emplace_back("size", Value::integer(b.u32(0)));
        f.emplace_back("bounds", b.rc(4));
        if (b.u32(20) != 0) f.emplace_back("last", Value::hex(b.u32(20)));
        break;
    case EMF_ITEM_DRAW_MODE: f.emplace_back("mode", Value::name(draw_mode(b.u32(0)))); break;
    case EMF_ITEM_ROUND_RECT:
        f.emplace_back("box", b.rc(0));
        f.emplace_back("corner", b.pt(16));
        break;
    case EMF_ITEM_TEXT_BEGIN:
        f.emplace_back("at", b.pt(0));
        f.emplace_back("align", Value::name(text_align(b.u32(8))));
        f.emplace_back("count", Value::integer(b.u32(12)));
        break;
    case EMF_ITEM_POINTS: {
        size_t n = b.d.size() / 8;
        f.emplace_back("n", Value::integer(int64_t(n)));
        Value list = Value::array();
        list.items.reserve(n);
        for (size_t i = 0; i < n; ++i) list.push(b.pt(8 * i));
        f.emplace_back("points", std::move(list));
        break;
    }
    case EMF_ITEM_ANGLE_ARC: case EMF_ITEM_ANGLE_ARC_CW:
        f.emplace_back("box", b.rc(0));
        f.emplace_back("start_tenths", Value::integer(b.i32(16)));
        f.emplace_back("end_tenths", Value::integer(b.i32(20)));
        break;
    case EMF_ITEM_MOVE_TO: case EMF_ITEM_LINE_TO: f.emplace_back("to", b.pt(0)); break;
    case EMF_ITEM_TEXT_BEGIN_ROTATED:
        f.emplace_back("box", b.rc(0));
        f.emplace_back("constant", Value::integer(b.u32(16)));
        f.emplace_back("width", Value::integer(b.i32(20)));
        f.emplace_back("minus_orientation", Value::integer(b.i32(24)));
        f.emplace_back("at", b.pt(28));
        if (b.u32(36) != 0) f.emplace_back("last", Value::hex(b.u32(36)));
        break;
    default: break;
    }
}

bool attr_size_ok(uint16_t code, size_t size) {
    switch (code) {
    case EMF_ATTR_PEN: return size == 16;
    case EMF_ATTR_BRUSH: return size == 12;
    case EMF_ATTR_BK_COLOR: return size == 4 || size == 12;
    case EMF_ATTR_FILL_MODE: case EMF_ATTR_ROP2: case EMF_ATTR_TEXT_COLOR: case EMF_ATTR_BK_MODE:
    case EMF_ATTR_CLIP: case EMF_ATTR_SECTION_START: return size == 4;
    case EMF_ATTR_BRUSH_ORIGIN: return size == 20;
    case EMF_ATTR_POSITION: return size == 8;
    default: return false;
    }
}

void attr_fields(uint16_t code, const Bytes& b, Fields& f) {
    switch (code) {
    case EMF_ATTR_PEN: pen_fields(b, f); break;
    case EMF_ATTR_BRUSH: {
        uint32_t style = b.u32(0), third = b.u32(8);
        f.emplace_back("style", Value::name(brush_style(style)));
        f.emplace_back("colour", Value::hex(b.u32(4)));
        if (style == EMF_BRUSH_HATCHED) f.emplace_back("hatch", Value::name(hatch_name(third)));
        else if (style == EMF_BRUSH_MONO_PATTERN) f.emplace_back("pattern", Value::integer(third));
        else if (style == EMF_BRUSH_IMAGE_PATTERN) f.emplace_back("image", Value::integer(third));
        else f.emplace_back("hatch", Value::integer(third));
        break;
    }
    case EMF_ATTR_FILL_MODE: f.emplace_back("mode", Value::name(fill_mode(b.u32(0)))); break;
    case EMF_ATTR_ROP2: f.emplace_back("rop2", Value::name(rop2_name(b.u32(0)))); break;
    case EMF_ATTR_TEXT_COLOR: f.emplace_back("colour", Value::hex(b.u32(0))); break;
    case EMF_ATTR_BK_MODE: f.emplace_back("mode", Value::name(bk_mode(b.u32(0)))); break;
    case EMF_ATTR_BK_COLOR:
        if (b.d.size() == 4) {
            f.emplace_back("colour", Value::hex(b.u32(0)));
        } else {
            f.emplace_back("second_colour", Value::hex(b.u32(0)));
            f.emplace_back("pattern", Value::integer(b.u32(4)));
            f.emplace_back("bits_size", Value::integer(b.u32(8)));
        }
        break;
    case EMF_ATTR_CLIP: {
        uint32_t v = b.u32(0);
        f.emplace_back("state", Value::name(v == 0 ? "off" : v == 1 ? "on" : unknown(v)));
        break;
    }
    case EMF_ATTR_SECTION_START:
        f.emplace_back("first", Value::integer(b.u16(0)));
        f.emplace_back("second", Value::integer(b.u16(2)));
        break;
    case EMF_ATTR_BRUSH_ORIGIN:
        if (b.u32(0) != 12) f.emplace_back("size", Value::integer(b.u32(0)));
        f.emplace_back("frame", b.pt(4));
        f.emplace_back("origin", b.pt(12));
        break;
    case EMF_ATTR_POSITION: f.emplace_back("at", b.pt(0)); break;
    default: break;
    }
}

uint64_t arg(const CallView& c, size_t i) { return i < c.args.size() ? c.args[i] : 0; }

void describe_graphic_header(const Bytes& b, Fields& f) {
    f.emplace_back("size", Value::integer(b.u32(0)));
    f.emplace_back("frame", b.rc(4));
    f.emplace_back("resolution", Value::point(b.i32(20), b.i32(24)));
    f.emplace_back("flags", Value::hex(b.u32(28)));
    f.emplace_back("colour", Value::hex(b.u32(32)));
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
    other_words(b, {{0, 4}, {16, 8}, {48, 8}, {672, 8}}, f);
}

void describe_image_description(const Bytes& b, Fields& f) {
    f.emplace_back("size", Value::integer(b.u32(0)));
    f.emplace_back("mirror", Value::name(flag_names(b.u32(4), {{0x200u, "vertical"}, {0x400u, "horizontal"}}, "none")));
    f.emplace_back("height", Value::integer(b.u32(20)));
    f.emplace_back("width", Value::integer(b.u32(24)));
    f.emplace_back("crop", Value::rect(b.i32(40), b.i32(36), b.i32(48), b.i32(44)));
    f.emplace_back("cy", Value::integer(b.i32(52)));
    f.emplace_back("cx", Value::integer(b.i32(56)));
    bool tail_set = false;
    for (size_t i = 160; i < 192 && i < b.d.size(); ++i) tail_set = tail_set || b.d[i] != 0;
    if (tail_set && b.d.size() >= 192) f.emplace_back("host_tail", raw_bytes(b.d.subspan(160, 32)));
    other_words(b, {{0, 8}, {20, 8}, {36, 24}, {160, 32}}, f);
}

void describe_placement(const Bytes& b, Fields& f) {
    f.emplace_back("at", b.pt(8));
    f.emplace_back("size", Value::point(b.i32(76), b.i32(80)));
    other_words(b, {{8, 8}, {76, 8}}, f);
}

void describe_pattern_block(const Bytes& b, Fields& f) {
    f.emplace_back("width", Value::integer(b.i32(4)));
    f.emplace_back("height", Value::integer(b.i32(8)));
    Value rows = Value::array();
    for (size_t i = 0; i < 8; ++i) rows.push(Value::name(fmt_hex(b.u16(24 + 2 * i), 4)));
    f.emplace_back("rows", std::move(rows));
    other_words(b, {{4, 8}, {24, 16}}, f);
}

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
    default: return "";
    }
}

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
    default: return "";
    }
}

std::string record_name(uint32_t type) {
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

Description describe(const CallView& c) {
    Description d;
    describe(c, d);
    return d;
}

void describe(const CallView& c, Description& d) {
    d.routine = c.routine;
    d.routine_name = routine_name(c.routine);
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
        if (declared != c.data.size()) f.emplace_back("declared_size", Value::integer(int64_t(declared)));
        bool ok = item ? item_size_ok(d.code, c.data.size()) : attr_size_ok(d.code, c.data.size());
        if (!ok) {
            f.emplace_back("size", Value::integer(int64_t(c.data.size())));
            f.emplace_back("bytes", raw_bytes(c.data));
        } else if (item) {
            item_fields(d.code, b, f);
        } else {
            attr_fields(d.code, b, f);
        }
        break;
    }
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
        if (c.has_answer) f.emplace_back("answer", Value::name((c.answer & 0xFFFF) ? "stop" : "go_on"));
        break;
    }
    case EMF_RTN_SECTION:
    case EMF_RTN_IMAGE_BEGIN:
    case EMF_RTN_IMAGE_END: {
        if (c.routine == EMF_RTN_SECTION) {
            f.emplace_back("a", Value::integer(int64_t(arg(c, 0))));
            f.emplace_back("b", Value::integer(int64_t(arg(c, 1))));
            f.emplace_back("c", Value::integer(int64_t(arg(c, 2))));
        } else {
            f.emplace_back("kind", Value::name(image_kind(uint32_t(arg(c, 0)))));
            f.emplace_back("number", Value::integer(int64_t(uint32_t(arg(c, 1)))));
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
            if (ch == 0) break;
            append_utf8(face, ch);
        }
        f.emplace_back("face", Value::text(face));
        break;
    }
    case EMF_RTN_GRAPHIC_HEADER:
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
        if (c.has_answer) f.emplace_back("id", Value::integer(c.answer));
        break;
    case EMF_RTN_IMAGE_TAIL: {
        bool any = false;
        for (uint8_t ch : c.data) any = any || ch != 0;
        if (!c.data.empty()) f.emplace_back("tail", any ? raw_bytes(c.data) : Value::name("zeros"));
        break;
    }
    case EMF_RTN_TAGGED: {
        uint32_t tag = uint32_t(arg(c, 0)), kind = uint32_t(arg(c, 1));
        uint32_t v1 = uint32_t(arg(c, 2)), v2 = uint32_t(arg(c, 3));
        if (tag == 62 && kind == 4 && v2 == 0) {
            f.emplace_back("tag", Value::name("spacing"));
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
    case EMF_RTN_PALETTE_BEGIN:
    case EMF_RTN_PALETTE_END: break;
    default:
        for (size_t i = 0; i < c.args.size(); ++i)
            f.emplace_back("arg" + std::to_string(i), Value::integer(int64_t(c.args[i])));
        if (!c.data.empty()) f.emplace_back("bytes", raw_bytes(c.data));
        break;
    }
}

namespace {

void append_hex8(std::string& out, uint64_t v) {
    if (v > 0xFFFFFFFFull) {
        out += fmt_hex(v, 8);
        return;
    }
    char buf[10];
    out.append(buf, size_t(put_hex(buf, v, 8) - buf));
}

// "numerator/denominator" of a ratio.
void append_ratio(std::string& out, const Value& v) {
    append_int(out, v.n[0]);
    out += '/';
    append_int(out, v.n[1]);
}

// The numbers of a point or box, separated by commas, between open and close.
void append_numbers(std::string& out, const Value& v, char open, char close) {
    int n = v.kind == Value::Kind::Point ? 2 : 4;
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

void append_text(std::string& out, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Int: append_int(out, v.n[0]); return;
    case Value::Kind::Hex: append_hex8(out, uint64_t(v.n[0])); return;
    case Value::Kind::Name: out += v.s; return;
    case Value::Kind::Text: {
        out += '"';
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
    out += "null";
}

std::string to_json(const Value& v) {
    std::string out;
    append_json(out, v);
    return out;
}

}  // namespace emfhost
