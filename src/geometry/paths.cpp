#include "geometry/paths.h"

#include "frame/host.h"
#include "frame/input.h"
#include "platform/heap.h"

namespace emf {
namespace {

// Point types of EMR_POLYDRAW; bit 0 closes the figure after the point.
constexpr uint8_t kLineTo = 2;
constexpr uint8_t kBezierTo = 4;
constexpr uint8_t kMoveTo = 6;
constexpr uint8_t kCloseFigure = 1;

// Records of the path end the look-ahead; the bounds are those of the record after it.
bool ends_look_ahead(uint32_t type) { return type == EMR_ENDPATH || type == EMR_ABORTPATH || type == EMR_EOF; }

// Walks the records after EMR_BEGINPATH to the one that ends the path and reads the
// bounds of the fill or stroke record that follows it. Positions strictly increase and
// stay below 2^31, so the walk ends; a walk that cannot go on leaves empty bounds.
RectI look_ahead_bounds(FilterProc& p) {
    InputBlock& in = input_of(p);
    for (;;) {
        uint32_t record = tell(p);
        uint32_t type = read_u32(p);
        if (at_end(in)) return {};
        if (ends_look_ahead(type)) break;
        if (type == 0 || type == 0xFFFFFFFFu) {
            report(p, HostError::BadData);
            return {};
        }
        uint32_t size = read_u32(p);
        if (at_end(in)) return {};
        if (size < 8 || uint64_t(record) + size > 0x7FFFFFFFu) {
            report(p, HostError::BadData);
            return {};
        }
        seek_to(p, record + size);
    }
    read_u32(p);
    skip(p, 8);
    return read_rect(p);
}

void draw_path(FilterProc& p, uint32_t mode) {
    SaveData& s = p.save;
    if (s.text_in_path == 0 && s.path_aborted == 0) {
        p.doc.geometry.draw_mode = mode;
        emit(p, Item::DrawMode, DrawModeItem{mode});
    } else {
        s.text_in_path = 0;
    }
    skip(p, 16);
    set_output(p);
}

void release_poly_draw(FilterProc& p) {
    heap_release(p.doc.geometry.polydraw_points);
    heap_release(p.doc.geometry.polydraw_types);
}

// Sends the points of an EMR_POLYDRAW by their type bytes. A type outside 2 to 7, or a
// Bezier point without two points after it, is reported and ends the points.
void draw_typed_points(FilterProc& p, const PointI* points, const uint8_t* types, int32_t n) {
    int32_t i = 0;
    while (i < n) {
        uint8_t t = types[i];
        int32_t last = i;
        switch (t & ~kCloseFigure) {
            case kLineTo:
                emit(p, Item::LineTo, points[i]);
                p.save.current = points[i];
                ++i;
                break;
            case kMoveTo:
                p.save.current = points[i];
                emit(p, Item::MoveTo, points[i]);
                ++i;
                break;
            case kBezierTo:
                if (n - i < 3) {
                    report(p, HostError::BadData);
                    return;
                }
                emit(p, Item::PointsBegin, PointsBeginItem{EMF_POINTS_BEZIER_FROM_CP, 3});
                emit_bytes(p, Item::Points, points + i, uint16_t(3 * sizeof(PointI)));
                emit_none(p, Item::PointsEnd);
                last = i + 2;
                i += 3;
                break;
            default: report(p, HostError::BadData); return;
        }
        if (types[last] & kCloseFigure) emit_none(p, Item::CloseFigure);
    }
}

}  // namespace

// A path begun while another is open replaces it: the open group is closed first, undrawn,
// so that the host's groups stay balanced. The flags of an earlier path, aborted or holding
// text that no fill or stroke consumed (a clip path), do not reach the new one.
void on_begin_path(FilterProc& p) {
    SaveData& s = p.save;
    if (s.in_path != 0) emit_none(p, Item::GroupEnd);
    s.in_path = 1;
    s.path_aborted = 0;
    s.text_in_path = 0;
    uint32_t resume = tell(p);
    RectI b = look_ahead_bounds(p);
    s.path_bounds = GroupItem{24, b.left, b.top, b.right, b.bottom, 0};
    emit(p, Item::GroupBegin, s.path_bounds);
    seek_to(p, resume);
}

// Only an open path has a group to close: after EMR_ABORTPATH, or without EMR_BEGINPATH,
// there is none, and a stray group end would unbalance the host's groups.
void on_end_path(FilterProc& p) {
    if (p.save.in_path == 0) return;
    p.save.in_path = 0;
    emit_none(p, Item::GroupEnd);
}

void on_close_figure(FilterProc& p) { emit_none(p, Item::CloseFigure); }

void on_fill_path(FilterProc& p) { draw_path(p, EMF_DRAW_FILL); }
void on_stroke_and_fill_path(FilterProc& p) { draw_path(p, EMF_DRAW_STROKE_FILL); }
void on_stroke_path(FilterProc& p) { draw_path(p, EMF_DRAW_STROKE); }

void on_select_clip_path(FilterProc& p) {
    read_u32(p);
    attr_value(p, Attr::Clip, 1);
}

// An aborted path closes its group; its fill or stroke then draws nothing.
void on_abort_path(FilterProc& p) {
    SaveData& s = p.save;
    s.path_aborted = 1;
    if (s.in_path != 0) {
        s.in_path = 0;
        emit_none(p, Item::GroupEnd);
    }
}

void on_poly_draw(FilterProc& p) {
    bool short_points = p.doc.record.type == EMR_POLYDRAW16;
    skip(p, 16);
    uint16_t n = uint16_t(read_u32(p));
    p.save.point_count = n;
    if (28 + uint64_t(short_points ? 5 : 9) * n > p.doc.record.span.size) {
        report(p, HostError::BadData);
        return;
    }
    // The count is taken as a signed 16-bit number: from 32768 on nothing is read.
    int32_t count = int16_t(n);
    if (count <= 0) {
        set_output(p);
        return;
    }
    GeometryFields& g = p.doc.geometry;
    release_poly_draw(p);
    g.polydraw_points = static_cast<PointI*>(heap_alloc_zero(sizeof(PointI) * size_t(count)));
    g.polydraw_types = static_cast<uint8_t*>(heap_alloc_zero(size_t(count)));
    if (!g.polydraw_points || !g.polydraw_types) {
        release_poly_draw(p);
        fail_read(p);
        report(p, HostError::NoMemory);
        return;
    }
    InputBlock& in = input_of(p);
    for (int32_t i = 0; i < count && !at_end(in); ++i)
        g.polydraw_points[i] = short_points ? read_point16(p) : read_point(p);
    for (int32_t i = 0; i < count && !at_end(in); ++i) g.polydraw_types[i] = read_u8_silent(p);
    p.save.point_sent = 0;
    draw_typed_points(p, g.polydraw_points, g.polydraw_types, count);
    release_poly_draw(p);
    set_output(p);
}

void release_geometry(FilterProc& p) {
    GeometryFields& g = p.doc.geometry;
    heap_release(g.polydraw_points);
    heap_release(g.polydraw_types);
    heap_release(g.multi_counts);
    heap_release(g.multi_chunk);
}

}  // namespace emf
