#pragma once
// A small writer of EMF+ records for tests: records whose Size and DataSize are patched when
// the bytes are taken, the bodies of the common objects, and the EMR_GDICOMMENT that carries
// records in an EMF file.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "emf_builder.h"

namespace emftest {

// Record types.
enum PlusRecord : uint16_t {
    kPlusHeader = 0x4001, kPlusEndOfFile = 0x4002, kPlusGetDC = 0x4004, kPlusObject = 0x4008, kPlusClear = 0x4009,
    kPlusFillRects = 0x400A, kPlusDrawRects = 0x400B, kPlusFillPolygon = 0x400C, kPlusDrawLines = 0x400D,
    kPlusFillEllipse = 0x400E, kPlusDrawEllipse = 0x400F, kPlusFillPie = 0x4010, kPlusDrawArc = 0x4012,
    kPlusFillRegion = 0x4013, kPlusFillPath = 0x4014, kPlusDrawPath = 0x4015, kPlusDrawCurve = 0x4018,
    kPlusDrawBeziers = 0x4019, kPlusDrawImage = 0x401A, kPlusDrawImagePoints = 0x401B, kPlusDrawString = 0x401C,
    kPlusSetPixelOffsetMode = 0x4022, kPlusSave = 0x4025, kPlusRestore = 0x4026, kPlusBeginContainer = 0x4027, kPlusBeginContainerNoParams = 0x4028,
    kPlusEndContainer = 0x4029, kPlusSetWorldTransform = 0x402A, kPlusResetWorldTransform = 0x402B,
    kPlusMultiplyWorldTransform = 0x402C, kPlusTranslateWorldTransform = 0x402D, kPlusScaleWorldTransform = 0x402E,
    kPlusRotateWorldTransform = 0x402F, kPlusSetPageTransform = 0x4030, kPlusResetClip = 0x4031,
    kPlusSetClipRect = 0x4032, kPlusSetClipPath = 0x4033, kPlusSetClipRegion = 0x4034, kPlusOffsetClip = 0x4035,
    kPlusDrawDriverString = 0x4036,
};

// Object types (bits 8..14 of an Object record's flags).
enum PlusObject : uint8_t {
    kPlusBrush = 1, kPlusPen = 2, kPlusPath = 3, kPlusRegion = 4, kPlusImage = 5, kPlusFont = 6, kPlusStringFormat = 7,
};

// Record flags: the brush field is a colour; 16-bit integer coordinates; append transforms.
constexpr uint16_t kPlusColourBrush = 0x8000, kPlusCompressed = 0x4000, kPlusAppend = 0x2000;

class EmfPlusBuilder {
public:
    // Starts a record; its Size and DataSize are patched by bytes() unless forged.
    EmfPlusBuilder& record(uint16_t type, uint16_t flags = 0);
    // Forges the current record's Size (kept as given; DataSize is then Size - 12).
    EmfPlusBuilder& size(uint32_t n);

    EmfPlusBuilder& u32(uint32_t v);
    EmfPlusBuilder& i32(int32_t v) { return u32(uint32_t(v)); }
    EmfPlusBuilder& u16(uint16_t v);
    EmfPlusBuilder& u8(uint8_t v);
    EmfPlusBuilder& f32(float v);
    EmfPlusBuilder& rect(float x, float y, float w, float h) { return f32(x).f32(y).f32(w).f32(h); }
    EmfPlusBuilder& point(float x, float y) { return f32(x).f32(y); }
    EmfPlusBuilder& matrix(float m11, float m12, float m21, float m22, float dx, float dy);
    EmfPlusBuilder& bytes(const std::vector<uint8_t>& b);
    EmfPlusBuilder& utf16(std::u16string_view s);

    // Common records.
    EmfPlusBuilder& header(bool dual = true, uint32_t dpi = 96);
    EmfPlusBuilder& end_of_file() { return record(kPlusEndOfFile); }
    EmfPlusBuilder& get_dc() { return record(kPlusGetDC); }
    // An Object record holding a whole object body.
    EmfPlusBuilder& object(uint8_t id, uint8_t type, const std::vector<uint8_t>& body);
    // A solid rectangle fill in a colour (0xAARRGGBB).
    EmfPlusBuilder& fill_rect(uint32_t argb, float x, float y, float w, float h);

    // The records, sizes patched.
    std::vector<uint8_t> bytes() const;

    // Object bodies.
    static std::vector<uint8_t> solid_brush(uint32_t argb);
    static std::vector<uint8_t> hatch_brush(uint32_t style, uint32_t fore, uint32_t back);
    // A horizontal linear gradient over the rectangle, from `start` at its left to `end` at its right.
    static std::vector<uint8_t> linear_brush(float x, float y, float w, float h, uint32_t start, uint32_t end);
    static std::vector<uint8_t> pen(float width, uint32_t argb, uint32_t unit = 2);
    // A path of float points with their types (0 start, 1 line, 3 Bézier, | 0x80 closes).
    static std::vector<uint8_t> path(const std::vector<std::pair<float, float>>& points, const std::vector<uint8_t>& types);
    // A closed rectangle path.
    static std::vector<uint8_t> rect_path(float x, float y, float w, float h);
    // A region of one rectangle, or of two combined by `mode` (1 and, 2 or, 3 xor, 4 exclude, 5 complement).
    static std::vector<uint8_t> rect_region(float x, float y, float w, float h);
    static std::vector<uint8_t> combined_region(uint32_t mode, const float a[4], const float b[4]);
    // A 32-bit ARGB bitmap, rows top first, every pixel `argb`.
    static std::vector<uint8_t> bitmap(int32_t w, int32_t h, uint32_t argb);
    // An image object holding a metafile of the given type (1-2 WMF, 3-5 EMF).
    static std::vector<uint8_t> metafile(uint32_t type, const std::vector<uint8_t>& data);
    static std::vector<uint8_t> font(float em, uint32_t unit, uint32_t style, std::u16string_view family);
    static std::vector<uint8_t> string_format(uint32_t flags, uint32_t align, uint32_t line_align);

private:
    struct Rec {
        size_t start;
        bool forged;
        uint32_t forged_size;
    };
    std::vector<uint8_t> data_;
    std::vector<Rec> records_;
};

// Appends an EMR_GDICOMMENT carrying these EMF+ records ("EMF+" and the bytes).
void add_plus_comment(EmfBuilder& emf, const std::vector<uint8_t>& records);

// A dual file of the default header's frame that shows a different colour each way: its EMF+
// records fill the frame green (0x00FF00), its GDI fallback fills it blue (0x0000FF).
std::vector<uint8_t> dual_sample();

}  // namespace emftest
