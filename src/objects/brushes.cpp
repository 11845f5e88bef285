#include "objects/brushes.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "platform/heap.h"
#include "state/drawing.h"

namespace emf {
namespace {

constexpr uint32_t kLastHatch = 5;  // HS_DIAGCROSS
constexpr uint32_t kDibRgbColours = 0;
constexpr uint32_t kMonochromeBits = 1;
// Byte offsets of the 1208-byte image description of an image pattern brush.
constexpr size_t kDescHeight = 16, kDescWidth = 20, kDescHeight2 = 48, kDescWidth2 = 52;
constexpr size_t kDescKind = 156, kDescBitmapInfo = 672, kDescBitmapBytes = 676;
// The pattern block: six u32 fields, then eight u16 rows, top row first.
constexpr size_t kBlockRows = 24;
constexpr int kPatternRows = 8;
// The colour table follows the 40-byte BITMAPINFOHEADER.
constexpr uint32_t kInfoHeaderSize = 40;

// The fixed fields of the pattern brush records and of their BITMAPINFOHEADER.
struct PatternRecord {
    uint32_t usage, off_bmi, cb_bmi, off_bits, cb_bits;
    int32_t width, height;
    uint16_t bit_count;
};

PatternRecord read_pattern_record(FilterProc& p, uint32_t start) {
    read_u32(p);  // ihBrush
    PatternRecord r{};
    r.usage = read_u32(p);
    r.off_bmi = read_u32(p);
    r.cb_bmi = read_u32(p);
    r.off_bits = read_u32(p);
    r.cb_bits = read_u32(p);
    seek_to(p, start + r.off_bmi);
    read_u32(p);  // biSize
    r.width = read_i32(p);
    r.height = read_i32(p);
    read_u16(p);  // biPlanes
    r.bit_count = read_u16(p);
    return r;
}

void send_brush(FilterProc& p, const BrushState& b) {
    p.doc.objects.brush = b;
    attr(p, Attr::Brush, BrushAttr{b.style, b.colour, b.hatch});
}

void select_monochrome_pattern(FilterProc& p, uint32_t start, const PatternRecord& r) {
    ObjectFields& o = p.doc.objects;
    // The block lives across routine 91: it hangs off the document until it is released.
    // One still held was left by an error exit that did not return.
    heap_release(o.pattern_block);
    o.pattern_block = static_cast<uint8_t*>(heap_alloc_zero(EMF_PATTERN_BLOCK_SIZE));
    if (!o.pattern_block) {
        release_after_failure(p);
        report(p, HostError::NoMemory);
        return;
    }
    uint8_t* block = o.pattern_block;
    const uint32_t head[6] = {1, uint32_t(r.width), uint32_t(r.height), 2, 1, 1};
    for (size_t i = 0; i < 6; ++i) store_u32le(block + 4 * i, head[i]);

    seek_to(p, start + r.off_bmi + kInfoHeaderSize);
    uint32_t second;
    if (r.usage == kDibRgbColours) {
        p.save.text_colour = read_colour_rgbquad(p);
        second = read_colour_rgbquad(p);
    } else {
        second = p.save.bk_colour;
    }
    // The DIB's rows are bottom-up: the first one read is the last row of the block.
    seek_to(p, start + r.off_bits);
    for (int i = 0; i < kPatternRows; ++i)
        store_u16le(block + kBlockRows + 2 * (kPatternRows - 1 - i), uint16_t(read_u32(p)));

    uint32_t id = register_pattern(p, block);
    o.brush = {EMF_BRUSH_MONO_PATTERN, p.save.text_colour, id};
    attr(p, Attr::BkColour, PatternColoursAttr{second, id, r.cb_bits});
    send_brush(p, o.brush);
    heap_release(o.pattern_block);
}

void select_image_pattern(FilterProc& p, uint32_t start, const PatternRecord& r) {
    uint8_t desc[EMF_PATTERN_DESC_SIZE] = {};
    store_u32le(desc, EMF_PATTERN_DESC_SIZE);
    store_u32le(desc + 8, 1);
    store_u32le(desc + 12, 5009);
    store_u32le(desc + kDescHeight, uint32_t(r.height));
    store_u32le(desc + kDescWidth, uint32_t(r.width));
    store_u32le(desc + kDescHeight2, uint32_t(r.height));
    store_u32le(desc + kDescWidth2, uint32_t(r.width));
    store_u32le(desc + kDescKind, 4);
    store_u32le(desc + kDescBitmapInfo, start + r.off_bmi);
    store_u32le(desc + kDescBitmapBytes, r.cb_bmi + r.cb_bits);

    uint32_t number = p.save.image_counter;
    image_begin(p, EMF_IMAGE_PATTERN, number);
    send_pattern_description(p, desc);
    image_end(p, EMF_IMAGE_PATTERN, number);
    send_brush(p, {EMF_BRUSH_IMAGE_PATTERN, p.save.text_colour, number});
    p.save.image_counter = number + 1;
}

}  // namespace

namespace {

uint32_t brush_style(uint32_t style) {
    style &= 0xFFFF;
    return style == EMF_BRUSH_SOLID || style == EMF_BRUSH_HATCHED ? style : EMF_BRUSH_NULL;
}

uint32_t brush_hatch(uint32_t hatch) { return hatch > kLastHatch ? 0 : hatch; }

}  // namespace

void select_brush(FilterProc& p) {
    ObjectShape s{};
    read_u32(p);  // ihBrush
    s.style = brush_style(read_u32(p));
    read_four_silent(p, s.colour);
    s.hatch = brush_hatch(read_u32(p));
    select_brush_shape(p, s);
}

// Type, size, ihBrush, lbStyle at 12, lbColor at 16, lbHatch at 20.
void brush_shape(const uint8_t* rec, ObjectShape& s) {
    s.style = brush_style(load_u32le(rec + 12));
    for (int i = 0; i < 4; ++i) s.colour[i] = rec[16 + i];
    s.hatch = brush_hatch(load_u32le(rec + 20));
}

void select_brush_shape(FilterProc& p, const ObjectShape& s) {
    send_brush(p, {s.style, colour_from_bytes(p, s.colour), s.hatch});
}

void select_pattern_brush(FilterProc& p, uint32_t start) {
    PatternRecord r = read_pattern_record(p, start);
    if (r.bit_count == kMonochromeBits) {
        select_monochrome_pattern(p, start, r);
    } else {
        seek_to(p, start + r.off_bmi);
        select_image_pattern(p, start, r);
    }
}

}  // namespace emf
