/*
 * Builds metafiles in memory that load a converter with many records, handles, saved states,
 * palette changes, long texts and bitmaps. Each generator fills its own `EmfBuilder` and returns
 * the finished bytes, while the `create_` helpers and `palette_entries` append to the builder they
 * are given. A `Scale` sets the sizes and `stress_inputs` turns it into named inputs;
 * `edge_inputs` adds a fixed one with truncated records. Contents come from loop counters and
 * seeded `Lcg` sequences, so adding, dropping or reordering a `next()` call changes the bytes
 * after it, and with them the hashes the golden test compares.
 */
#include "stress_inputs.h"

#include <algorithm>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace emfstress {
namespace {

using emftest::EmfBuilder;
using emftest::HeaderOptions;

// A fixed pseudo-random sequence, so that every build writes the same bytes.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat quickly (bit 0 simply alternates), and
        // callers take remainders, so the low 8 bits are dropped. Results lie in 0 to 0xFFFFFF;
        // seed 7 first gives state 1025555898 and returns 4006077.
        return state >> 8;
    }
};

std::vector<uint8_t> tiny_records(uint32_t n) {
    EmfBuilder b;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = int32_t(i % 1000);
        switch (i % 6) {
            case 0: b.record(EMR_SETTEXTCOLOR).u32(i & 0x00FFFFFFu); break;
            case 1: b.record(EMR_MOVETOEX).pt32(v, v + 1); break;
            case 2: b.record(EMR_LINETO).pt32(v + 2, v); break;
            case 3: b.record(EMR_SETBKMODE).u32(1 + i % 2); break;
            case 4: b.record(EMR_SETICMMODE).u32(1); break;
            default: b.record(EMR_SETPOLYFILLMODE).u32(1 + i % 2); break;
        }
    }
    return b.bytes();
}

// Writes the same number of points twice, first with 32-bit and then with 16-bit coordinates. The
// remainders keep every coordinate in 0 to 999, inside the stated bounds and within `int16_t`.
std::vector<uint8_t> polyline(uint32_t points) {
    EmfBuilder b;
    b.record(EMR_POLYLINE).rect(0, 0, 1000, 1000).u32(points);
    for (uint32_t i = 0; i < points; ++i) b.pt32(int32_t(i % 1000), int32_t(i * 7919u % 1000u));
    b.record(EMR_POLYLINE16).rect(0, 0, 1000, 1000).u32(points);
    for (uint32_t i = 0; i < points; ++i) b.pt16(int16_t(i % 1000), int16_t(i * 31u % 1000u));
    return b.bytes();
}

void create_font(EmfBuilder& b, uint32_t ih, int32_t height) {
    const std::u16string face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(ih).i32(height).i32(0).i32(0).i32(0).i32(400);
    // The face name fills a fixed field of 32 UTF-16 units, so the 5 letters are followed by 54
    // zero bytes. A face longer than 32 would make the subtraction wrap.
    b.u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0x22).utf16(face).zeros(2 * (32 - face.size()));
}

// An 8 by 8 pattern brush: monochrome (one bit per pixel) or 24-bit.
void create_pattern(EmfBuilder& b, uint32_t ih, bool mono, uint32_t seed) {
    uint32_t colours = mono ? 8 : 0;
    // Bitmap rows are padded to 4 bytes: 8 one-bit rows take 8 * 4 = 32 bytes, and 8 rows of 24
    // bytes need no padding. The 8 colour bytes above are the two entries of a monochrome table.
    uint32_t bits = mono ? 32 : 8 * 24;
    b.record(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT).u32(ih).u32(0);
    // Offsets count from the start of the record: 8 bytes of type and size plus six 4-byte fields
    // put the bitmap header at 32. The pixels follow the 40-byte header and the colours, at 80 for
    // monochrome and 72 for 24-bit.
    b.u32(32).u32(40 + colours).u32(32 + 40 + colours).u32(bits);
    b.u32(40).i32(8).i32(8).u16(1).u16(mono ? 1 : 24).u32(0).u32(0).i32(0).i32(0).u32(0).u32(0);
    if (mono) b.u32(seed & 0xFFFFFF).u32(0x00FFFFFF - (seed & 0xFFFF));
    for (uint32_t i = 0; i < bits / 4; ++i) b.u32(seed * 2654435761u + i);
}

