/*
 * Builds EMF files from callbacks that write records, converts them, and spells out the trace
 * lines that records with points should give. The points written and the points expected both come
 * from nth_point by index, so the two sides agree without a shared table. The index of the first
 * point lets a test continue the numbering over several lists.
 */
#include "geometry_fixtures.h"

namespace geomtest {

std::vector<uint8_t> file_of(const Records& records) {
    EmfBuilder b;
    records(b);
    return b.bytes();
}

Lines trace(const Records& records, const RunOptions& opts) { return emftest::trace_of(file_of(records), opts); }

RunResult run(const Records& records, const RunOptions& opts) { return emftest::convert(file_of(records), opts); }

// x and y differ for every index, so swapped, dropped or repeated points change the trace: index 3
// gives (3, -7). With 16-bit points the index must stay at or below 16383, where y is -32767.
std::pair<int32_t, int32_t> nth_point(uint32_t i) { return {int32_t(i), -2 * int32_t(i) - 1}; }

void write_points(EmfBuilder& b, uint32_t n, bool short_points, uint32_t first) {
    for (uint32_t i = first; i < first + n; ++i) {
        auto [x, y] = nth_point(i);
        if (short_points) b.pt16(int16_t(x), int16_t(y));
        else b.pt32(x, y);
    }
}

Lines chunk_lines(uint32_t n, uint32_t first) {
    Lines out;
    for (uint32_t done = 0; done < n;) {
        // A line holds at most 128 points, so 300 points give lines of 128, 128 and 44, and 0
        // points give none.
        uint32_t k = n - done < 128 ? n - done : 128;
        std::string line = "38 0313";
        for (uint32_t i = first + done; i < first + done + k; ++i) {
            auto [x, y] = nth_point(i);
            line += " " + std::to_string(x) + " " + std::to_string(y);
        }
        out.push_back(line);
        done += k;
    }
    return out;
}

Lines point_list(uint32_t kind, uint32_t n, uint32_t first) {
    Lines out{"38 0307 " + std::to_string(kind) + " " + std::to_string(n)};
    append(out, chunk_lines(n, first));
    out.push_back("38 0308");
    return out;
}

void append(Lines& lines, const Lines& more) { lines.insert(lines.end(), more.begin(), more.end()); }

std::vector<std::pair<int32_t, int32_t>> positions_after(const Records& records) {
    std::vector<std::pair<int32_t, int32_t>> out;
    RunOptions opts;
    opts.break_every = 1;
    // Reads the current position out of the save area at each break between reads, so the result
    // follows it through the file and not just its final value.
    opts.between_reads = [&out](emftest::HostSession& h) {
        auto d = h.get_data();
        out.emplace_back(int32_t(get32(d, kCurrentAt)), int32_t(get32(d, kCurrentAt + 4)));
    };
    emftest::convert(file_of(records), opts);
    return out;
}

uint32_t get32(const std::array<uint8_t, EMF_SAVEDATA_SIZE>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

void put32(std::array<uint8_t, EMF_SAVEDATA_SIZE>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace geomtest
