// Writes a large EMF file for measuring the tool's time and memory: polyline records (the
// default), text runs in one font, or small bitmaps, repeated to the size asked for.
// usage: emfilter-make-large [--kind polyline|text|bitmap] OUT.emf [MIB] [POINTS]
// The file is written block by block, so its size is not limited by memory; 0 MiB gives
// a file of the header (and the font of the text runs) and EMR_EOF alone. POINTS is the
// number of points of each polyline.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace {

using emftest::EmfBuilder;

constexpr uint32_t kRecordsPerBlock = 4096;

enum class Kind { Polyline, Text, Bitmap };

void put_u32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The records after the header that the block's records use: the font of the text runs.
void setup(EmfBuilder& b, Kind kind) {
    if (kind != Kind::Text) return;
    std::u16string face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(1).i32(-16).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0x22).utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(1);
}

// Record r of the block.
void block_record(EmfBuilder& b, Kind kind, uint32_t r, uint32_t points) {
    if (kind == Kind::Polyline) {
        // A colour change now and then, polylines otherwise.
        if (r % 64 == 0) {
            b.record(EMR_SETTEXTCOLOR).u32(r);
            return;
        }
        b.record(EMR_POLYLINE16).rect(0, 0, 999, 999).u32(points);
        for (uint32_t i = 0; i < points; ++i) b.pt16(int16_t((r * 7 + i * 13) % 1000), int16_t((r * 11 + i * 5) % 1000));
    } else if (kind == Kind::Text) {
        std::u16string line = u"Generated text run ";
        for (uint32_t i = 0; i < 4; ++i) line.push_back(char16_t(u'A' + (r + i) % 26));
        int32_t x = int32_t(r % 7) * 130, y = int32_t(r % 50) * 20;
        b.record(EMR_EXTTEXTOUTW).rect(x, y, x + 300, y + 20).u32(1).f32(1.0f).f32(1.0f);
        b.pt32(x, y).u32(uint32_t(line.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
        b.utf16(line).align4();
    } else {
        // An 8 by 8 24-bit bitmap stretched to twice its size.
        constexpr int32_t kSide = 8;
        constexpr uint32_t kRow = (kSide * 3 + 3) & ~3u, kBits = kRow * kSide;
        int32_t x = int32_t(r % 60) * 16, y = int32_t(r / 60 % 60) * 16;
        b.record(EMR_STRETCHDIBITS).rect(x, y, x + 2 * kSide, y + 2 * kSide).i32(x).i32(y).i32(0).i32(0);
        b.i32(kSide).i32(kSide).u32(80).u32(40).u32(120).u32(kBits).u32(0).u32(0x00CC0020);
        b.i32(2 * kSide).i32(2 * kSide);
        b.u32(40).i32(kSide).i32(kSide).u16(1).u16(24).u32(0).u32(kBits).i32(0).i32(0).u32(0).u32(0);
        for (uint32_t k = 0; k < kBits; ++k) b.u8(uint8_t(k * 7 + r));
    }
}

// The records of a file made by the builder, without its header and its EMR_EOF (20 bytes).
std::vector<uint8_t> records_of(const EmfBuilder& b) {
    std::vector<uint8_t> all = b.bytes();
    return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(EmfBuilder::kHeaderSize), all.end() - 20);
}

int usage() {
    std::fprintf(stderr,
                 "usage: emfilter-make-large [--kind polyline|text|bitmap] OUT.emf [MIB] [POINTS]\n"
                 "MIB from 0 to 65536 (default 16), POINTS from 1 to 1000 (default 8)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Kind kind = Kind::Polyline;
    int at = 1;
    if (argc > 2 && !std::strcmp(argv[1], "--kind")) {
        std::string k = argv[2];
        if (k == "text") kind = Kind::Text;
        else if (k == "bitmap") kind = Kind::Bitmap;
        else if (k != "polyline") return usage();
        at = 3;
    }
    int left = argc - at;
    if (left < 1 || left > 3) return usage();
    const char* path = argv[at];
    unsigned long mib = left > 1 ? std::strtoul(argv[at + 1], nullptr, 10) : 16;
    unsigned long points = left > 2 ? std::strtoul(argv[at + 2], nullptr, 10) : 8;
    if (mib > 65536 || points == 0 || points > 1000) return usage();

    EmfBuilder first;
    setup(first, kind);
    std::vector<uint8_t> head = first.bytes();
    std::vector<uint8_t> eof(head.end() - 20, head.end());
    head.resize(head.size() - 20);
    uint64_t setup_records = kind == Kind::Text ? 2 : 0;
    EmfBuilder repeated;
    for (uint32_t r = 0; r < kRecordsPerBlock; ++r) block_record(repeated, kind, r, uint32_t(points));
    std::vector<uint8_t> block = records_of(repeated);

    uint64_t want = uint64_t(mib) << 20;
    uint64_t blocks = (want + block.size() - 1) / block.size();
    uint64_t bytes = head.size() + blocks * block.size() + eof.size();
    uint64_t records = 2 + setup_records + blocks * kRecordsPerBlock;
    if (bytes > 0xFFFFFFFFull) bytes = 0xFFFFFFFFull;
    put_u32(head, 48, uint32_t(bytes));
    put_u32(head, 52, uint32_t(records));
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (uint64_t i = 0; ok && i < blocks; ++i) ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    ok = ok && std::fwrite(eof.data(), 1, eof.size(), f) == eof.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(path);
        return 1;
    }
    std::printf("%s: %llu bytes, %llu records\n", path, static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(records));
    return 0;
}