// `kind` picks the record type and `v` varies its fields; the object is created but not selected,
// which is left to the caller.
void create_object(EmfBuilder& b, uint32_t ih, uint32_t kind, uint32_t v) {
    switch (kind % 7) {
        case 0: b.record(EMR_CREATEPEN).u32(ih).u32(v % 6).i32(int32_t(v % 9)).i32(0).u32(v & 0xFFFFFF); break;
        case 1:
            // The four zeros are the offsets and sizes of a pattern bitmap, which this pen does
            // not have.
            b.record(EMR_EXTCREATEPEN).u32(ih).u32(0).u32(0).u32(0).u32(0);
            b.u32(v % 7).i32(int32_t(v % 5)).u32(0).u32(v & 0xFFFFFF).u32(0).u32(0);
            break;
        case 2: b.record(EMR_CREATEBRUSHINDIRECT).u32(ih).u32(v % 3).u32(v & 0xFFFFFF).u32(v % 7); break;
        // A negative height asks for a character height instead of a cell height; `v` = 45 gives
        // -13, and the range is -8 to -47.
        case 3: create_font(b, ih, -int32_t(8 + v % 40)); break;
        case 4: create_pattern(b, ih, true, v); break;
        case 5: create_pattern(b, ih, false, v); break;
        default: b.record(EMR_CREATEBRUSHINDIRECT).u32(ih).u32(0).u32(v & 0xFFFFFF).u32(0); break;
    }
}

// n objects over at most 65,534 handles (the header's limit), each selected after it is
// made, with earlier handles selected again between; later passes make the handles anew.
std::vector<uint8_t> objects(uint32_t n) {
    uint32_t handles = std::min<uint32_t>(n, 65534);
    HeaderOptions h;
    // The count includes handle 0, which is reserved for the metafile itself. 65534 + 1 still fits
    // in 16 bits; one more would wrap to 0.
    h.handles = uint16_t(handles + 1);
    EmfBuilder b(h);
    Lcg r{7};
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t ih = 1 + i % handles;
        // Value and kind are drawn in separate statements because the evaluation order of function
        // arguments is unspecified, and compilers could otherwise write different bytes.
        uint32_t value = r.next();
        uint32_t kind = r.next();
        create_object(b, ih, kind, value);
        b.record(EMR_SELECTOBJECT).u32(ih);
        // During the first pass only handles 1 to i + 1 exist, so the choice is limited to them;
        // afterwards any handle may be picked.
        if (i % 4 == 3) b.record(EMR_SELECTOBJECT).u32(1 + r.next() % (i < handles ? i + 1 : handles));
        // The high bit marks a stock object; the indices 0 to 8 cover the stock brushes and pens.
        if (i % 64 == 0) b.record(EMR_SELECTOBJECT).u32(0x80000000u + r.next() % 9);
    }
    return b.bytes();
}

void palette_entries(EmfBuilder& b, uint32_t n, uint32_t seed) {
    // The mask clears the top byte, leaving three colour bytes; the products may wrap.
    for (uint32_t i = 0; i < n; ++i) b.u32((seed * 40503u + i * 2654435761u) & 0x00FFFFFFu);
}

