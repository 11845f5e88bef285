#include "text/text_records.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "geometry/regions.h"
#include "platform/heap.h"
#include "text/font_setup.h"

namespace emf {
namespace {

constexpr uint32_t kOpaque = 0x02;
constexpr uint32_t kClipped = 0x04;
constexpr uint32_t kNoRect = 0x100;
constexpr uint32_t kSmallChars = 0x200;
constexpr uint8_t kUpdateCp = 0x01;
constexpr uint8_t kBaseline = 24;
constexpr uint32_t kBkOpaque = 2;
constexpr uint32_t kFirstChars = 256;

// EMR_EXTTEXTOUTA/W and EMR_POLYTEXTOUTA/W: one body, told apart by this descriptor.
struct TextForm {
    bool ext;         // EMR_EXTTEXTOUTA/W: path bracket, background colour, count and width in the placement
    bool wide;        // 16-bit string
    uint32_t fields;  // offset of ptlReference in the record
};


RectI frame_rect(const FilterProc& p) {
    const GraphicHeader& h = p.doc.header;
    return RectI{h.left, h.top, h.right, h.bottom};
}

// Makes room for n units in the string buffer, which keeps what it holds.
bool reserve_chars(FilterProc& p, uint32_t n) {
    TextFields& t = p.doc.text;
    if (t.chars && n <= t.capacity) return true;
    void* grown = heap_realloc_zero(t.chars, size_t(n) * sizeof(uint16_t));
    if (!grown) return false;
    t.chars = static_cast<uint16_t*>(grown);
    t.capacity = n;
    return true;
}

// Reads up to want characters at the input into the string buffer and stops at the end of
// the input: a character cut short there is not kept. The buffer grows with the characters
// really read, never with the count alone. False when it could not be had or grown.
bool read_string(FilterProc& p, uint32_t want, bool eight_bit, uint32_t& got) {
    got = 0;
    release_text(p);
    if (want == 0) return true;
    if (!reserve_chars(p, want < kFirstChars ? want : kFirstChars)) return false;
    InputBlock& in = input_of(p);
    const uint32_t unit_bytes = eight_bit ? 1 : 2;
    while (got < want) {
        if (got == p.doc.text.capacity) {
            uint64_t next = uint64_t(got) * 2;
            if (!reserve_chars(p, next < want ? uint32_t(next) : want)) return false;
        }
        // The units the buffer holds whole and the string buffer has room for go at once;
        // the buffer grows at the same points as unit by unit.
        uint32_t room = (p.doc.text.capacity < want ? p.doc.text.capacity : want) - got;
        uint32_t in_buffer = in.count_left > 0 ? uint32_t(in.count_left) / unit_bytes : 0;
        if (uint32_t k = room < in_buffer ? room : in_buffer; k != 0) {
            const uint8_t* b = take_held(in, int32_t(k * unit_bytes));
            uint16_t* out = p.doc.text.chars + got;
            if (eight_bit) {
                for (uint32_t i = 0; i < k; ++i) out[i] = b[i];
            } else {
                for (uint32_t i = 0; i < k; ++i) out[i] = load_u16le(b + 2 * i);
            }
            got += k;
            continue;
        }
        uint16_t unit;
        if (eight_bit) {
            uint32_t b = take_byte(in);
            if (b == kEndMark) break;
            unit = uint16_t(b);
        } else {
            unit = read_u16(p);
            if (at_end(in)) break;
        }
        p.doc.text.chars[got++] = unit;
    }
    return true;
}

// No memory for the string: the read ends with status 13; the run is left open.
void fail_string(FilterProc& p) {
    release_text(p);
    fail_read(p);
    report(p, HostError::NoMemory);
}

// The group that carries the open path on after the text: the saved bounds, with the size
// word and last word the item always has (the save area may hold anything there).
GroupItem path_group(const SaveData& s) {
    const GroupItem& g = s.path_bounds;
    return GroupItem{24, g.left, g.top, g.right, g.bottom, 0};
}

void update_position(FilterProc& p, PointI at) {
    p.save.current = at;
    attr(p, Attr::Position, at);
}

void text_out(FilterProc& p, const TextForm& form) {
    SaveData& s = p.save;
    const uint32_t start = p.doc.record.span.start;
    const uint32_t size = p.doc.record.span.size;
    const bool in_path = form.ext && s.in_path == 1;
    if (in_path) {
        emit_none(p, Item::GroupEnd);
        s.text_in_path = 1;
    }
    if (form.ext) attr_value(p, Attr::BkColour, s.bk_colour);

    const RectI bounds = read_rect(p);
    seek_to(p, start + 36);
    if (!form.ext) read_u32(p);  // cStrings: only the first string of the record is sent
    const PointI ref = read_point(p);
    const uint32_t n_chars = read_u32(p);
    const uint32_t off_string = read_u32(p);
    const uint32_t options = read_u32(p);

    const uint64_t string_bytes = form.wide ? 2 * uint64_t(n_chars) : uint64_t(n_chars);
    if (uint64_t(off_string) + string_bytes > size) report(p, HostError::BadData);

    // The options are compared as whole values: other bits switch both off.
    const bool opaque = options == kOpaque || options == (kOpaque | kClipped);
    const bool clipped = options == kClipped || options == (kOpaque | kClipped);
    if (opaque) {
        if (form.ext) attr_value(p, Attr::BkColour, s.bk_colour);
        attr_value(p, Attr::BkMode, kBkOpaque);
    }
    if (clipped) {
        send_clip_rect(p, read_rect(p));
    } else {
        seek_to(p, start + form.fields + 36);
    }
    const uint32_t off_dx = read_u32(p);
    seek_to(p, start + off_string);

    PointI at = ref;  // where TA_UPDATECP puts the current position
    const bool rotated = s.font.orientation != 0;
    const bool update_cp = (s.text_align & kUpdateCp) != 0;
    if (n_chars != 0) {
        // Only the low 16 bits count, as a signed number: 0 or less reads nothing.
        const int16_t count = int16_t(uint16_t(n_chars));
        uint32_t got = 0;
        if (!read_string(p, count > 0 ? uint32_t(count) : 0, !form.wide, got)) return fail_string(p);
        const int32_t h = s.font.height;
        const int32_t minus_orientation = wrap_neg(s.font.orientation);
        if (rotated && form.ext) {
            emit(p, Item::TextBeginRotated,
                 TextBeginRotatedItem{{ref.x, wrap_sub(ref.y, h), wrap_add(ref.x, h), ref.y}, 20,
                                      wrap_sub(bounds.right, bounds.left), minus_orientation, ref.x, ref.y, 0});
        } else if (rotated) {
            if (s.text_align >= kBaseline) at = PointI{wrap_add(ref.x, h >> 1), wrap_add(ref.y, h >> 1)};
            emit(p, Item::TextBeginRotated,
                 TextBeginRotatedItem{bounds, 36, 0, minus_orientation, bounds.left, bounds.top, 0});
        } else {
            if (update_cp) at = PointI{wrap_add(ref.x, s.current.x), wrap_add(ref.y, s.current.y)};
            emit(p, Item::TextBegin, TextBeginItem{at.x, at.y, s.text_align, form.ext ? n_chars : 0});
        }
        seek_to(p, start + off_dx);
        emit_none(p, Item::CharsBegin);
        send_font_setup(p);
        if (form.ext && form.wide) send_charset(p, kCharsetUtf16);
        send_chars(p, p.doc.text.chars, got, !form.wide, off_dx != 0);
        emit_none(p, Item::CharsEnd);
        release_text(p);
    }

    if (form.ext && update_cp) update_position(p, at);
    if (rotated)
        emit_none(p, Item::TextEndRotated);
    else
        send_text_code(p, EMF_TEXT_END_RUN);
    if (clipped) send_clip_rect(p, frame_rect(p));
    if (!form.ext && update_cp) update_position(p, at);
    if (in_path) emit(p, Item::GroupBegin, path_group(s));
    seek_to(p, start + size);
    set_output(p);
}

}  // namespace

void on_ext_text_out(FilterProc& p) {
    text_out(p, TextForm{true, p.doc.record.type == EMR_EXTTEXTOUTW, 36});
}

void on_poly_text_out(FilterProc& p) {
    text_out(p, TextForm{false, p.doc.record.type == EMR_POLYTEXTOUTW, 40});
}

void on_small_text_out(FilterProc& p) {
    SaveData& s = p.save;
    const uint32_t start = p.doc.record.span.start;
    const PointI ref = read_point(p);
    const uint32_t n_chars = read_u32(p);
    const uint32_t options = read_u32(p);
    if (n_chars != 0) {
        if (options & kOpaque) attr_value(p, Attr::BkMode, kBkOpaque);
        uint32_t string_at = 36;
        if (!(options & kNoRect)) {
            string_at = 52;
            seek_to(p, start + 36);
            if (options & kClipped) send_clip_rect(p, read_rect(p));
        }
        seek_to(p, start + string_at);
        emit(p, Item::TextBegin, TextBeginItem{ref.x, ref.y, s.text_align, 0});
        // The full 32-bit count, without a string check: the read stops at the end of the input.
        uint32_t got = 0;
        if (!read_string(p, n_chars, (options & kSmallChars) != 0, got)) return fail_string(p);
        emit_none(p, Item::CharsBegin);
        send_font_setup(p);
        send_plain_chars(p, p.doc.text.chars, got);
        emit_none(p, Item::CharsEnd);
        release_text(p);
        send_text_code(p, EMF_TEXT_END_RUN);
        if (options & kClipped) send_clip_rect(p, frame_rect(p));
    }
    seek_to(p, start + p.doc.record.span.size);
}

void release_text(FilterProc& p) {
    heap_release(p.doc.text.chars);
    p.doc.text.capacity = 0;
}

}  // namespace emf
