/*
 * Assembles EMF+ records as little-endian bytes. EmfPlusBuilder appends to one buffer and notes
 * where each record starts; bytes() later derives the sizes from those starts. The static
 * functions return object bodies without a record header, which object() wraps in a record.
 * add_plus_comment() places finished record bytes in an EmfBuilder, and dual_sample() interleaves
 * such comments with plain GDI records.
 */
#include "emfplus_builder.h"

#include <bit>

namespace emftest {
namespace {

// The characters "EMF+" as a little-endian word: u32() writes the low byte first, so the file
// holds 45 4D 46 2B.
constexpr uint32_t kPlusSignature = 0x2B464D45;
constexpr uint32_t kVersion = 0xDBC01002;
constexpr uint32_t kGdiComment = 70;
constexpr uint32_t kSelectObject = 37, kCreateBrushIndirect = 39, kRectangle = 43;

// A plain byte buffer for object bodies. It tracks no record starts, so nothing in it is patched
// later and each count must be right when written.
struct Body {
    std::vector<uint8_t> d;
    Body& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Body& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    Body& bytes(const std::vector<uint8_t>& b) {
        d.insert(d.end(), b.begin(), b.end());
        return *this;
    }
};

}  // namespace

// Writes the 12-byte record header. The two zero words hold the places of Size and DataSize, at
// start + 4 and start + 8, for bytes() to fill.
EmfPlusBuilder& EmfPlusBuilder::record(uint16_t type, uint16_t flags) {
    records_.push_back({data_.size(), false, 0});
    u16(type).u16(flags).u32(0).u32(0);
    return *this;
}

EmfPlusBuilder& EmfPlusBuilder::size(uint32_t n) {
    // Keeps the start, which bytes() needs to find the header and the end of the record before.
    // With no record begun the call does nothing.
    if (!records_.empty()) records_.back() = {records_.back().start, true, n};
    return *this;
}

EmfPlusBuilder& EmfPlusBuilder::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
EmfPlusBuilder& EmfPlusBuilder::u16(uint16_t v) {
    data_.push_back(uint8_t(v)), data_.push_back(uint8_t(v >> 8));
    return *this;
}
EmfPlusBuilder& EmfPlusBuilder::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}
EmfPlusBuilder& EmfPlusBuilder::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
EmfPlusBuilder& EmfPlusBuilder::matrix(float m11, float m12, float m21, float m22, float dx, float dy) {
    return f32(m11).f32(m12).f32(m21).f32(m22).f32(dx).f32(dy);
}
EmfPlusBuilder& EmfPlusBuilder::bytes(const std::vector<uint8_t>& b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}
EmfPlusBuilder& EmfPlusBuilder::utf16(std::u16string_view s) {
    for (char16_t c : s) u16(uint16_t(c));
    return *this;
}

EmfPlusBuilder& EmfPlusBuilder::header(bool dual, uint32_t dpi) {
    return record(kPlusHeader, dual ? 1 : 0).u32(kVersion).u32(1).u32(dpi).u32(dpi);
}

EmfPlusBuilder& EmfPlusBuilder::object(uint8_t id, uint8_t type, const std::vector<uint8_t>& body) {
    // The id takes the low byte and the type the bits above it: id 2 with kPlusPen (2) gives
    // 0x0202. The body is appended at its own length, without padding.
    return record(kPlusObject, uint16_t(id | type << 8)).bytes(body);
}

EmfPlusBuilder& EmfPlusBuilder::fill_rect(uint32_t argb, float x, float y, float w, float h) {
    // With the colour flag the first word is the colour itself, not the id of a brush object. The
    // 1 counts the rectangles, and the whole record takes 12 + 8 + 16 = 36 bytes.
    return record(kPlusFillRects, kPlusColourBrush).u32(argb).u32(1).rect(x, y, w, h);
}

std::vector<uint8_t> EmfPlusBuilder::bytes() const {
    // Patches a copy, so the builder keeps its zero sizes and can be extended and finished again.
    std::vector<uint8_t> out = data_;
    for (size_t i = 0; i < records_.size(); ++i) {
        size_t start = records_[i].start;
        // A record ends where the next one starts, the last one at the end of the buffer.
        size_t end = i + 1 < records_.size() ? records_[i + 1].start : out.size();
        uint32_t size = records_[i].forged ? records_[i].forged_size : uint32_t(end - start);
        // Size 36 gives DataSize 24. A forged size below 12 would wrap round in the unsigned
        // subtraction, so it gives 0.
        uint32_t data = size >= 12 ? size - 12 : 0;
        for (int k = 0; k < 4; ++k) out[start + 4 + size_t(k)] = uint8_t(size >> (8 * k));
        for (int k = 0; k < 4; ++k) out[start + 8 + size_t(k)] = uint8_t(data >> (8 * k));
    }
    return out;
}

// The second word tells the brush kinds apart: 0 here, 1 in hatch_brush and 4 in linear_brush.
std::vector<uint8_t> EmfPlusBuilder::solid_brush(uint32_t argb) { return Body{}.u32(kVersion).u32(0).u32(argb).d; }

std::vector<uint8_t> EmfPlusBuilder::hatch_brush(uint32_t style, uint32_t fore, uint32_t back) {
    return Body{}.u32(kVersion).u32(1).u32(style).u32(fore).u32(back).d;
}

