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

// Converts the file as run_document does, and while each bitmap is placed opens its
// embedded image stream, seeks and reads it as a host does, and closes it; aborts when a
// stream delivers more than asked, writes outside the buffer or leaves its bounds.
void convert_reading_images(emfhost::HostFileBase& file, emfhost::RunOptions opts);

// Aborts when the module's heap holds other than `before` blocks.
void check_heap(int64_t before);
// Blocks of the module's heap outstanding now.
int64_t heap_now();

// One input of each target (the libFuzzer entry points and the replay call these).
int fuzz_read_one(const uint8_t* data, size_t size);
int fuzz_savedata_one(const uint8_t* data, size_t size);

}  // namespace emffuzz
