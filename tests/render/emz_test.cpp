// Inflating EMZ files: whole streams and concatenated members, damage and a bounded size.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "render/emz.h"

namespace {

std::vector<uint8_t> gzip(const std::vector<uint8_t>& data) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized for the worst case, so a single deflate call with Z_FINISH can complete
    // the stream; the vector is then cut to the bytes written.
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 32);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    // The i / 251 term shifts the sequence as it goes on, so it does not simply repeat every 256
    // bytes and a misplaced block shows.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

TEST(Emz, InflatesWholeStreamsAndConcatenatedMembers) {
    std::vector<uint8_t> a = counting(300000), b = counting(17);
    std::vector<uint8_t> both = gzip(a), second = gzip(b);
    // Two complete gzip members back to back; a reader that stops after the first would lose the
    // last 17 bytes.
    both.insert(both.end(), second.begin(), second.end());
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(emfrender::is_gzip(both));
    ASSERT_TRUE(emfrender::inflate_gzip(both.data(), both.size(), out, error)) << error;
    std::vector<uint8_t> want = a;
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(out, want);
    // Exactly at the limit is accepted; one byte less is refused.
    std::vector<uint8_t> packed = gzip(a);
    EXPECT_TRUE(emfrender::inflate_gzip(packed.data(), packed.size(), out, error, a.size())) << error;
    EXPECT_FALSE(emfrender::inflate_gzip(packed.data(), packed.size(), out, error, a.size() - 1));
    EXPECT_NE(error.find("inflates to more than"), std::string::npos);
    // A refusal leaves no partial output behind, even though the call before it had filled the
    // same vector.
    EXPECT_TRUE(out.empty());
    // The raw data starts with 0 and 7, not the gzip signature 1F 8B.
    EXPECT_FALSE(emfrender::is_gzip(a));
}

TEST(Emz, DamageIsToldAndABombStopsAtTheLimit) {
    std::vector<uint8_t> packed = gzip(counting(100000));
    std::vector<uint8_t> out;
    std::string error;
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    EXPECT_FALSE(emfrender::inflate_gzip(cut.data(), cut.size(), out, error));
    EXPECT_EQ(error, "the compressed picture is cut short");
    std::vector<uint8_t> bad = packed;
    // The trailer is 8 bytes, CRC then length, so the sixth byte from the end belongs to the CRC.
    // The data itself still inflates in full, and the checksum alone gives the damage away.
    bad[bad.size() - 6] ^= 0xFF;  // the CRC
    EXPECT_FALSE(emfrender::inflate_gzip(bad.data(), bad.size(), out, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    // 64 MiB of zeros in some 64 KiB: refused past 1 MiB, never held whole.
    std::vector<uint8_t> bomb = gzip(std::vector<uint8_t>(size_t(64) << 20, 0));
    EXPECT_FALSE(emfrender::inflate_gzip(bomb.data(), bomb.size(), out, error, size_t(1) << 20));
    EXPECT_EQ(error, "the compressed picture inflates to more than 1 MiB");
}

}  // namespace
