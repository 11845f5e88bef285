#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/scene/number.h"
#include "render/text/text.h"

namespace {

std::string ours(double v, int decimals) {
    char buf[emfrender::kNumberRoom];
    return std::string(buf, emfrender::put_number(buf, v, decimals));
}

// The general formatter's answer, trimmed the same way: trailing zeros and a bare point off, and
// a negative zero written as 0.
std::string expected(double v, int decimals) {
    char buf[400];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    std::string s(buf, end);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

TEST(Number, AgreesWithTheGeneralFormatterOnItsEdges) {
    const double values[] = {0, -0.0, 1, -1, 0.5, -0.5, 1.5, 2.5, 0.05, 0.15, 0.25, 0.125, -0.125, 0.375,
                             0.005, -0.005, 0.0049999, -0.0049999, 0.045, 1.005, 1.115, 184.475, -184.475,
                             2.675, 9.995, 99.995, 999.9951, 0.994999, 12345.678, -0.01, -0.001, 0.1, 0.7,
                             4294967.295, 9999999.994, 9999999.995, 10000000, -10000000.5, 123456789.125,
                             1e12 + 0.25, -1e14, 999999999999999.9, 1e-300, 5e-324};
    for (double v : values) {
        for (int d = 0; d <= 2; ++d) EXPECT_EQ(ours(v, d), expected(v, d)) << v << " with " << d << " decimals";
    }
}

TEST(Number, AgreesWithTheGeneralFormatterOverManyValues) {
    // Ties of every kind (k / 8, k / 200) and arbitrary fractions over several magnitudes.
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    for (int i = 0; i < 60000; ++i) {
        uint64_t r = next();
        double magnitude = std::pow(10.0, double(r % 9));
        double v = double((r >> 8) % 2000001) / 2000000.0 * magnitude;
        if (i % 3 == 1) v = double(int64_t((r >> 8) % 4000001) - 2000000) / 8.0;
        if (i % 3 == 2) v = double(int64_t((r >> 8) % 4000001) - 2000000) / 200.0;
        if (r & 1) v = -v;
        int d = int((r >> 4) % 3);
        ASSERT_EQ(ours(v, d), expected(v, d)) << v << " with " << d << " decimals";
    }
}

TEST(Number, WritesNothingBeyondItsRoomForAnyValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* text;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), "0"}, {inf, "0"}, {-inf, "0"},
                 {1e300, "1000000000000000"}, {-1e300, "-1000000000000000"}, {1e15, "1000000000000000"}};
    for (const auto& c : cases) {
        for (int d = 0; d <= 2; ++d) EXPECT_EQ(ours(c.v, d), c.text) << c.v << " with " << d << " decimals";
    }
}

}  // namespace

// The printf form, which builds without to_chars for doubles use, writes what to_chars writes.
TEST(Number, FixedFormsAgreeWithToChars) {
    uint64_t seed = 0x2545F4914F6CDD1Du;
    auto next = [&] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    std::vector<double> values = {0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.125, 0.0005, 1.0005, 2.675, 1e15, -1e15, 1e22,
                                  123456789.125, 5e-324, 1e-300, 9999999.995};
    for (int i = 0; i < 30000; ++i) {
        uint64_t r = next();
        double v = double(int64_t(r >> 11) - (int64_t(1) << 52)) / std::pow(10.0, double(r % 12));
        if (i % 4 == 0) v = double(int64_t(r % 2000001) - 1000000) / 2000.0;  // ties at three decimals
        values.push_back(v);
    }
    for (double v : values) {
        for (int d : {0, 1, 2, 3, 6}) {
            char a[400], b[400];
            std::string via_chars(a, emfrender::put_fixed_chars(a, a + sizeof a, v, d));
            std::string via_printf(b, emfrender::put_fixed_printf(b, b + sizeof b, v, d));
            std::string reference(a, std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, d).ptr);
            ASSERT_EQ(via_chars, reference) << v << " with " << d << " decimals";
            ASSERT_EQ(via_printf, reference) << v << " with " << d << " decimals";
        }
    }
    // Too little room: the end of the room, as to_chars reports it.
    char small[4];
    EXPECT_EQ(emfrender::put_fixed_printf(small, small + sizeof small, 12345.5, 1), small + sizeof small);
    EXPECT_EQ(emfrender::put_fixed_chars(small, small + sizeof small, 12345.5, 1), small + sizeof small);
}

// Text positions beyond 1e15 are written with all their digits, however large.
TEST(Number, TextPositionsOfAnyMagnitudeAreWrittenWhole) {
    for (double v : {1e15, -3.5e20, 1e39, 1e40, -2e150, 1.7e308}) {
        emfrender::TextOp run;
        run.chars = U"A";
        run.x = {v};
        run.origin_x = v;
        std::string svg;
        emfrender::text::write_svg(svg, run, "");
        char buf[400];
        std::string digits(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0).ptr);
        EXPECT_NE(svg.find("x=\"" + digits + "\""), std::string::npos) << v << ": " << svg.substr(0, 200);
    }
}

