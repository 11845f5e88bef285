// The record builder writes what EMF readers expect: a 108-byte header with its counts,
// records with patched or forged sizes, and the closing EMR_EOF.
#include "support.h"

namespace emftest {
namespace {

// Reads a 32-bit little-endian value at a byte offset, with no bounds check, so callers keep at +
// 3 inside the file. The tests build small files in memory and check them field by field at fixed
// offsets, first with correct sizes and counts, then with forged and patched ones.
uint32_t u32_at(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

TEST(Builder, HeaderFieldsAndCounts) {
    HeaderOptions h;
    h.frame = {-1, -2, 300, 400};
    h.device = {640, 480};
    h.millimetres = {320, 240};
    h.handles = 9;
    std::vector<uint8_t> f = EmfBuilder(h).record(EMR_SETBKMODE).u32(1).record(EMR_GDICOMMENT).zeros(5).bytes();
    // Each record is 8 bytes of type and size plus its data: 8 + 4 = 12 and 8 + 5 = 13, then 20
    // for EMR_EOF. The second record therefore starts at 108 + 12 = 120.
    ASSERT_EQ(f.size(), 108u + 12 + 13 + 20);
    EXPECT_EQ(u32_at(f, 0), 1u);
    EXPECT_EQ(u32_at(f, 4), 108u);
    EXPECT_EQ(int32_t(u32_at(f, 24)), -1);
    EXPECT_EQ(int32_t(u32_at(f, 28)), -2);
    EXPECT_EQ(u32_at(f, 32), 300u);
    EXPECT_EQ(u32_at(f, 36), 400u);
    EXPECT_EQ(u32_at(f, 40), 0x464D4520u);
    EXPECT_EQ(u32_at(f, 44), 0x10000u);
    EXPECT_EQ(u32_at(f, 48), f.size()) << "nBytes";
    EXPECT_EQ(u32_at(f, 52), 4u) << "nRecords: header, two records, EMR_EOF";
    EXPECT_EQ(f[56] | f[57] << 8, 9);
    EXPECT_EQ(u32_at(f, 72), 640u);
    EXPECT_EQ(u32_at(f, 76), 480u);
    EXPECT_EQ(u32_at(f, 80), 320u);
    EXPECT_EQ(u32_at(f, 84), 240u);
    EXPECT_EQ(u32_at(f, 108 + 4), 12u);
    EXPECT_EQ(u32_at(f, 120 + 4), 13u) << "sizes are not rounded";
    size_t eof = f.size() - 20;
    EXPECT_EQ(u32_at(f, eof), 14u);
    EXPECT_EQ(u32_at(f, eof + 4), 20u);
    EXPECT_EQ(u32_at(f, eof + 12), 16u);
    EXPECT_EQ(u32_at(f, eof + 16), 20u);
}

TEST(Builder, ForgedSizesRawStartsAndPatches) {
    EmfBuilder b;
    // The forged size changes only the size field; the record still takes 12 bytes, so the next
    // one starts after them.
    b.record(EMR_SETBKMODE).size(3).u32(1);
    size_t second = b.offset();
    b.record(EMR_SETBKMODE).u16(0x1234).pt16(-1, 2).f32(1.5f).utf16(u"A").align4();
    EXPECT_EQ(b.record_start(), second);
    std::vector<uint8_t> f = b.no_eof().patch_u32(44, 7).bytes();
    EXPECT_EQ(u32_at(f, 108 + 4), 3u);
    // The fields add up to 20, already a multiple of 4, so align4 adds nothing.
    EXPECT_EQ(u32_at(f, second + 4), 8 + 2 + 4 + 4 + 2 + 0u);
    // The float follows 8 + 2 + 4 = 14 bytes; 0x3FC00000 is 1.5f.
    EXPECT_EQ(u32_at(f, second + 14), 0x3FC00000u);
    EXPECT_EQ(u32_at(f, 44), 7u);
    EXPECT_EQ(f.size(), second + 20);
    std::vector<uint8_t> raw = EmfBuilder::raw().u32(0xCAFEBABE).no_eof().bytes();
    EXPECT_EQ(raw, (std::vector<uint8_t>{0xBE, 0xBA, 0xFE, 0xCA}));
}

}  // namespace
}  // namespace emftest
