#include "geometry/points.h"

#include "frame/arith.h"
#include "frame/host.h"
#include "frame/input.h"
#include "platform/heap.h"

namespace emf {
namespace {

constexpr uint32_t kMaxSingleCount = 65535;

// How a single-list record is sent: its list kind and the width of its points.
struct ListForm {
    uint32_t kind;
    bool short_points;
};

ListForm list_form(uint32_t type) {
    switch (type) {
        case EMR_POLYBEZIER: return {EMF_POINTS_BEZIER, false};
        case EMR_POLYGON: return {EMF_POINTS_POLYGON, false};
        case EMR_POLYLINE: return {EMF_POINTS_POLYLINE, false};
        case EMR_POLYBEZIERTO: return {EMF_POINTS_BEZIER_FROM_CP, false};
        case EMR_POLYLINETO: return {EMF_POINTS_POLYLINE_FROM_CP, false};
        case EMR_POLYBEZIER16: return {EMF_POINTS_BEZIER, true};
        case EMR_POLYGON16: return {EMF_POINTS_POLYGON, true};
        case EMR_POLYLINE16: return {EMF_POINTS_POLYLINE, true};
        case EMR_POLYBEZIERTO16: return {EMF_POINTS_BEZIER_FROM_CP, true};
        default: return {EMF_POINTS_POLYLINE_FROM_CP, true};
    }
}

// How a multi-list record is sent: the kind of every sub-list and the width of its points.
ListForm multi_form(uint32_t type) {
    switch (type) {
        case EMR_POLYPOLYLINE: return {EMF_POINTS_POLYLINE, false};
        case EMR_POLYPOLYGON: return {EMF_POINTS_POLYGON, false};
        case EMR_POLYPOLYLINE16: return {EMF_POINTS_POLYLINE, true};
        default: return {EMF_POINTS_POLYGON, true};
    }
}

void skip_bounds(FilterProc& p) {
    for (int i = 0; i < 4; ++i) read_u32(p);
}

void release_multi(FilterProc& p) {
    heap_release(p.doc.geometry.multi_counts);
    heap_release(p.doc.geometry.multi_chunk);
}

// Takes the chunk buffer and reads the sub-list counts into an array that grows with
// the counts really read, never past n_polys entries. False when memory ran out.
bool read_counts(FilterProc& p, uint32_t n_polys, uint32_t& read) {
    GeometryFields& g = p.doc.geometry;
    constexpr uint32_t kFirstCapacity = 1024;
    uint32_t capacity = n_polys < kFirstCapacity ? n_polys : kFirstCapacity;
    g.multi_chunk = static_cast<PointI*>(heap_alloc_zero(sizeof(PointI) * kChunkPoints));
    if (!g.multi_chunk) return false;
    g.multi_counts = static_cast<uint32_t*>(heap_alloc_zero(sizeof(uint32_t) * (capacity ? capacity : 1)));
    if (!g.multi_counts) return false;
    InputBlock& in = input_of(p);
    read = 0;
    while (read < n_polys && !at_end(in)) {
        if (read == capacity) {
            uint32_t grown = capacity > n_polys / 2 ? n_polys : capacity * 2;
            void* block = heap_realloc_zero(g.multi_counts, sizeof(uint32_t) * size_t(grown));
            if (!block) return false;
            g.multi_counts = static_cast<uint32_t*>(block);
            capacity = grown;
        }
        g.multi_counts[read++] = read_u32(p);
    }
    return true;
}

// Reads count points into chunk and sends them in chunks of up to 128; returns the number sent.
// With track set the current position follows the last point of each chunk.
uint32_t stream_points(FilterProc& p, PointI* chunk, uint32_t count, bool short_points, bool track,
                       uint16_t* sent_counter) {
    InputBlock& in = input_of(p);
    const uint32_t width = short_points ? 4 : 8;
    uint32_t sent = 0;
    uint32_t j = 0;
    while (sent + j < count && !at_end(in)) {
        // The points the buffer holds whole are taken from it at once: no refill comes
        // between them, so the input cannot reach its end among them.
        uint32_t held = in.count_left > 0 ? uint32_t(in.count_left) / width : 0;
        uint32_t n = kChunkPoints - j;
        if (count - sent - j < n) n = count - sent - j;
        if (held == 0) {
            chunk[j] = short_points ? read_point16(p) : read_point(p);
            n = 1;
        } else {
            if (held < n) n = held;
            const uint8_t* b = take_held(in, int32_t(n * width));
            for (uint32_t k = 0; k < n; ++k, b += width) {
                if (short_points) {
                    chunk[j + k] = {int16_t(load_u16le(b)), int16_t(load_u16le(b + 2))};
                } else {
                    chunk[j + k] = {int32_t(load_u32le(b)), int32_t(load_u32le(b + 4))};
                }
            }
        }
        j += n;
        if (j == kChunkPoints) {
            emit_bytes(p, Item::Points, chunk, uint16_t(sizeof(PointI) * kChunkPoints));
            if (track) p.save.current = chunk[j - 1];
            sent += kChunkPoints;
            if (sent_counter) *sent_counter = uint16_t(sent);
            j = 0;
        }
    }
    if (j != 0) {
        emit_bytes(p, Item::Points, chunk, uint16_t(sizeof(PointI) * j));
        if (track) p.save.current = chunk[j - 1];
    }
    return sent + j;
}

}  // namespace

void on_poly(FilterProc& p) {
    ListForm form = list_form(p.doc.record.type);
    skip_bounds(p);
    uint32_t cptl = read_u32(p);
    if (int32_t(cptl) < 0 || cptl > kMaxSingleCount) {
        report(p, HostError::BadData);
        return;
    }
    p.save.point_count = uint16_t(cptl);
    p.save.point_sent = 0;
    emit(p, Item::PointsBegin, PointsBeginItem{form.kind, cptl});
    bool track = form.kind == EMF_POINTS_POLYLINE_FROM_CP || form.kind == EMF_POINTS_BEZIER_FROM_CP;
    stream_points(p, p.doc.geometry.points, cptl, form.short_points, track, &p.save.point_sent);
    emit_none(p, Item::PointsEnd);
    p.save.point_sent = 0;
    set_output(p);
}

void on_poly_poly(FilterProc& p) {
    ListForm form = multi_form(p.doc.record.type);
    RectI bounds = read_rect(p);
    uint32_t n_polys = read_u32(p);
    uint32_t cptl = read_u32(p);
    if (int32_t(n_polys) < 0 || int32_t(cptl) < 0) {
        report(p, HostError::BadData);
        return;
    }
    // The record must hold its header, its counts and its points.
    uint64_t need = 32 + 4 * uint64_t(n_polys) + (form.short_points ? 4 : 8) * uint64_t(cptl);
    if (need > p.doc.record.span.size) {
        report(p, HostError::BadData);
        return;
    }
    release_multi(p);
    uint32_t counted = 0;
    if (!read_counts(p, n_polys, counted)) {
        release_multi(p);
        fail_read(p);
        report(p, HostError::NoBuffer);
        return;
    }
    GeometryFields& g = p.doc.geometry;
    emit(p, Item::GroupBegin, GroupItem{24, bounds.left, bounds.top, bounds.right, bounds.bottom, 0});
    uint64_t total = 0;
    for (uint32_t i = 0; i < counted; ++i) {
        uint32_t count = g.multi_counts[i];
        emit(p, Item::PointsBegin, PointsBeginItem{form.kind, count});
        total += stream_points(p, g.multi_chunk, count, form.short_points, false, nullptr);
        emit_none(p, Item::PointsEnd);
        // Polylines are open: only polygons close their figures.
        if (form.kind == EMF_POINTS_POLYGON) emit_none(p, Item::CloseFigure);
        if (total > cptl) {
            release_multi(p);
            report(p, HostError::BadData);
            // An error exit that returns goes on converting: the group must not stay open.
            emit_none(p, Item::GroupEnd);
            return;
        }
    }
    emit_none(p, Item::GroupEnd);
    emit(p, Item::DrawMode, DrawModeItem{form.kind == EMF_POINTS_POLYGON ? EMF_DRAW_STROKE_FILL : EMF_DRAW_STROKE});
    release_multi(p);
    set_output(p);
}

}  // namespace emf
