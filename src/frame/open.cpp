/*
 * Opens a metafile for reading: checks the header record's type and signature, takes the frame,
 * handle count and device sizes from it, and leaves the document and save state ready for the
 * record loop. Header fields are read in file order with relative seeks between them, so every
 * read or skip fixes where the next one lands. The raw frame goes into the graphic header first
 * and is then converted in place to device pixels. The object table is allocated only once the
 * header has been accepted.
 */
#include <cstddef>
#include <cstring>

#include "frame/arith.h"
#include "frame/document.h"
#include "frame/input.h"
#include "extended/extended.h"
#include "objects/object_table.h"
#include "platform/heap.h"

namespace emf {
namespace {

constexpr char kFileKindText[] = "Enhanced Windows Metafile";
static_assert(sizeof(kFileKindText) == 26);

// Writes bytes 0 to 7 and 24 to 49 only, so the caller's block needs at least 50 bytes and keeps
// its bytes 8 to 23.
void fill_file_info(void* info) {
    if (!info) return;
    auto* b = static_cast<uint8_t*>(info);
    store_u32le(b, 6);
    store_u32le(b + 4, 0x00030100);
    std::memcpy(b + 24, kFileKindText, sizeof(kFileKindText));
}

// (a * b + c) / (d * e) in 32-bit arithmetic; 0 is returned for a zero divisor, which
// the caller has ruled out.
int32_t scaled(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return div_or(wrap_add(wrap_mul(a, b), c), wrap_mul(d, e), 0);
}

void digest_sizes(FilterProc& p) {
    Document& d = p.doc;
    GraphicHeader& h = d.header;
    // Millimetre sizes whose products by 10 or 100 wrap to 0 count as unusable too.
    bool usable = d.device_cx != 0 && d.device_cy != 0 && d.mm_cx != 0 && d.mm_cy != 0 &&
                  wrap_mul(d.mm_cx, 10) != 0 && wrap_mul(d.mm_cy, 10) != 0 &&
                  wrap_mul(d.mm_cx, 100) != 0 && wrap_mul(d.mm_cy, 100) != 0;
    // Zero resolutions mark this case; the frame then stays in hundredths of a millimetre.
    if (!usable) {
        h.x_resolution = 0;
        h.y_resolution = 0;
        return;
    }
    // With 1920 pixels over 508 mm: (1920 * 254 + 5) / 5080 gives 96 dots per inch.
    h.x_resolution = scaled(d.device_cx, 254, 5, d.mm_cx, 10);
    h.y_resolution = scaled(d.device_cy, 254, 5, d.mm_cy, 10);
    // Half of the divisor mm * 100, added so that non-negative coordinates round to the nearest
    // pixel.
    int32_t half_x = wrap_mul(d.mm_cx, 50);
    int32_t half_y = wrap_mul(d.mm_cy, 50);
    h.left = scaled(d.device_cx, h.left, half_x, d.mm_cx, 100);
    h.right = scaled(d.device_cx, h.right, half_x, d.mm_cx, 100);
    h.top = scaled(d.device_cy, h.top, half_y, d.mm_cy, 100);
    h.bottom = scaled(d.device_cy, h.bottom, half_y, d.mm_cy, 100);
}

}  // namespace

Transform identity_transform() {
    Transform t{};
    t.flags = EMF_XF_IDENTITY;
    // Ratios hold the numerator in the high half and the denominator in the low half: 1/1 here,
    // 0/1 for the cross terms.
    t.m11 = 0x00010001;
    t.m22 = 0x00010001;
    t.m21 = 0x00000001;
    t.m12 = 0x00000001;
    return t;
}

static_assert(offsetof(Document, geometry) > offsetof(Document, objects) && offsetof(GeometryFields, points) == 0);

// Leaves geometry.points as it was; the memset ranges around it and the object fields rely on the
// member order asserted above.
void clear_document(Document& d) {
    auto* bytes = reinterpret_cast<unsigned char*>(&d);
    constexpr size_t kObjectsEnd = offsetof(Document, objects) + sizeof(ObjectFields);
    constexpr size_t kPointsEnd = offsetof(Document, geometry) + sizeof(GeometryFields::points);
    std::memset(bytes, 0, offsetof(Document, objects));
    clear_object_fields(d.objects);
    std::memset(bytes + kObjectsEnd, 0, offsetof(Document, geometry) - kObjectsEnd);
    std::memset(bytes + kPointsEnd, 0, sizeof(Document) - kPointsEnd);
}

uint16_t open_document(FilterProc& p, InputBlock* input, void* file_info) {
    // A second open releases what the first one left, then starts afresh.
    release_document(p);
    // Zeroes saved_position too, so the record loop starts at the header record, which has no
    // handler and is skipped.
    std::memset(&p.save, 0, sizeof(p.save));
    clear_document(p.doc);
    p.doc.input = input;
    p.doc.extended = extended_requested() ? 1 : 0;
    fill_file_info(file_info);
    if (!input) return EMF_STATUS_NO_MEMORY;

    InputBlock& in = *input;
    if (read_u32(p) != EMR_HEADER) return EMF_STATUS_NOT_EMF;
    // Skips the record size and bounds: 4 + 20 puts the frame at offset 24.
    seek(in, position(in) + 20);
    GraphicHeader& h = p.doc.header;
    h.left = read_i32(p);
    h.top = read_i32(p);
    h.right = read_i32(p);
    h.bottom = read_i32(p);
    if (read_u32(p) != EMF_SIGNATURE) return EMF_STATUS_NOT_EMF;
    seek(in, position(in) + 12);
    uint32_t handles = read_u16(p);
    p.doc.objects.size = handles == 0 ? 128 : handles;
    seek(in, position(in) + 14);
    p.doc.device_cx = read_i32(p);
    p.doc.device_cy = read_i32(p);
    p.doc.mm_cx = read_i32(p);
    p.doc.mm_cy = read_i32(p);
    digest_sizes(p);
    h.size = EMF_GRAPHIC_HEADER_SIZE;
    h.flags = 1;
    h.colour = 0x00FFFFFF;
    seek(in, 0);

    p.doc.objects.table = static_cast<ObjectEntry*>(heap_alloc_zero(size_t(p.doc.objects.size) * sizeof(ObjectEntry)));
    if (!p.doc.objects.table) {
        release_document(p);
        // Keeps the size from promising entries when there is no table.
        p.doc.objects.size = 0;
        return EMF_STATUS_NO_MEMORY;
    }
    p.doc.objects.capacity = p.doc.objects.size;

    SaveData& s = p.save;
    s.window_extent = {frame_width(p), frame_height(p)};
    s.viewport_extent = s.window_extent;
    s.map_mode = 1;
    s.rop2 = 13;
    s.world = identity_transform();
    s.mapping = identity_transform();
    s.save_level = 1;
    return EMF_STATUS_OK;
}

}  // namespace emf
