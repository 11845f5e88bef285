#pragma once
// The embedded image stream: a read-only file object over a bitmap in the EMF file.

#include <cstdint>

#include "frame/proc.h"

namespace emf {

// VwDoSpecial: opens a stream over the image whose offBmiSrc field lies at pos.
uint16_t open_image_stream(InputBlock* input, uint32_t base, void** stream, uint32_t pos, FilterProc* proc);
int32_t image_stream_read(void* stream, void* buf, int32_t wanted, uint32_t* delivered);
int32_t image_stream_seek(void* stream, uint16_t mode, int32_t offset);
int32_t image_stream_tell(void* stream, uint32_t* pos);
int32_t image_stream_close(void* stream);

}  // namespace emf
