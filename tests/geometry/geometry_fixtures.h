#pragma once
// Shared helpers of the geometry tests: traces of builder-made files, expected point
// chunks and the drawing state read back from the save area.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace geomtest {

using emftest::EmfBuilder;
using emftest::Exit;
using emftest::RunOptions;
using emftest::RunResult;
using Lines = std::vector<std::string>;
using Records = std::function<void(EmfBuilder&)>;

// The file made by the records, with the default header and a final EMR_EOF.
std::vector<uint8_t> file_of(const Records& records);
// The trace lines of converting the file made by the records.
Lines trace(const Records& records, const RunOptions& opts = {});
// The whole conversion.
RunResult run(const Records& records, const RunOptions& opts = {});

// Point i of a test list: (i, -2 i - 1), small enough for the 16-bit forms up to 16383.
std::pair<int32_t, int32_t> nth_point(uint32_t i);
// Writes n points of nth_point, 32-bit or 16-bit.
void write_points(EmfBuilder& b, uint32_t n, bool short_points, uint32_t first = 0);
// The 0x313 chunk lines for n points of nth_point, starting at point first.
Lines chunk_lines(uint32_t n, uint32_t first = 0);
// "38 0307 kind n", the chunks and "38 0308".
Lines point_list(uint32_t kind, uint32_t n, uint32_t first = 0);

// Appends the lines of more to lines.
void append(Lines& lines, const Lines& more);

// The current position in the save area after each record that asked for a break
// (the host stops after every such record).
std::vector<std::pair<int32_t, int32_t>> positions_after(const Records& records);

// Save area offsets of the geometry fields.
constexpr size_t kCurrentAt = 92;
constexpr size_t kArcDirectionAt = 88;
constexpr size_t kPathBoundsAt = 172;
constexpr size_t kInPathAt = 196;
constexpr size_t kAbortedAt = 200;
constexpr size_t kTextInPathAt = 204;

// Reads and writes a little-endian u32 of a save area.
uint32_t get32(const std::array<uint8_t, EMF_SAVEDATA_SIZE>& d, size_t at);
void put32(std::array<uint8_t, EMF_SAVEDATA_SIZE>& d, size_t at, uint32_t v);

}  // namespace geomtest