namespace {

// The numbers of the first path element's data, in order.
std::vector<std::string> path_numbers(const std::string& svg) {
    std::vector<std::string> out;
    size_t at = svg.find("<path d=\"");
    if (at == std::string::npos) return out;
    at += 9;
    std::string cur;
    for (; at < svg.size() && svg[at] != '"'; ++at) {
        const char c = svg[at];
        if (c == 'M' || c == 'L' || c == 'C' || c == 'Z' || c == ' ') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

}  // namespace

// Path data repeats most of its numbers (written again from what was written before, by the
// value's bits): every number, repeated, colliding or new, is the one put_number writes, at
// each of the three precisions the frame's size picks.
TEST(Number, PathNumbersAreWrittenAsPutNumberWritesThem) {
    uint64_t seed = 0x5851F42D4C957F2Du;
    auto next = [&] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
    for (const auto& [side, decimals] : {std::pair{1000.0, 2}, std::pair{5000.0, 1}, std::pair{50000.0, 0}}) {
        emfrender::Scene scene;
        scene.frame_w = scene.frame_h = side;
        emfrender::ShapeOp sh;
        sh.fill.kind = emfrender::PaintKind::Solid;
        std::vector<double> values;
        // Far more points than the table has slots: values seen before (near and far back),
        // ties, negative zero, values past the fast formatter's range, and fresh ones.
        for (int i = 0; i < 40000; ++i) {
            uint64_t r = next();
            double v = double(int64_t(r >> 40) % 200000) / 64.0;
            if (i % 5 == 1 && !values.empty()) v = values[size_t(r % values.size())];
            if (i % 5 == 2 && values.size() > 2) v = values[values.size() - 2];
            if (i % 97 == 0) v = -0.0;
            if (i % 101 == 0) v = 1.005;
            if (i % 103 == 0) v = 3e9 + double(r % 1000) / 8;
            if (i % 107 == 0) v = -2e15;
            values.push_back(v);
        }
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            if (i == 0) sh.path.move_to({values[i], values[i + 1]});
            else sh.path.line_to({values[i], values[i + 1]});
        }
        scene.shapes.push_back(std::move(sh));
        scene.ops.push_back({emfrender::OpKind::Shape, 0});
        std::vector<std::string> written = path_numbers(emfrender::write_svg(scene));
        ASSERT_EQ(written.size(), values.size()) << "at " << side;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(written[i], ours(values[i], decimals)) << values[i] << " at " << side << ", number " << i;
    }
}

// Text positions are the hundredths nearest them, halves away from zero, as llround rounds;
// a run's glyph matrix is written as printf's %.6g writes it.
TEST(Number, TextPositionsRoundHalvesAwayAndMatricesAsPrintfWritesThem) {
    const double xs[] = {0.125, -0.125, 0.005, -0.005, 1.005, 2.675, 0.994999, 99.995, -0.001, 0.0049,
                         123456.785, 4294967296.5, -4294967295.255, 1e14 + 0.5, 7, -7.1, 0};
    emfrender::TextOp run;
    run.explicit_x = true;
    for (double x : xs) run.chars += U'a', run.x.push_back(x);
    run.origin_x = 3, run.origin_y = 4, run.size = 10;
    run.glyph_map = {0.762972, -0.0, 1e-5, 123456.5, 0, 0};
    std::string svg;
    emfrender::text::write_svg(svg, run, "");
    // The first position on the element, each other on its character's tspan.
    std::string first, rest = "a";
    for (size_t i = 0; i < std::size(xs); ++i) {
        const long long h = std::llround(xs[i] * 100);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%lld", h < 0 ? "-" : "", std::llabs(h) / 100);
        std::string s = buf;
        if (std::llabs(h) % 100) {
            std::snprintf(buf, sizeof buf, ".%02lld", std::llabs(h) % 100);
            s += buf;
            if (s.back() == '0') s.pop_back();
        }
        if (i == 0) first = "x=\"" + s + "\"";
        else rest += "<tspan x=\"" + s + "\">a</tspan>";
    }
    EXPECT_NE(svg.find(first), std::string::npos) << first << "\n" << svg;
    EXPECT_NE(svg.find(rest + "</text>"), std::string::npos) << rest << "\n" << svg;
    char matrix[160];
    std::snprintf(matrix, sizeof matrix, " matrix(%.6g %.6g %.6g %.6g 0 0)", run.glyph_map.a, run.glyph_map.b,
                  run.glyph_map.c, run.glyph_map.d);
    EXPECT_NE(svg.find(matrix), std::string::npos) << matrix << "\n" << svg;
}