// n palettes (handles reused past the header's limit), each with a few changes, selected
// with their index colours looked at.
std::vector<uint8_t> palettes(uint32_t n) {
    uint32_t handles = std::min<uint32_t>(n, 65534);
    HeaderOptions h;
    h.handles = uint16_t(handles + 1);
    EmfBuilder b(h);
    Lcg r{11};
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t ih = 1 + i % handles;
        uint32_t count = 1 + r.next() % 300;
        b.record(EMR_CREATEPALETTE).u32(ih).u16(0x300).u16(uint16_t(count));
        palette_entries(b, count, i);
        // The start is drawn without regard to `count`, so a change can begin past the palette's
        // end, and `k` can be 0, a change of nothing.
        uint32_t first = r.next() % 260;
        uint32_t k = r.next() % 8;
        b.record(EMR_SETPALETTEENTRIES).u32(ih).u32(first).u32(k);
        palette_entries(b, k, i + 1);
        if (i % 3 == 0) b.record(EMR_RESIZEPALETTE).u32(ih).u32(r.next() % 300);
        b.record(EMR_SELECTPALETTE).u32(1 + r.next() % (i < handles ? i + 1 : handles));
        // The top byte 0x01 makes this a palette index instead of an RGB value, so its colour
        // depends on the palette selected just before.
        b.record(EMR_SETTEXTCOLOR).u32(0x01000000u | (r.next() % 256));
        b.record(EMR_LINETO).pt32(int32_t(i % 1000), 7);
    }
    return b.bytes();
}

// Saves (each after a state change) up to the stack's cap, then restores by relative and
// absolute levels, saves and restores mixed, and restores to levels never saved.
std::vector<uint8_t> save_stack(uint32_t saves, uint32_t restores) {
    EmfBuilder b;
    Lcg r{3};
    for (uint32_t i = 0; i < saves; ++i) {
        // State changes before each save, alternating between window origin and text colour, so
        // restoring a wrong level can show in the output.
        if (i % 2) b.record(EMR_SETWINDOWORGEX).pt32(int32_t(i % 5000), int32_t(i % 77));
        else b.record(EMR_SETTEXTCOLOR).u32(i & 0x00FFFFFFu);
        b.record(EMR_SAVEDC);
    }
    for (uint32_t i = 0; i < restores; ++i) {
        uint32_t x = r.next();
        int32_t level;
        switch (x % 5) {
            case 0: level = -1; break;
            // Negative levels count back from the latest save, positive ones from the first. The
            // range reaches two beyond the initial saves: with 3 saves, 1 to 5.
            case 1: level = -int32_t(1 + x % (saves + 2)); break;
            case 2: level = int32_t(1 + x % (saves + 2)); break;
            case 3: level = 1; break;
            default: level = -int32_t(x % 3); break;
        }
        b.record(EMR_RESTOREDC).i32(level);
        if (x % 7 == 0) b.record(EMR_SAVEDC);
        if (x % 11 == 0) b.record(EMR_SETWINDOWORGEX).pt32(int32_t(i), 3);
    }
    return b.bytes();
}

// One palette with changes up to its record cap, selections spread among them, and a
// second palette made with the same handle half-way.
std::vector<uint8_t> palette_history(uint32_t changes, uint32_t selections) {
    EmfBuilder b;
    Lcg r{5};
    b.record(EMR_CREATEPALETTE).u32(1).u16(0x300).u16(256);
    palette_entries(b, 256, 1);
    // `every` is kept at 1 or more because it is a divisor below. 3000 changes and 500 selections
    // give 6; with no selections asked for, `changes + 1` leaves just the one at i = 0.
    uint32_t every = selections ? std::max<uint32_t>(1, changes / selections) : changes + 1;
    for (uint32_t i = 0; i < changes; ++i) {
        uint32_t x = r.next();
        if (x % 10 == 0) {
            b.record(EMR_RESIZEPALETTE).u32(1).u32(x % 300);
        } else {
            // The start and count come from higher bits, so they are not tied to the remainder
            // that chose this branch.
            uint32_t first = (x >> 4) % 270;
            uint32_t k = 1 + (x >> 12) % 4;
            // Now and then the change starts at 0xFFF0, far past the largest size a resize here
            // can give, 290.
            b.record(EMR_SETPALETTEENTRIES).u32(1).u32(x % 97 == 0 ? 0xFFF0u : first).u32(k);
            palette_entries(b, k, i);
        }
        if (i == changes / 2) {
            // The new palette takes handle 2, so handle 1 keeps its changes and can be selected
            // again later.
            b.record(EMR_CREATEPALETTE).u32(2).u16(0x300).u16(16);
            palette_entries(b, 16, 2);
            b.record(EMR_SELECTPALETTE).u32(2);
        }
        if (i % every == 0) {
            b.record(EMR_SELECTPALETTE).u32(1);
            b.record(EMR_SETTEXTCOLOR).u32(0x01000000u | (x % 256));
            b.record(EMR_LINETO).pt32(int32_t(i % 1000), 9);
        }
    }
    // Selecting after the last change and then using index 7 makes the colour depend on the entire
    // history.
    b.record(EMR_SELECTPALETTE).u32(1);
    b.record(EMR_SETBKCOLOR).u32(0x01000007u);
    return b.bytes();
}

