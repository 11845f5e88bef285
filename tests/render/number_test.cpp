#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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
