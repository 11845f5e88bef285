/*
 * Plays one Record to a TextBuilder as item, font and character calls and returns the op filled
 * when item 0x401 ends the run. A rotated run is wrapped in items 0x324 and 0x325, others start
 * with 0x312. An item other than 0x401 that reports a finished run fails the calling test.
 */
#include <gtest/gtest.h>

#include "tests/render_text/text_calls.h"

namespace emfrender::text::testing {

std::optional<TextOp> run_of(TextBuilder& b, const Record& r, const TextContext& ctx, std::vector<Warning>* warnings) {
    std::vector<Warning> local;
    std::vector<Warning>& w = warnings ? *warnings : local;
    TextOp op;
    std::vector<uint8_t> payload;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(v >> (8 * i)));
    };
    // Tests for presence, not for zero: an orientation of 0 still takes the rotated route, which
    // sends no alignment.
    if (r.minus_orientation) {
        put(uint32_t(r.x)), put(uint32_t(r.y) - r.height), put(uint32_t(r.x) + r.height), put(uint32_t(r.y));
        put(20), put(0), put(uint32_t(*r.minus_orientation)), put(uint32_t(r.x)), put(uint32_t(r.y)), put(0);
        EXPECT_FALSE(b.on_item(0x324, payload.data(), uint16_t(payload.size()), ctx, op, w));
    } else {
        put(uint32_t(r.x)), put(uint32_t(r.y)), put(r.align), put(uint32_t(r.units.size()));
        EXPECT_FALSE(b.on_item(0x312, payload.data(), uint16_t(payload.size()), ctx, op, w));
    }
    EXPECT_FALSE(b.on_item(0x400, nullptr, 0, ctx, op, w));
    // Switches every style off first, since the builder may still hold those of an earlier run.
    for (uint32_t sw : {2u, 3u, 4u, 12u}) b.on_font_style(8, sw, 0, 0);
    if (r.bold) b.on_font_style(8, 2, 1, 0);
    if (r.italic) b.on_font_style(8, 3, 1, 0);
    if (r.underline) b.on_font_style(8, 4, 1, 0);
    if (r.strike) b.on_font_style(8, 12, 1, 0);
    if (r.height) b.on_font_style(9, r.height, 0, 0);
    b.on_charset(r.charset);
    if (!r.face.empty()) b.on_face(r.family, r.face.c_str());
    if (r.utf16) b.on_charset(0x14B00000);
    for (size_t i = 0; i < r.units.size(); ++i) {
        uint16_t c = r.units[i];
        if (c == 9)
            b.on_text_code(1);
        else if (c == 10 || c == 11 || c == 13)
            b.on_text_code(5);
        else
            b.on_char(c);
        // Characters beyond the end of dx get no spacing call.
        if (i < r.dx.size()) b.on_tagged(62, 4, r.dx[i], 0);
    }
    bool done = b.on_item(0x401, nullptr, 0, ctx, op, w);
    b.on_text_code(14);
    if (r.minus_orientation) {
        EXPECT_FALSE(b.on_item(0x325, nullptr, 0, ctx, op, w));
    }
    if (!done) return std::nullopt;
    return op;
}

std::vector<uint16_t> units_of(const char* s) {
    std::vector<uint16_t> u;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 gives
    // 0x00E9, not 0xFFE9.
    for (; *s; ++s) u.push_back(static_cast<unsigned char>(*s));
    return u;
}

}  // namespace emfrender::text::testing