std::vector<uint8_t> text_runs(uint32_t runs, uint32_t length) {
    EmfBuilder b;
    create_font(b, 1, -12);
    b.record(EMR_SELECTOBJECT).u32(1);
    const std::u16string_view line = u"The quick brown fox jumps over the lazy dog, 0123456789.";
    for (uint32_t i = 0; i < runs; ++i) {
        b.record(EMR_EXTTEXTOUTW).rect(0, 0, 1000, 20).u32(1).f32(1.0f).f32(1.0f);
        // 76 is the string's offset from the record start: 36 bytes up to the scales, then 40 of
        // text fields. The last zero means no spacing array.
        b.pt32(10, int32_t(20 * (i % 50))).u32(uint32_t(line.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
        b.utf16(line).align4();
    }
    std::u16string long_text;
    for (uint32_t i = 0; i < length; ++i) long_text.push_back(char16_t(u'A' + i % 26));
    b.record(EMR_EXTTEXTOUTW).rect(0, 0, 1000, 20).u32(1).f32(1.0f).f32(1.0f);
    b.pt32(0, 0).u32(length).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
    // An odd number of UTF-16 units ends halfway through a 4-byte word, and records must be a
    // multiple of 4 bytes long.
    b.utf16(long_text).align4();
    // Flag 0x100 says that no bounds rectangle is present, so the text follows the scales
    // directly, still in 16-bit units.
    b.record(EMR_SMALLTEXTOUT).pt32(5, 5).u32(length).u32(0x100).u32(1).f32(1.0f).f32(1.0f);
    b.utf16(long_text).align4();
    return b.bytes();
}

std::vector<uint8_t> long_path(uint32_t n) {
    EmfBuilder b;
    b.record(EMR_BEGINPATH);
    b.record(EMR_MOVETOEX).pt32(0, 0);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = int32_t(i % 997);
        switch (i % 4) {
            case 0: b.record(EMR_LINETO).pt32(v, v / 2); break;
            case 1: b.record(EMR_POLYBEZIERTO16).rect(0, 0, 999, 999).u32(3).pt16(1, 2).pt16(3, 4).pt16(int16_t(v), 6); break;
            case 2: b.record(EMR_POLYLINETO16).rect(0, 0, 999, 999).u32(2).pt16(int16_t(v), 8).pt16(9, int16_t(v)); break;
            // Every fourth step closes the figure and starts another, so the path gains many short
            // figures instead of one long one.
            default: b.record(EMR_CLOSEFIGURE); b.record(EMR_MOVETOEX).pt32(v, 1); break;
        }
    }
    b.record(EMR_ENDPATH);
    b.record(EMR_STROKEANDFILLPATH).rect(0, 0, 999, 999);
    return b.bytes();
}

// EMR_STRETCHDIBITS of 24-bit and 8-bit bitmaps, with BitBlt-sized fixed fields.
std::vector<uint8_t> bitmaps(uint32_t n) {
    EmfBuilder b;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t w = int32_t(4 + i % 29), hgt = int32_t(3 + i % 17);
        uint16_t depth = i % 2 ? 8 : 24;
        uint32_t colours = depth == 8 ? 256 : 0;
        // Rounds a row up to a multiple of 4 bytes: 6 pixels of 24 bits take 18 bytes and become
        // 20.
        uint32_t row = (uint32_t(w) * depth / 8 + 3) & ~3u;
        uint32_t bits = row * uint32_t(hgt);
        uint32_t bmi = 40 + 4 * colours;
        b.record(EMR_STRETCHDIBITS).rect(0, 0, w, hgt).i32(int32_t(i % 100)).i32(5).i32(0).i32(0).i32(w).i32(hgt);
        // The fixed fields end at byte 80, where the bitmap header starts; the pixels follow the
        // header and colour table. The destination is twice the source size, so the bitmap is
        // stretched.
        b.u32(80).u32(bmi).u32(80 + bmi).u32(bits).u32(0).u32(0x00CC0020).i32(w * 2).i32(hgt * 2);
        b.u32(40).i32(w).i32(hgt).u16(1).u16(depth).u32(0).u32(bits).i32(0).i32(0).u32(colours).u32(0);
        // 65793 is 0x010101, so entry c is the grey with all three components equal to c.
        for (uint32_t c = 0; c < colours; ++c) b.u32(c * 65793u);
        for (uint32_t k = 0; k < bits; ++k) b.u8(uint8_t(k * 7 + i));
    }
    return b.bytes();
}