std::vector<uint8_t> EmfPlusBuilder::linear_brush(float x, float y, float w, float h, uint32_t start, uint32_t end) {
    return Body{}.u32(kVersion).u32(4).u32(0).u32(0).f32(x).f32(y).f32(w).f32(h).u32(start).u32(end).u32(0).u32(0).d;
}

std::vector<uint8_t> EmfPlusBuilder::pen(float width, uint32_t argb, uint32_t unit) {
    // The brush comes last as a complete body with its own version word, so solid_brush() can be
    // reused unchanged.
    return Body{}.u32(kVersion).u32(0).u32(0).u32(unit).f32(width).bytes(solid_brush(argb)).d;
}

std::vector<uint8_t> EmfPlusBuilder::path(const std::vector<std::pair<float, float>>& points,
                                          const std::vector<uint8_t>& types) {
    Body b;
    // The count comes from the points alone, so types must hold one entry for each point.
    b.u32(kVersion).u32(uint32_t(points.size())).u32(0);
    for (const auto& [x, y] : points) b.f32(x).f32(y);
    // Types take one byte each, so the body is then padded to a multiple of 4: five points give 12
    // + 40 + 5 = 57 bytes and three zeros.
    b.d.insert(b.d.end(), types.begin(), types.end());
    while (b.d.size() % 4) b.d.push_back(0);
    return b.d;
}

std::vector<uint8_t> EmfPlusBuilder::rect_path(float x, float y, float w, float h) {
    // The last type is a line (1) with the closing bit 0x80, so the fourth side comes from closing
    // the figure and the first point is not repeated.
    return path({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, {0, 1, 1, 0x81});
}

std::vector<uint8_t> EmfPlusBuilder::rect_region(float x, float y, float w, float h) {
    return Body{}.u32(kVersion).u32(0).u32(0x10000000).f32(x).f32(y).f32(w).f32(h).d;
}

std::vector<uint8_t> EmfPlusBuilder::combined_region(uint32_t mode, const float a[4], const float b[4]) {
    Body r;
    // The second word counts the nodes below the root: two rectangles here, none in rect_region.
    // The root's own type is the mode.
    r.u32(kVersion).u32(2).u32(mode);
    for (const float* q : {a, b}) r.u32(0x10000000).f32(q[0]).f32(q[1]).f32(q[2]).f32(q[3]);
    return r.d;
}

std::vector<uint8_t> EmfPlusBuilder::bitmap(int32_t w, int32_t h, uint32_t argb) {
    Body b;
    // Pixels are 4 bytes wide, so rows need no padding and the stride is w * 4. This product and w
    // * h are formed in int32_t and must fit in it.
    b.u32(kVersion).u32(1).u32(uint32_t(w)).u32(uint32_t(h)).u32(uint32_t(w * 4)).u32(0x0026200A).u32(0);
    for (int32_t i = 0; i < w * h; ++i) b.u32(argb);
    return b.d;
}

std::vector<uint8_t> EmfPlusBuilder::metafile(uint32_t type, const std::vector<uint8_t>& data) {
    Body b;
    b.u32(kVersion).u32(2).u32(type).u32(uint32_t(data.size()));
    b.d.insert(b.d.end(), data.begin(), data.end());
    return b.d;
}

std::vector<uint8_t> EmfPlusBuilder::font(float em, uint32_t unit, uint32_t style, std::u16string_view family) {
    Body b;
    // The length counts UTF-16 units, not bytes: "Arial" stores 5, then 10 bytes, then two zeros
    // that bring the 34 bytes to 36.
    b.u32(kVersion).f32(em).u32(unit).u32(style).u32(0).u32(uint32_t(family.size()));
    for (char16_t c : family) b.d.push_back(uint8_t(c)), b.d.push_back(uint8_t(c >> 8));
    while (b.d.size() % 4) b.d.push_back(0);
    return b.d;
}

std::vector<uint8_t> EmfPlusBuilder::string_format(uint32_t flags, uint32_t align, uint32_t line_align) {
    Body b;
    b.u32(kVersion).u32(flags).u32(0).u32(align).u32(line_align);
    for (int i = 0; i < 10; ++i) b.u32(0);
    return b.d;
}

void add_plus_comment(EmfBuilder& emf, const std::vector<uint8_t>& records) {
    // The comment's data size covers the 4 signature bytes too: 36 bytes of records store 40.
    emf.record(kGdiComment).u32(uint32_t(records.size() + 4)).u32(kPlusSignature).bytes(records);
}

std::vector<uint8_t> dual_sample() {
    // The default header: a frame of 1000 x 1000 device pixels at 254 pixels per inch.
    EmfBuilder b;
    add_plus_comment(b, EmfPlusBuilder{}.header(true, 254).fill_rect(0xFF00FF00, 0, 0, 1000, 1000).bytes());
    b.record(kSelectObject).u32(0x80000008);  // NULL_PEN
    // The colour here has blue in its third byte, so 0x00FF0000 is blue, while the ARGB value in
    // fill_rect above is green. The brush takes handle 1, which the next record selects.
    b.record(kCreateBrushIndirect).u32(1).u32(0).u32(0x00FF0000).u32(0);
    b.record(kSelectObject).u32(1);
    b.record(kRectangle).rect(0, 0, 1000, 1000);
    // The end record goes in a second comment, so the GDI fallback lies between the EMF+ header
    // and the end of the EMF+ records.
    add_plus_comment(b, EmfPlusBuilder{}.end_of_file().bytes());
    return b.bytes();
}

}  // namespace emftest
