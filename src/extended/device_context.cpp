// Extended calls of the device-context records: alignment, save and restore, modes,
// mapping, world transform, the frame, object use and clipping.
#include "extended/record_bytes.h"

namespace emf {
namespace {

struct SaveDcAttr {
    uint32_t before, after;
};
struct RestoreDcAttr {
    int32_t requested;
    uint32_t before, after;
};
struct MappingAttr {
    uint32_t type;
    int32_t v[4];
};
struct WorldAttr {
    uint32_t mode;
    uint32_t m[6];
};
struct FrameAttr {
    RectI bounds, frame;
    PointI device, millimetres, micrometres;
    uint32_t header_size, version;
};
struct ClipRegionAttr {
    uint32_t mode, rects;
    RectI bounds;
    uint32_t rects_as_read;
};
static_assert(sizeof(SaveDcAttr) == 8 && sizeof(RestoreDcAttr) == 12 && sizeof(MappingAttr) == 20);
static_assert(sizeof(WorldAttr) == 28 && sizeof(FrameAttr) == 64);
static_assert(sizeof(ClipRegionAttr) == 28);

// The header's fields, and the end of the part before any description or pixel format.
constexpr uint32_t kHeaderWithMicrometres = 108;

}  // namespace

void x_text_align(FilterProc& p, const RecordSpan& r) {
    x_attr_value(p, EMF_XATTR_TEXT_ALIGN, first_field(p, r));
}

// The depth of saved states as GDI keeps it lives in the save area, so that a stretch read
// again after an earlier save area was set back counts as it did the first time.
void x_save_dc(FilterProc& p, const RecordSpan&) {
    uint32_t before = p.save.dc_depth;
    uint32_t after = before + 1 == 0 ? before : before + 1;
    p.save.dc_depth = after;
    x_attr(p, EMF_XATTR_SAVE_DC, SaveDcAttr{before, after});
}

// GDI restores nothing for 0 or a state beyond those saved; a negative request counts
// back from the current depth, a positive one names a state.
void x_restore_dc(FilterProc& p, const RecordSpan& r) {
    int32_t requested = int32_t(first_field(p, r));
    uint32_t before = p.save.dc_depth;
    uint32_t after = before;
    if (requested < 0 && magnitude(requested) <= before) after = before - magnitude(requested);
    if (requested > 0 && uint32_t(requested) <= before) after = uint32_t(requested) - 1;
    p.save.dc_depth = after;
    x_attr(p, EMF_XATTR_RESTORE_DC, RestoreDcAttr{requested, before, after});
}

void x_dc_value(FilterProc& p, const RecordSpan& r) {
    uint16_t code = 0;
    switch (p.doc.record.type) {
    case EMR_SETSTRETCHBLTMODE: code = EMF_XATTR_STRETCH_MODE; break;
    case EMR_SETARCDIRECTION: code = EMF_XATTR_ARC_DIRECTION; break;
    case EMR_SETMITERLIMIT: code = EMF_XATTR_MITER_LIMIT; break;
    default: code = EMF_XATTR_LAYOUT; break;
    }
    x_attr_value(p, code, first_field(p, r));
}

void x_mapping(FilterProc& p, const RecordSpan& r) {
    Head<24> h;
    read_head(p, r, h);
    uint32_t type = p.doc.record.type;
    MappingAttr m{type, {h.i32(8), 0, 0, 0}};
    if (type != EMR_SETMAPMODE) m.v[1] = h.i32(12);
    if (type == EMR_SCALEVIEWPORTEXTEX || type == EMR_SCALEWINDOWEXTEX) m.v[2] = h.i32(16), m.v[3] = h.i32(20);
    x_attr(p, EMF_XATTR_MAPPING, m);
}

// The six values at 8, then EMR_MODIFYWORLDTRANSFORM's mode; each record's head read at
// its own size.
template <uint32_t N> void send_world(FilterProc& p, const RecordSpan& r) {
    Head<N> h;
    read_head(p, r, h);
    WorldAttr w{N == 36 ? h.u32(N - 4) : 0, {}};
    for (uint32_t i = 0; i < 6; ++i) w.m[i] = h.u32(8 + 4 * i);
    x_attr(p, EMF_XATTR_WORLD_TRANSFORM, w);
}

void x_world_transform(FilterProc& p, const RecordSpan& r) {
    if (p.doc.record.type == EMR_SETWORLDTRANSFORM) send_world<32>(p, r);
    else send_world<36>(p, r);
}

void x_frame(FilterProc& p, const RecordSpan& r) {
    Head<kHeaderWithMicrometres> h;
    read_head(p, r, h);
    FrameAttr f{h.rect(8), h.rect(24), h.point(72), h.point(80), {0, 0}, r.size, h.u32(44)};
    // The micrometre size is there only in a header that long whose description and pixel
    // format lie after it.
    uint32_t description = h.u32(60) ? h.u32(64) : kHeaderWithMicrometres;
    uint32_t pixel_format = h.u32(88) ? h.u32(92) : kHeaderWithMicrometres;
    if (r.size >= kHeaderWithMicrometres && description >= kHeaderWithMicrometres &&
        pixel_format >= kHeaderWithMicrometres)
        f.micrometres = h.point(100);
    x_attr(p, EMF_XATTR_FRAME, f);
}

void x_object_use(FilterProc& p, const RecordSpan& r) {
    x_attr(p, EMF_XATTR_OBJECT, ObjectAttr{p.doc.record.type, first_field(p, r)});
}

// The region data: a 32-byte header (size, type, count, size of the rectangles, bounds),
// then the rectangles; its rectangles are those within both the data size and the record.
void x_clip_region(FilterProc& p, const RecordSpan& r) {
    constexpr uint32_t kData = 16, kRegionHeader = 32;
    Head<kData + kRegionHeader> h;
    read_head(p, r, h);
    uint32_t data_size = h.u32(8);
    RecordSpan data{r.start, r.size};
    if (r.size >= kData && data_size <= r.size - kData) data.size = kData + data_size;
    uint32_t as_read = h.u32(kData + 8);
    uint32_t rects = data_size < kRegionHeader ? 0 : held(data, kData + kRegionHeader, as_read, 16);
    x_attr(p, EMF_XATTR_CLIP_REGION, ClipRegionAttr{h.u32(12), rects, h.rect(kData + 16), as_read});
    send_pieces(p, data, true, EMF_XATTR_CLIP_RECTS, kData + kRegionHeader, rects, 16);
    x_attr_end(p, EMF_XATTR_CLIP_REGION);
}

void x_clip_rect(FilterProc& p, const RecordSpan& r) {
    uint16_t code = p.doc.record.type == EMR_EXCLUDECLIPRECT ? EMF_XATTR_CLIP_EXCLUDE : EMF_XATTR_CLIP_INTERSECT;
    Head<24> h;
    read_head(p, r, h);
    x_attr(p, code, h.rect(8));
}

void x_clip_offset(FilterProc& p, const RecordSpan& r) {
    Head<16> h;
    read_head(p, r, h);
    x_attr(p, EMF_XATTR_CLIP_OFFSET, h.point(8));
}

void x_clip_path(FilterProc& p, const RecordSpan& r) {
    x_attr_value(p, EMF_XATTR_CLIP_PATH, first_field(p, r));
}

void x_meta_region(FilterProc& p, const RecordSpan&) { x_attr(p, EMF_XATTR_META_REGION, nullptr, 0); }

}  // namespace emf
