// Extended calls of the text records: each string with its fields, characters and spacing.
#include "extended/record_bytes.h"

namespace emf {
namespace {

struct TextItem {
    uint32_t type, graphics_mode, x_scale, y_scale;
    PointI reference;
    uint32_t count, options;
    RectI rectangle, bounds;
    uint32_t char_size, chars, spacing, string_index;
};
static_assert(sizeof(TextItem) == 80);

constexpr uint32_t kPairs = 0x2000;     // ETO_PDY: the spacing array holds x, y pairs
constexpr uint32_t kNoRect = 0x100;     // EMR_SMALLTEXTOUT without a clip rectangle
constexpr uint32_t kSmallChars = 0x200; // EMR_SMALLTEXTOUT with 8-bit characters
constexpr uint32_t kEmrText = 40;       // reference, count, string offset, options, rectangle, spacing offset

// The begin, the characters at string_at, the spacing at spacing_at (0: none) and the end.
// budget is what the record's strings may still send, in bytes: strings that share their
// characters cannot make a record send more than its size. Sets t's counts.
[[gnu::always_inline]] inline void send_string(FilterProc& p, const RecordSpan& r, TextItem& t, uint32_t string_at,
                                              uint32_t spacing_at, uint32_t& budget) {
    t.chars = held(r, string_at, t.count, t.char_size);
    if (t.chars > budget / t.char_size) t.chars = budget / t.char_size;
    budget -= t.chars * t.char_size;
    t.spacing = 0;
    if (spacing_at != 0) {
        uint64_t want = (t.options & kPairs) ? 2 * uint64_t(t.count) : t.count;
        t.spacing = held(r, spacing_at, want > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(want), 4);
        if (t.spacing > budget / 4) t.spacing = budget / 4;
        budget -= t.spacing * 4;
    }
    x_item(p, EMF_XITEM_TEXT, t);
    // Characters and spacing that lie close together in the buffer go from one copy.
    uint32_t chars_bytes = t.chars * t.char_size, spacing_bytes = t.spacing * 4;
    uint32_t from = string_at, to = string_at + chars_bytes;
    if (spacing_bytes != 0) {
        from = spacing_at < from ? spacing_at : from;
        to = spacing_at + spacing_bytes > to ? spacing_at + spacing_bytes : to;
    }
    const uint8_t* held = nullptr;
    if (to - from <= kShortData) held = hold(p, r, from, to - from);
    if (!held) {
        send_pieces(p, r, false, EMF_XITEM_TEXT_CHARS, string_at, t.chars, t.char_size);
        send_pieces(p, r, false, EMF_XITEM_TEXT_SPACING, spacing_at, t.spacing, 4);
    } else {
        uint8_t copy[kShortData];
        std::memcpy(copy, held, to - from);
        if (chars_bytes != 0) x_item(p, EMF_XITEM_TEXT_CHARS, copy + (string_at - from), uint16_t(chars_bytes));
        if (spacing_bytes != 0) x_item(p, EMF_XITEM_TEXT_SPACING, copy + (spacing_at - from), uint16_t(spacing_bytes));
    }
    x_item_end(p, EMF_XITEM_TEXT);
}

// One string of its 40-byte EMRTEXT e, with the record's mode and scales in t (its string
// fields are set).
[[gnu::always_inline]] inline void send_emrtext(FilterProc& p, const RecordSpan& r, TextItem& t, const uint8_t* e,
                                               uint32_t& budget) {
    auto at = [e](uint32_t off) { return load_u32le(e + off); };
    t.reference = {int32_t(at(0)), int32_t(at(4))};
    t.count = at(8);
    t.options = at(16);
    t.rectangle = {int32_t(at(20)), int32_t(at(24)), int32_t(at(28)), int32_t(at(32))};
    send_string(p, r, t, at(12), at(36), budget);
}

[[gnu::always_inline]] inline TextItem record_fields(FilterProc& p, const uint8_t* h) {
    TextItem t{};
    t.type = p.doc.record.type;
    t.char_size = (t.type == EMR_EXTTEXTOUTA || t.type == EMR_POLYTEXTOUTA) ? 1 : 2;
    t.bounds = {int32_t(load_u32le(h + 8)), int32_t(load_u32le(h + 12)), int32_t(load_u32le(h + 16)),
                int32_t(load_u32le(h + 20))};
    t.graphics_mode = load_u32le(h + 24);
    t.x_scale = load_u32le(h + 28);
    t.y_scale = load_u32le(h + 32);
    return t;
}

}  // namespace

// EMR_EXTTEXTOUTA/W: bounds, graphics mode, scales, then one EMRTEXT.
void x_ext_text_out(FilterProc& p, const RecordSpan& r) {
    Head<36 + kEmrText> h;
    read_head(p, r, h);
    uint32_t budget = r.size;
    TextItem t = record_fields(p, h.b);
    send_emrtext(p, r, t, h.b + 36, budget);
}

// EMR_POLYTEXTOUTA/W: bounds, graphics mode, scales, a string count, then an EMRTEXT each.
void x_poly_text_out(FilterProc& p, const RecordSpan& r) {
    Head<40> h;
    read_head(p, r, h);
    TextItem t = record_fields(p, h.b);
    uint32_t strings = held(r, 40, h.u32(36), kEmrText);
    uint32_t budget = r.size;
    for (uint32_t i = 0; i < strings; ++i) {
        uint8_t e[kEmrText];
        if (fetch(p, r, 40 + i * kEmrText, e, kEmrText) < kEmrText) break;
        t.string_index = i;
        send_emrtext(p, r, t, e, budget);
    }
}

// EMR_SMALLTEXTOUT: x, y, count, options, graphics mode, scales, the clip rectangle unless
// the options leave it out, then the characters.
void x_small_text_out(FilterProc& p, const RecordSpan& r) {
    Head<52> h;
    read_head(p, r, h);
    TextItem t{};
    t.type = EMR_SMALLTEXTOUT;
    t.reference = h.point(8);
    t.count = h.u32(16);
    t.options = h.u32(20);
    t.graphics_mode = h.u32(24);
    t.x_scale = h.u32(28);
    t.y_scale = h.u32(32);
    t.char_size = (t.options & kSmallChars) ? 1 : 2;
    uint32_t string_at = 36;
    if (!(t.options & kNoRect)) {
        t.rectangle = h.rect(36);
        string_at = 52;
    }
    uint32_t budget = r.size;
    send_string(p, r, t, string_at, 0, budget);
}

}  // namespace emf
