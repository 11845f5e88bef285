// Extended calls of the bitmap records, gradient fills and EMF+ comments.
#include "extended/record_bytes.h"

namespace emf {
namespace {

struct BitmapItem {
    uint32_t type;
    RectI bounds;
    int32_t x, y, cx, cy;
    PointI parallelogram[3];
    uint32_t rop, blend, transparent;
    int32_t src_x, src_y, src_cx, src_cy;
    uint32_t xform[6];
    uint32_t src_bk_colour, src_usage;
    SpanAttr src_info, src_bits;
    int32_t mask_x, mask_y;
    uint32_t mask_usage;
    SpanAttr mask_info, mask_bits;
    uint32_t start_scan, scans;
};
static_assert(sizeof(BitmapItem) == 172);

struct GradientItem {
    uint32_t mode, vertices, meshes, mesh_size;
    RectI bounds;
    uint32_t vertices_as_read, meshes_as_read;
};
static_assert(sizeof(GradientItem) == 40);

struct EmfPlusItem {
    uint32_t record_at, record_size, data_size, data_at;
};
static_assert(sizeof(EmfPlusItem) == 16);

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kGradientTriangle = 2;

// The source fields from xform on: transform, background colour, usage, bitmap info and bits.
void source_fields(const Head<140>& h, const RecordSpan& r, uint32_t at, BitmapItem& b) {
    for (uint32_t i = 0; i < 6; ++i) b.xform[i] = h.u32(at + 4 * i);
    b.src_bk_colour = h.u32(at + 24);
    b.src_usage = h.u32(at + 28);
    b.src_info = file_span(r, h.u32(at + 32), h.u32(at + 36));
    b.src_bits = file_span(r, h.u32(at + 40), h.u32(at + 44));
}

// The mask fields: x, y, usage, bitmap info and bits.
void mask_fields(const Head<140>& h, const RecordSpan& r, uint32_t at, BitmapItem& b) {
    b.mask_x = h.i32(at);
    b.mask_y = h.i32(at + 4);
    b.mask_usage = h.u32(at + 8);
    b.mask_info = file_span(r, h.u32(at + 12), h.u32(at + 16));
    b.mask_bits = file_span(r, h.u32(at + 20), h.u32(at + 24));
}

}  // namespace

// Every bitmap record starts with its bounds; the fields after them differ by type.
void x_bitmap(FilterProc& p, const RecordSpan& r) {
    Head<140> h;
    read_head(p, r, h);
    BitmapItem b{};
    b.type = p.doc.record.type;
    b.bounds = h.rect(8);
    switch (b.type) {
    case EMR_SETDIBITSTODEVICE:
        // xDest, yDest, xSrc, ySrc, cxSrc, cySrc, bitmap info and bits, usage, start scan, scans.
        b.x = h.i32(24), b.y = h.i32(28);
        b.src_x = h.i32(32), b.src_y = h.i32(36), b.src_cx = h.i32(40), b.src_cy = h.i32(44);
        b.cx = b.src_cx, b.cy = b.src_cy;
        b.src_info = file_span(r, h.u32(48), h.u32(52));
        b.src_bits = file_span(r, h.u32(56), h.u32(60));
        b.src_usage = h.u32(64);
        b.start_scan = h.u32(68), b.scans = h.u32(72);
        b.rop = kSrcCopy;
        break;
    case EMR_STRETCHDIBITS:
        // xDest, yDest, xSrc, ySrc, cxSrc, cySrc, bitmap info and bits, usage, rop, cxDest, cyDest.
        b.x = h.i32(24), b.y = h.i32(28);
        b.src_x = h.i32(32), b.src_y = h.i32(36), b.src_cx = h.i32(40), b.src_cy = h.i32(44);
        b.src_info = file_span(r, h.u32(48), h.u32(52));
        b.src_bits = file_span(r, h.u32(56), h.u32(60));
        b.src_usage = h.u32(64);
        b.rop = h.u32(68);
        b.cx = h.i32(72), b.cy = h.i32(76);
        break;
    case EMR_PLGBLT:
        // Three points, xSrc, ySrc, cxSrc, cySrc, the source fields, the mask fields.
        for (uint32_t i = 0; i < 3; ++i) b.parallelogram[i] = h.point(24 + 8 * i);
        b.src_x = h.i32(48), b.src_y = h.i32(52), b.src_cx = h.i32(56), b.src_cy = h.i32(60);
        source_fields(h, r, 64, b);
        mask_fields(h, r, 112, b);
        b.rop = kSrcCopy;
        break;
    default:
        // BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT: xDest, yDest, cxDest,
        // cyDest, the rop (blend function, transparent colour), xSrc, ySrc, the source
        // fields, then cxSrc, cySrc (STRETCHBLT, ALPHABLEND, TRANSPARENTBLT) or the mask
        // fields (MASKBLT).
        b.x = h.i32(24), b.y = h.i32(28), b.cx = h.i32(32), b.cy = h.i32(36);
        if (b.type == EMR_ALPHABLEND) b.blend = h.u32(40);
        else if (b.type == EMR_TRANSPARENTBLT) b.transparent = h.u32(40);
        else b.rop = h.u32(40);
        b.src_x = h.i32(44), b.src_y = h.i32(48);
        source_fields(h, r, 52, b);
        if (b.type == EMR_BITBLT || b.type == EMR_MASKBLT) {
            b.src_cx = b.cx, b.src_cy = b.cy;
        } else {
            b.src_cx = h.i32(100), b.src_cy = h.i32(104);
        }
        if (b.type == EMR_MASKBLT) mask_fields(h, r, 100, b);
        break;
    }
    x_item(p, EMF_XITEM_BITMAP, b);
}

// Bounds, vertex count, mesh count, mode, then the vertices (16 bytes) and the meshes.
void x_gradient_fill(FilterProc& p, const RecordSpan& r) {
    constexpr uint32_t kVertices = 36, kVertex = 16;
    Head<kVertices> h;
    read_head(p, r, h);
    GradientItem g{};
    g.mode = h.u32(32);
    g.bounds = h.rect(8);
    g.vertices_as_read = h.u32(24);
    g.meshes_as_read = h.u32(28);
    g.mesh_size = g.mode == kGradientTriangle ? 12 : 8;
    g.vertices = held(r, kVertices, g.vertices_as_read, kVertex);
    // The meshes follow the vertices the record gives, not only those it holds.
    uint64_t meshes_at = kVertices + uint64_t(g.vertices_as_read) * kVertex;
    if (g.vertices == g.vertices_as_read && meshes_at <= r.size)
        g.meshes = held(r, uint32_t(meshes_at), g.meshes_as_read, g.mesh_size);
    x_item(p, EMF_XITEM_GRADIENT, g);
    send_pieces(p, r, false, EMF_XITEM_GRADIENT_VERTICES, kVertices, g.vertices, kVertex);
    send_pieces(p, r, false, EMF_XITEM_GRADIENT_MESH, uint32_t(meshes_at), g.meshes, g.mesh_size);
    x_item_end(p, EMF_XITEM_GRADIENT);
}

// Data size, then the data; only comments whose data starts with "EMF+" are sent.
void x_comment(FilterProc& p, const RecordSpan& r) {
    constexpr uint32_t kData = 12, kRecords = 16;
    Head<kRecords> h;
    read_head(p, r, h);
    if (r.size < kRecords || h.u32(kData) != EMF_EMFPLUS_SIGNATURE) return;
    uint32_t data_size = h.u32(8);
    uint32_t size = data_size < 4 ? 0 : data_size - 4;
    size = held(r, kRecords, size, 1);
    x_item(p, EMF_XITEM_EMFPLUS, EmfPlusItem{r.start, r.size, size, r.start + kRecords});
    send_pieces(p, r, false, EMF_XITEM_EMFPLUS_DATA, kRecords, size, 1);
    x_item_end(p, EMF_XITEM_EMFPLUS);
}

}  // namespace emf
