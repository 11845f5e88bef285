#include "images/bitmaps.h"

#include <cstring>

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"

namespace emf {
namespace {

constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kCopyPen = 13;
constexpr uint32_t kXorPen = 7;
constexpr uint32_t kMirrorY = 0x200;
constexpr uint32_t kMirrorX = 0x400;
constexpr uint32_t kTagImageAt = 193;
constexpr uint32_t kTagImageEnd = 194;

// The record fields this handler reads; a form lists those of one record type in file order.
enum Field : uint8_t {
    kX, kY, kCx, kCy, kRop, kXSrc, kYSrc, kCxSrc, kCySrc,
    kLeft, kTop, kRight, kBottom, kCbBmi, kCbBits, kScans,
    kBiSize, kBiWidth, kBiHeight, kFieldCount,
};

// Where the size placed comes from.
enum class SizeRule : uint8_t {
    DestMagnitude,  // |cxDest|, |cyDest|
    DestAsRead,     // cxDest, cyDest
    Bounds,         // the Bounds' width and height
    Scans,          // cbBitsSrc / cScans by cScans
};

// Where the source size used for the source rectangle comes from.
enum class SourceRule : uint8_t { None, Magnitude, AsRead };

struct FieldAt {
    Field field;
    uint8_t offset;
};

struct BitmapForm {
    uint32_t type;
    uint8_t bmi_field;  // offset of offBmiSrc, followed by cbBmiSrc, offBitsSrc, cbBitsSrc
    SizeRule size;
    SourceRule source;
    bool pattern_fills;
    uint8_t count;
    FieldAt fields[kFieldCount];
};

// One form per record type; offsets from the record start, each list in file order.
constexpr BitmapForm kForms[] = {
    {EMR_BITBLT, 84, SizeRule::DestMagnitude, SourceRule::None, true, 10,
     {{kX, 24}, {kY, 28}, {kCx, 32}, {kCy, 36}, {kRop, 40}, {kCbBmi, 88}, {kCbBits, 96},
      {kBiSize, 100}, {kBiWidth, 104}, {kBiHeight, 108}}},
    {EMR_STRETCHBLT, 84, SizeRule::DestMagnitude, SourceRule::Magnitude, true, 14,
     {{kX, 24}, {kY, 28}, {kCx, 32}, {kCy, 36}, {kRop, 40}, {kXSrc, 44}, {kYSrc, 48}, {kCbBmi, 88},
      {kCbBits, 96}, {kCxSrc, 100}, {kCySrc, 104}, {kBiSize, 108}, {kBiWidth, 112}, {kBiHeight, 116}}},
    {EMR_MASKBLT, 84, SizeRule::DestMagnitude, SourceRule::None, false, 9,
     {{kX, 24}, {kY, 28}, {kCx, 32}, {kCy, 36}, {kCbBmi, 88}, {kCbBits, 96},
      {kBiSize, 128}, {kBiWidth, 132}, {kBiHeight, 136}}},
    {EMR_PLGBLT, 96, SizeRule::Bounds, SourceRule::AsRead, false, 13,
     {{kLeft, 8}, {kTop, 12}, {kRight, 16}, {kBottom, 20}, {kXSrc, 48}, {kYSrc, 52}, {kCxSrc, 56},
      {kCySrc, 60}, {kCbBmi, 100}, {kCbBits, 108}, {kBiSize, 140}, {kBiWidth, 144}, {kBiHeight, 148}}},
    {EMR_SETDIBITSTODEVICE, 48, SizeRule::Scans, SourceRule::AsRead, false, 12,
     {{kX, 24}, {kY, 28}, {kXSrc, 32}, {kYSrc, 36}, {kCxSrc, 40}, {kCySrc, 44}, {kCbBmi, 52},
      {kCbBits, 60}, {kScans, 72}, {kBiSize, 76}, {kBiWidth, 80}, {kBiHeight, 84}}},
    {EMR_STRETCHDIBITS, 48, SizeRule::DestAsRead, SourceRule::AsRead, false, 13,
     {{kX, 24}, {kY, 28}, {kXSrc, 32}, {kYSrc, 36}, {kCxSrc, 40}, {kCySrc, 44}, {kCbBmi, 52},
      {kCbBits, 60}, {kCx, 72}, {kCy, 76}, {kBiSize, 80}, {kBiWidth, 84}, {kBiHeight, 88}}},
    {EMR_ALPHABLEND, 84, SizeRule::DestMagnitude, SourceRule::Magnitude, true, 14,
     {{kX, 24}, {kY, 28}, {kCx, 32}, {kCy, 36}, {kRop, 40}, {kXSrc, 44}, {kYSrc, 48}, {kCbBmi, 88},
      {kCbBits, 96}, {kCxSrc, 100}, {kCySrc, 104}, {kBiSize, 108}, {kBiWidth, 112}, {kBiHeight, 116}}},
};

const BitmapForm* form_of(uint32_t type) {
    for (const BitmapForm& f : kForms)
        if (f.type == type) return &f;
    return nullptr;
}

// What one bitmap record places and describes.
struct Derived {
    int32_t x, y, cx, cy;
    int32_t x_src, y_src, sx, sy;
    uint32_t width, height;  // magnitudes of biWidth and biHeight
    // The size is an unsigned count (scan lines and the width they give): never negative.
    bool size_unsigned;
};

Derived derive(const BitmapForm& f, const int32_t (&v)[kFieldCount]) {
    Derived d{};
    d.x = v[kX];
    d.y = v[kY];
    switch (f.size) {
        case SizeRule::DestMagnitude:
            d.cx = int32_t(magnitude(v[kCx]));
            d.cy = int32_t(magnitude(v[kCy]));
            break;
        case SizeRule::DestAsRead:
            d.cx = v[kCx];
            d.cy = v[kCy];
            break;
        case SizeRule::Bounds:
            // Placed at the Bounds' top-left corner.
            d.x = v[kLeft];
            d.y = v[kTop];
            d.cx = wrap_sub(v[kRight], v[kLeft]);
            d.cy = wrap_sub(v[kBottom], v[kTop]);
            break;
        case SizeRule::Scans: {
            // No scan lines give no width rather than a division by zero.
            uint32_t scans = uint32_t(v[kScans]);
            d.cx = scans == 0 ? 0 : int32_t(uint32_t(v[kCbBits]) / scans);
            d.cy = int32_t(scans);
            d.size_unsigned = true;
            break;
        }
    }
    switch (f.source) {
        case SourceRule::None: break;
        case SourceRule::Magnitude:
            d.sx = int32_t(magnitude(v[kCxSrc]));
            d.sy = int32_t(magnitude(v[kCySrc]));
            break;
        case SourceRule::AsRead:
            d.sx = v[kCxSrc];
            d.sy = v[kCySrc];
            break;
    }
    d.x_src = v[kXSrc];
    d.y_src = v[kYSrc];
    d.width = magnitude(v[kBiWidth]);
    d.height = magnitude(v[kBiHeight]);
    return d;
}

// A mirroring flag is set when the size and the window extent of an axis have opposite signs.
bool opposite(int32_t size, bool size_unsigned, int32_t extent) {
    return size != 0 && extent != 0 && (!size_unsigned && size < 0) != (extent < 0);
}

void pattern_fill(FilterProc& p, uint32_t rop, const Derived& d) {
    if (rop != kPatCopy && rop != kPatInvert) return;
    RectItem r{d.x, d.y, wrap_add(d.x, d.cx), wrap_add(d.y, d.cy)};
    const PenState& pen = p.doc.objects.pen;
    if (rop == kPatInvert) {
        attr_value(p, Attr::Rop2, kXorPen);
        emit(p, Item::Rectangle, r);
    } else {
        attr_value(p, Attr::Rop2, kCopyPen);
        attr(p, Attr::Pen, PenAttr{0, 1, 1, p.doc.objects.brush.colour});
        emit(p, Item::Rectangle, r);
        attr(p, Attr::Pen, PenAttr{pen.style, pen.width_x, pen.width_y, pen.colour});
    }
    attr_value(p, Attr::Rop2, uint32_t(p.save.rop2));
}

// Byte layouts of the placement record (188 bytes) and the bitmap description (196 bytes).
namespace place {
constexpr size_t kX = 8, kY = 12, kCx = 76, kCy = 80;
}
namespace desc {
constexpr size_t kFlags = 4, kHeight = 20, kWidth = 24, kTop = 36, kLeft = 40, kBottom = 44, kRight = 48;
constexpr size_t kCy = 52, kCx = 56, kTail = 160, kEnd = 192;
}

void put(uint8_t* b, size_t at, uint32_t v) { store_u32le(b + at, v); }

void announce_image(FilterProc& p, uint32_t start, uint32_t bmi_at, const Derived& d) {
    uint8_t placement[EMF_PLACEMENT_SIZE] = {};
    put(placement, 0, 1);
    put(placement, 4, 2);
    put(placement, place::kX, uint32_t(d.x));
    put(placement, place::kY, uint32_t(d.y));
    put(placement, 72, 1);
    put(placement, place::kCx, uint32_t(d.cx));
    put(placement, place::kCy, uint32_t(d.cy));
    put(placement, 176, 1);

    const uint32_t number = p.save.image_counter;
    image_begin(p, EMF_IMAGE_BITMAP, number);

    uint8_t description[EMF_IMAGE_DESC_SIZE] = {};
    put(description, 0, EMF_IMAGE_DESC_SIZE);
    put(description, 8, 1);
    put(description, 16, 5009);
    put(description, desc::kHeight, d.height);
    put(description, desc::kWidth, d.width);
    put(description, desc::kEnd, 0xFFFFFFFFu);
    if (d.sx > 0 && d.sy > 0) {
        // The source rectangle as the crop at each edge: top, left, bottom, right.
        put(description, desc::kTop, uint32_t(d.y_src));
        put(description, desc::kLeft, uint32_t(d.x_src));
        put(description, desc::kBottom, d.height - uint32_t(d.sy) - uint32_t(d.y_src));
        put(description, desc::kRight, d.width - uint32_t(d.sx) - uint32_t(d.x_src));
    }
    send_image_tail(p, description + desc::kTail);
    send_tagged(p, kTagImageAt, 256, start, bmi_at);
    send_tagged(p, kTagImageEnd, 0, 0, 0);

    put(description, desc::kCy, uint32_t(d.cy));
    put(description, desc::kCx, uint32_t(d.cx));
    uint32_t flags = 0;
    if (opposite(d.cy, d.size_unsigned, p.save.window_extent.y)) flags |= kMirrorY;
    if (opposite(d.cx, d.size_unsigned, p.save.window_extent.x)) flags |= kMirrorX;
    put(description, desc::kFlags, flags);
    put(description, 68, 1);
    put(description, 88, 1);
    put(description, 108, 1);
    put(description, 128, 1);
    put(description, 140, 2);
    send_image_description(p, description);

    image_end(p, EMF_IMAGE_BITMAP, number);
    p.save.image_counter = number + 1;
    send_placement(p, number, placement);
}

}  // namespace

void on_bitmap(FilterProc& p) {
    const BitmapForm* f = form_of(p.doc.record.type);
    if (!f) return;
    const uint32_t start = p.doc.record.span.start;
    int32_t v[kFieldCount] = {};
    // The fields lie in file order: when the buffer holds the record up to the last of them
    // they are read in place, the same bytes as field by field.
    const uint32_t last = f->fields[f->count - 1].offset + 4u;
    InputBlock& in = input_of(p);
    if (tell(p) == start + 8 && in.next - in.buffer >= 8 && uint32_t(in.count_left) >= last - 8 && in.count_left > 0) {
        const uint8_t* rec = in.next - 8;
        for (uint8_t i = 0; i < f->count; ++i) v[f->fields[i].field] = int32_t(load_u32le(rec + f->fields[i].offset));
        seek_to(p, start + last);
    } else {
        for (uint8_t i = 0; i < f->count; ++i) {
            seek_to(p, start + f->fields[i].offset);
            v[f->fields[i].field] = read_i32(p);
        }
    }
    Derived d = derive(*f, v);
    if (uint32_t(v[kCbBmi]) + uint32_t(v[kCbBits]) == 0) {
        if (f->pattern_fills) pattern_fill(p, uint32_t(v[kRop]), d);
    } else {
        announce_image(p, start, start + f->bmi_field, d);
    }
    // The host may have read the image through the document's input during the calls above.
    seek_to(p, start + p.doc.record.span.size);
}

void release_images(FilterProc&) {}

}  // namespace emf
