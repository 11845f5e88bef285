// Writes a large EMF file of polyline records for measuring the tool's memory and cost.
// usage: emfilter-make-large OUT.emf [MIB] [POINTS]
// The file is written block by block, so its size is not limited by memory; 0 MiB gives
// a file of the header and EMR_EOF alone.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "emf_builder.h"
#include "emfilter/emfilter.h"

namespace {

using emftest::EmfBuilder;

constexpr size_t kRecordsPerBlock = 4096;

void put_u32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A block of polyline records (and one colour change) starting after the header.
std::vector<uint8_t> body_block(uint32_t points, size_t header_size) {
    EmfBuilder b;
    for (size_t r = 0; r < kRecordsPerBlock; ++r) {
        if (r % 64 == 0) {
            b.record(EMR_SETTEXTCOLOR).u32(uint32_t(r));
            continue;
        }
        b.record(EMR_POLYLINE16).rect(0, 0, 999, 999).u32(points);
        for (uint32_t i = 0; i < points; ++i) b.pt16(int16_t((r * 7 + i * 13) % 1000), int16_t((r * 11 + i * 5) % 1000));
    }
    std::vector<uint8_t> all = b.bytes();
    // Drops the builder's header and its EMR_EOF (20 bytes).
    return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(header_size), all.end() - 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: emfilter-make-large OUT.emf [MIB] [POINTS]\n");
        return 2;
    }
    unsigned long mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
    unsigned long points = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 8;
    if (mib > 65536 || points == 0 || points > 1000) {
        std::fprintf(stderr, "emfilter-make-large: MIB from 0 to 65536, POINTS from 1 to 1000\n");
        return 2;
    }
    std::vector<uint8_t> head = EmfBuilder().bytes();
    std::vector<uint8_t> eof(head.end() - 20, head.end());
    head.resize(EmfBuilder::kHeaderSize);
    std::vector<uint8_t> block = body_block(uint32_t(points), head.size());
    uint64_t want = uint64_t(mib) << 20;
    uint64_t blocks = (want + block.size() - 1) / block.size();
    uint64_t bytes = head.size() + blocks * block.size() + eof.size();
    uint64_t records = 2 + blocks * kRecordsPerBlock;
    if (bytes > 0xFFFFFFFFull) bytes = 0xFFFFFFFFull;
    put_u32(head, 48, uint32_t(bytes));
    put_u32(head, 52, uint32_t(records));
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (uint64_t i = 0; ok && i < blocks; ++i) ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    ok = ok && std::fwrite(eof.data(), 1, eof.size(), f) == eof.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%s: %llu bytes, %llu records\n", argv[1], static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(records));
    return 0;
}
