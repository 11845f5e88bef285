#pragma once
// Builder-made inputs that stress one cost each: many tiny records, long point lists, many
// live objects and palettes, the deep save stack and the long palette history at the
// filter's caps, long text runs, long paths and embedded bitmaps. The golden call test
// converts them at a small scale, the benchmarks at full scale.

#include <cstdint>
#include <string>
#include <vector>

namespace emfstress {

// The sizes of one set of inputs.
struct Scale {
    uint32_t tiny_records;
    uint32_t polyline_points;
    uint32_t objects;
    uint32_t palettes;
    uint32_t saves, restores;
    uint32_t palette_changes, palette_selections;
    uint32_t text_runs, text_run_length;
    uint32_t path_records;
    uint32_t bitmaps;
};

// Sizes for a test run (each input converts in well under a second in a Debug build).
Scale test_scale();
// The sizes the issue names: 10^6 records, 65,535 points, 10^5 objects, 10^4 palettes,
// 65,535 saves and 10^4 restores, 65,535 palette changes and 10^4 selections, 10^5 path records.
Scale full_scale();

// One named input.
struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every stress input at this scale.
std::vector<Input> stress_inputs(const Scale& s);
// Small inputs whose fields run past their records and past the end of the file.
std::vector<Input> edge_inputs();

}  // namespace emfstress
