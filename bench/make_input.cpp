// Writes a large generated EMF file for measuring the tool's time and peak memory:
// polylines, text runs or small bitmaps, repeated to the size asked for.
// usage: emf-bench-make-input polyline|text|bitmap OUT.emf MIB
// The file is written block by block, so its size is not limited by memory; 0 MiB gives the
// header, the set-up records and EMR_EOF alone.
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

// The records before the repeated block: a font selected for the text runs.
void setup(EmfBuilder& b, Kind kind) {
    if (kind != Kind::Text) return;
    std::u16string face = u"Arial";
    b.record(EMR_EXTCREATEFONTINDIRECTW).u32(1).i32(-16).i32(0).i32(0).i32(0).i32(400);
    b.u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0x22).utf16(face).zeros(2 * (32 - face.size()));
    b.record(EMR_SELECTOBJECT).u32(1);
}

// Record r of the repeated block.
void block_record(EmfBuilder& b, Kind kind, uint32_t r) {
    switch (kind) {
        case Kind::Polyline: {
            if (r % 64 == 0) {
                b.record(EMR_SETTEXTCOLOR).u32(r);
                return;
            }
            constexpr uint32_t kPoints = 8;
            b.record(EMR_POLYLINE16).rect(0, 0, 999, 999).u32(kPoints);
            for (uint32_t i = 0; i < kPoints; ++i)
                b.pt16(int16_t((r * 7 + i * 13) % 1000), int16_t((r * 11 + i * 5) % 1000));
            return;
        }
        case Kind::Text: {
            std::u16string line = u"Generated text run ";
            for (uint32_t i = 0; i < 4; ++i) line.push_back(char16_t(u'A' + (r + i) % 26));
            int32_t x = int32_t(r % 7) * 130, y = int32_t(r % 50) * 20;
            b.record(EMR_EXTTEXTOUTW).rect(x, y, x + 300, y + 20).u32(1).f32(1.0f).f32(1.0f);
            b.pt32(x, y).u32(uint32_t(line.size())).u32(76).u32(0).rect(0, 0, 0, 0).u32(0);
            b.utf16(line).align4();
            return;
        }
        case Kind::Bitmap: {
            // An 8 by 8 24-bit bitmap stretched to twice its size.
            constexpr int32_t kSide = 8;
            constexpr uint32_t kRow = (kSide * 3 + 3) & ~3u, kBits = kRow * kSide;
            int32_t x = int32_t(r % 60) * 16, y = int32_t(r / 60 % 60) * 16;
            b.record(EMR_STRETCHDIBITS).rect(x, y, x + 2 * kSide, y + 2 * kSide).i32(x).i32(y).i32(0).i32(0);
            b.i32(kSide).i32(kSide).u32(80).u32(40).u32(120).u32(kBits).u32(0).u32(0x00CC0020);
            b.i32(2 * kSide).i32(2 * kSide);
            b.u32(40).i32(kSide).i32(kSide).u16(1).u16(24).u32(0).u32(kBits).i32(0).i32(0).u32(0).u32(0);
            for (uint32_t k = 0; k < kBits; ++k) b.u8(uint8_t(k * 7 + r));
            return;
        }
    }
}

void put_u32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    Kind kind = Kind::Polyline;
    bool known = argc == 4;
    if (known && !std::strcmp(argv[1], "text")) kind = Kind::Text;
    else if (known && !std::strcmp(argv[1], "bitmap")) kind = Kind::Bitmap;
    else if (known && std::strcmp(argv[1], "polyline")) known = false;
    char* end = nullptr;
    unsigned long mib = known ? std::strtoul(argv[3], &end, 10) : 0;
    if (!known || *end || mib > 4095) {
        std::fprintf(stderr, "usage: emf-bench-make-input polyline|text|bitmap OUT.emf MIB (0 to 4095)\n");
        return 2;
    }
    // The header with the set-up records, and the block without the builder's header and EOF.
    EmfBuilder first;
    setup(first, kind);
    std::vector<uint8_t> head = first.bytes();
    std::vector<uint8_t> eof(head.end() - 20, head.end());
    head.resize(head.size() - 20);
    uint64_t setup_records = 0;
    for (size_t at = EmfBuilder::kHeaderSize; at + 8 <= head.size(); ++setup_records)
        at += size_t(head[at + 4]) | size_t(head[at + 5]) << 8 | size_t(head[at + 6]) << 16 | size_t(head[at + 7]) << 24;
    EmfBuilder repeated;
    for (uint32_t r = 0; r < kRecordsPerBlock; ++r) block_record(repeated, kind, r);
    std::vector<uint8_t> all = repeated.bytes();
    std::vector<uint8_t> block(all.begin() + std::ptrdiff_t(EmfBuilder::kHeaderSize), all.end() - 20);

    uint64_t want = uint64_t(mib) << 20;
    uint64_t blocks = (want + block.size() - 1) / block.size();
    uint64_t bytes = head.size() + blocks * block.size() + eof.size();
    uint64_t records = 2 + setup_records + blocks * kRecordsPerBlock;
    put_u32(head, 48, uint32_t(bytes));
    put_u32(head, 52, uint32_t(records));
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (uint64_t i = 0; ok && i < blocks; ++i) ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    ok = ok && std::fwrite(eof.data(), 1, eof.size(), f) == eof.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%s: %llu bytes, %llu records\n", argv[2], static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(records));
    return 0;
}
