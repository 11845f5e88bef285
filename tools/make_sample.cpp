// Writes the project's own sample picture: lines, shapes, text, a path and a bitmap,
// through the EMF record builder. usage: emfilter-make-sample OUT.emf
#include <cstdio>
#include <vector>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace {

using emftest::EmfBuilder;

// Object handles within the picture. They must differ from each other, and each is created before
// a record selects it.
constexpr uint32_t kPen = 1, kBrush = 2, kFont = 3;

// The pen and brush selected here stay in force for the later steps until another is selected.
// Colours are 0x00BBGGRR, so 0x000000C0 is a red of 192 and 0x00008000 a green of 128.
void pens_and_brushes(EmfBuilder& b) {
    b.record(EMR_CREATEPEN).u32(kPen).u32(1 /* PS_DASH */).i32(3).i32(0).u32(0x000000C0);
    b.record(EMR_SELECTOBJECT).u32(kPen);
    b.record(EMR_CREATEBRUSHINDIRECT).u32(kBrush).u32(2 /* BS_HATCHED */).u32(0x00008000).u32(4 /* HS_CROSS */);
    b.record(EMR_SELECTOBJECT).u32(kBrush);
    b.record(EMR_SETBKMODE).u32(1 /* TRANSPARENT */);
    b.record(EMR_SETPOLYFILLMODE).u32(2 /* WINDING */);
}

void lines(EmfBuilder& b) {
    b.record(EMR_MOVETOEX).pt32(50, 50);
    b.record(EMR_LINETO).pt32(950, 50);
    b.record(EMR_POLYLINE16).rect(50, 80, 950, 180).u32(5);
    // Gives a zigzag through x 50, 275, 500, 725 and 950, with y 180 at even points and 80 at odd
    // ones, which fills the bounds above exactly.
    for (int i = 0; i < 5; ++i) b.pt16(int16_t(50 + 225 * i), int16_t(i % 2 ? 80 : 180));
}

void shapes(EmfBuilder& b) {
    b.record(EMR_RECTANGLE).rect(60, 220, 300, 400);
    b.record(EMR_ELLIPSE).rect(340, 220, 580, 400);
    b.record(EMR_ROUNDRECT).rect(620, 220, 940, 400).i32(40).i32(40);
    // The high bit marks a stock object, which needs no create record. This pen also outlines the
    // figure that path draws later.
    b.record(EMR_SELECTOBJECT).u32(0x80000007);  // BLACK_PEN
    b.record(EMR_PIE).rect(60, 430, 300, 670).pt32(300, 550).pt32(180, 430);
    b.record(EMR_POLYGON16).rect(340, 430, 580, 670).u32(3).pt16(460, 430).pt16(580, 670).pt16(340, 670);
}

void path(EmfBuilder& b) {
    b.record(EMR_SELECTOBJECT).u32(0x80000001);  // LTGRAY_BRUSH
    b.record(EMR_BEGINPATH);
    b.record(EMR_MOVETOEX).pt32(620, 670);
    // Three points make one curve: two control points and the end, starting from the current point
    // that the move above set.
    b.record(EMR_POLYBEZIERTO16).rect(620, 430, 940, 670).u32(3).pt16(700, 430).pt16(860, 430).pt16(940, 670);
    b.record(EMR_LINETO).pt32(620, 670);
    b.record(EMR_CLOSEFIGURE);
    b.record(EMR_ENDPATH);
    b.record(EMR_STROKEANDFILLPATH).rect(620, 430, 940, 670);
}

void text(EmfBuilder& b) {
    const std::u16string_view face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(kFont);
    b.i32(-40).i32(0).i32(0).i32(0).i32(700);           // height, width, escapement, orientation, weight
    b.u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x22);  // italic, underline, strike-out, charset, ..., pitch and family
    // The face name field holds 32 UTF-16 units; "Arial" takes 5, so 27 units, or 54 zero bytes,
    // fill it up.
    b.utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(kFont);
    b.record(EMR_SETTEXTCOLOR).u32(0x00800000);
    b.record(EMR_SETTEXTALIGN).u32(0x18);  // TA_BASELINE
    const std::u16string_view words = u"Hello, EMF\tworld";
    // EMR_EXTTEXTOUTW: bounds, graphics mode, scales, then the EMRTEXT and the string.
    b.record(EMR_EXTTEXTOUTW).rect(60, 700, 940, 760).u32(1).f32(1.0f).f32(1.0f);
    // 76 is the string's offset from the start of the record: 8 bytes of type and size, 16 of
    // bounds, 4 of mode, 8 of scales and 40 of EMRTEXT. A field added before the string would
    // shift it.
    b.pt32(60, 750).u32(uint32_t(words.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    b.utf16(words).align4();
}

void bitmap(EmfBuilder& b) {
    // EMR_STRETCHDIBITS of a 4 x 4 pixel 24-bit DIB, bottom-up.
    constexpr int32_t kW = 4, kH = 4;
    // DIB rows must be a multiple of 4 bytes; 4 pixels of 3 bytes make 12, so the loop writes no
    // padding. Another width may need some.
    constexpr uint32_t kRow = 12, kBits = kRow * kH, kBmi = 40;
    b.record(EMR_STRETCHDIBITS).rect(700, 780, 940, 980);
    b.i32(700).i32(780).i32(0).i32(0).i32(kW).i32(kH);   // xDest, yDest, xSrc, ySrc, cxSrc, cySrc
    b.u32(80).u32(kBmi).u32(80 + kBmi).u32(kBits);        // offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc
    b.u32(0).u32(0x00CC0020).i32(240).i32(200);           // iUsageSrc, SRCCOPY, cxDest, cyDest
    b.u32(kBmi).i32(kW).i32(kH).u16(1).u16(24).u32(0).u32(kBits).i32(2835).i32(2835).u32(0).u32(0);
    for (int y = 0; y < kH; ++y) {
        // Bytes go blue, green, red: x = 0 in the first, lowest row is pure red (0, 0, 255), and x
        // = 3 there is (180, 0, 75).
        for (int x = 0; x < kW; ++x) b.u8(uint8_t(60 * x)).u8(uint8_t(60 * y)).u8(uint8_t(255 - 60 * x));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: emfilter-make-sample OUT.emf\n");
        return 2;
    }
    emftest::HeaderOptions h;
    // The frame is in hundredths of a millimetre: 25400 is 254 mm, the full 1000 pixels of the
    // device, so the drawing's coordinates are device pixels from 0 to 999.
    h.frame = {0, 0, 25400, 25400};
    h.device = {1000, 1000};
    h.millimetres = {254, 254};
    h.bounds = {0, 0, 999, 999};
    EmfBuilder b(h);
    pens_and_brushes(b);
    lines(b);
    shapes(b);
    path(b);
    text(b);
    bitmap(b);
    std::vector<uint8_t> out = b.bytes();
    std::FILE* f = std::fopen(argv[1], "wb");
    // The result of fclose counts too, as buffered bytes may reach the file only then.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "emfilter-make-sample: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", argv[1], out.size());
    return 0;
}
