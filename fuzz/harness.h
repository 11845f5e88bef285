#pragma once
// What the fuzz targets share: the statically linked module, the host options that the
// last byte of an input chooses, and a conversion that reads every announced bitmap back.

#include <cstddef>
#include <cstdint>

#include "driver.h"

namespace emffuzz {

// The module's entry points, statically linked.
const emfhost::ModuleApi& module();

// Host options from one byte: option 112 (bits 0-1), break answers (bits 2-4), leaving
// error exit (bit 5), 64-bit host file (bit 6), go on past EMR_EOF (bit 7).
emfhost::RunOptions options_from(uint8_t b, uint32_t read_cap);

// Converts the bytes as a memory host file of exactly their size, as run_document does.
// While each bitmap is placed, and for the last one placed again between reads, it opens
// the embedded image stream, seeks and reads it as a host does, and closes it. Aborts when
// a stream delivers more than asked, writes outside the buffer or leaves its bounds, and
// when the module's heap holds other blocks after. Returns what the conversion did.
emfhost::RunResult convert_checked(const uint8_t* file, size_t size, emfhost::RunOptions opts);

// One input of each target (the libFuzzer entry points and the replay call these).
int fuzz_read_one(const uint8_t* data, size_t size);
int fuzz_savedata_one(const uint8_t* data, size_t size);

}  // namespace emffuzz
