#include "render_patterns.h"

#include <algorithm>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace emfbench {

namespace {

// The default header: 1000 x 1000 device pixels, drawn 1:1.
constexpr int32_t kFrame = 1000;

// The corner of triangle i on a square grid over the frame.
void corner(uint32_t i, uint32_t n, int32_t& x, int32_t& y) {
    uint32_t side = 1;
    while (side * side < n) ++side;
    int32_t step = kFrame / int32_t(side + 1);
    if (step < 1) step = 1;
    x = int32_t(i % side) * step + step / 2;
    y = int32_t(i / side) * step + step / 2;
}

// One EMR_POLYPOLYGON16 of n tiny triangles on a grid over the frame.
void triangles(emftest::EmfBuilder& b, uint32_t n) {
    b.record(EMR_POLYPOLYGON16).rect(0, 0, kFrame, kFrame).u32(n).u32(3 * n);
    for (uint32_t i = 0; i < n; ++i) b.u32(3);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        corner(i, n, x, y);
        b.pt16(int16_t(x), int16_t(y)).pt16(int16_t(x + 3), int16_t(y)).pt16(int16_t(x), int16_t(y + 3));
    }
}

}  // namespace

std::vector<uint8_t> wide_pen_triangles(uint32_t n) {
    emftest::EmfBuilder b;
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(200).i32(200).u32(0x00802040);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_BEGINPATH);
    triangles(b, n);
    b.record(EMR_ENDPATH);
    b.record(EMR_STROKEPATH).rect(0, 0, kFrame, kFrame);
    return b.bytes();
}

std::vector<uint8_t> polypolygon_triangles(uint32_t n) {
    emftest::EmfBuilder b;
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x000000FF).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    triangles(b, n);
    return b.bytes();
}

std::vector<uint8_t> wide_pen_polyline(uint32_t n) {
    emftest::EmfBuilder b;
    b.record(EMR_CREATEPEN).u32(1).u32(0).i32(200).i32(200).u32(0x00802040);
    b.record(EMR_SELECTOBJECT).u32(1);
    // Rows of tiny zigzags, 800 points a row, 10 units apart; one polyline record up to
    // 60,000 points (beyond, the filter's limit for one record), each going on from the last.
    const uint32_t per_record = 60000;
    b.record(EMR_BEGINPATH);
    for (uint32_t first = 0; first < n; first += per_record) {
        uint32_t count = std::min(per_record, n - first);
        b.record(first == 0 ? EMR_POLYLINE16 : EMR_POLYLINETO16).rect(0, 0, kFrame, kFrame).u32(count);
        for (uint32_t i = first; i < first + count; ++i)
            b.pt16(int16_t(100 + i % 800), int16_t(100 + (i / 800) % 80 * 10 + i % 2 * 3));
    }
    b.record(EMR_ENDPATH);
    b.record(EMR_STROKEPATH).rect(0, 0, kFrame, kFrame);
    return b.bytes();
}

std::vector<uint8_t> small_picture() {
    emftest::EmfBuilder b;
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x00FF0000).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_ELLIPSE).rect(100, 100, 900, 900);
    return b.bytes();
}

std::vector<Pattern> render_patterns(uint32_t scale) {
    std::vector<Pattern> out;
    for (uint32_t n : {1000u, 3000u, 10000u, 60000u})
        out.push_back({"wide_pen_" + std::to_string(n * scale), [n, scale] { return wide_pen_triangles(n * scale); }, 0});
    out.push_back({"wide_polyline_" + std::to_string(60000u * scale),
                   [scale] { return wide_pen_polyline(60000u * scale); }, 0});
    out.push_back({"polypolygon_" + std::to_string(1000000u * scale),
                   [scale] { return polypolygon_triangles(1000000u * scale); }, 0});
    out.push_back({"largest_png", small_picture, 16384});
    return out;
}

}  // namespace emfbench
