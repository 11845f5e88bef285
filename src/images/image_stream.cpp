#include "images/image_stream.h"

namespace emf {

uint16_t open_image_stream(InputBlock*, uint32_t, void**, uint32_t, FilterProc*) { return EMF_STATUS_NO_MEMORY; }
int32_t image_stream_read(void*, void*, int32_t, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    return 0;
}
int32_t image_stream_seek(void*, uint16_t, int32_t) { return 0; }
int32_t image_stream_tell(void*, uint32_t* pos) {
    if (pos) *pos = 0;
    return 0;
}
int32_t image_stream_close(void*) { return 0; }

}  // namespace emf
