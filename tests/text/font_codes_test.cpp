// Character-set codes, family codes and lead-byte ranges of the font set-up.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/font_setup.h"

namespace {

struct CharsetCase {
    uint8_t charset;
    uint32_t code;
};

TEST(FontCodes, CharsetCodes) {
    const CharsetCase cases[] = {
        {0, 0x14E40100u},   {1, 0x14E40100u},   {2, 0x20000100u},   {128, 0x13A40000u},
        {129, 0x13B50000u}, {134, 0x13A80000u}, {136, 0x13B60000u}, {255, 0x11B50100u},
        {161, 0x14E40100u}, {204, 0x14E40100u}, {130, 0x14E40100u}, {77, 0x14E40100u},
    };
    for (const CharsetCase& c : cases) EXPECT_EQ(emf::charset_code(c.charset), c.code) << int(c.charset);
}

TEST(FontCodes, FamilyCodesUseOnlyTheFamilyBits) {
    const uint16_t want[16] = {1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int family = 0; family < 16; ++family)
        for (int pitch : {0, 1, 2, 0xF})
            EXPECT_EQ(emf::family_code(uint8_t(family << 4 | pitch)), want[family]) << family << " " << pitch;
}

// Every lead byte of each double-byte set, as inclusive ranges; all other bytes are single.
struct LeadCase {
    uint8_t charset;
    std::vector<std::pair<int, int>> ranges;
};

TEST(FontCodes, LeadByteRangesOfEachCharset) {
    const LeadCase cases[] = {
        {128, {{0x81, 0x9F}, {0xE0, 0xFC}}},
        {129, {{0xA1, 0xAC}, {0xB0, 0xC8}, {0xCA, 0xFD}}},
        {134, {{0xA1, 0xA9}, {0xB0, 0xF7}}},
        {136, {{0xA1, 0xC6}, {0xC9, 0xF9}}},
        {0, {}},
        {1, {}},
        {2, {}},
        {255, {}},
        {130, {}},
    };
    for (const LeadCase& c : cases) {
        for (int b = 0; b <= 0xFF; ++b) {
            bool want = false;
            for (auto [first, last] : c.ranges) want = want || (b >= first && b <= last);
            EXPECT_EQ(emf::is_lead_byte(c.charset, uint16_t(b)), want) << int(c.charset) << " byte " << b;
        }
        // A 16-bit unit is never a lead byte, whatever its low byte.
        EXPECT_FALSE(emf::is_lead_byte(c.charset, 0x0181));
    }
}

}  // namespace