// Records whose fields run past their own end and past the end of the file: a palette
// change that reads over the selections after it into the end of the input, a pen and a
// font whose fields run into the records after them, selected again and again.
std::vector<uint8_t> edges() {
    EmfBuilder b;
    b.record(EMR_CREATEPALETTE).u32(1).u16(0x300).u16(8);
    palette_entries(b, 8, 3);
    b.record(EMR_SELECTPALETTE).u32(1);
    // Just the handle is written, so style, width and colour have to come from the bytes of the
    // next record.
    b.record(EMR_CREATEPEN).u32(2);
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(3).i32(-20);
    for (int i = 0; i < 3; ++i) {
        b.record(EMR_SELECTOBJECT).u32(2);
        b.record(EMR_SELECTOBJECT).u32(3);
        b.record(EMR_SELECTPALETTE).u32(1);
        b.record(EMR_SETTEXTCOLOR).u32(0x01000003u);
        b.record(EMR_LINETO).pt32(i, i);
    }
    // Claims 200 entries but carries 2. The other 198 would need 792 bytes, while the records
    // after it hold 128, so reading them runs past the end of the file.
    b.record(EMR_SETPALETTEENTRIES).u32(1).u32(2).u32(200);
    palette_entries(b, 2, 9);
    for (int i = 0; i < 3; ++i) {
        b.record(EMR_SELECTPALETTE).u32(1);
        b.record(EMR_SETTEXTCOLOR).u32(0x01000002u);
        b.record(EMR_SELECTOBJECT).u32(2);
    }
    // Stops after the pen's horizontal width, without the rest of its fields and without an
    // end-of-file record.
    b.record(EMR_CREATEPEN).u32(4).u32(1).i32(3).no_eof();
    return b.bytes();
}

}  // namespace

// Values bind to the fields of `Scale` by position, here and in `full_scale`, so both lists must
// follow the order of its declaration.
Scale test_scale() { return {10000, 20000, 3000, 300, 3000, 1500, 3000, 500, 200, 5000, 5000, 6}; }

Scale full_scale() { return {1000000, 65535, 100000, 10000, 65535, 10000, 65535, 10000, 10000, 60000, 100000, 200}; }

// The names become keys of the golden table, as "stress/" plus name and mode; renaming an input
// makes its recorded hash impossible to find.
std::vector<Input> stress_inputs(const Scale& s) {
    return {
        {"tiny_records", tiny_records(s.tiny_records)},
        {"polyline", polyline(s.polyline_points)},
        {"objects", objects(s.objects)},
        {"palettes", palettes(s.palettes)},
        {"save_stack", save_stack(s.saves, s.restores)},
        {"palette_history", palette_history(s.palette_changes, s.palette_selections)},
        {"text_runs", text_runs(s.text_runs, s.text_run_length)},
        {"path", long_path(s.path_records)},
        {"bitmaps", bitmaps(s.bitmaps)},
    };
}

std::vector<Input> edge_inputs() { return {{"edges", edges()}}; }

}  // namespace emfstress
