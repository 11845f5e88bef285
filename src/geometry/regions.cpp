#include "geometry/regions.h"

#include "frame/host.h"

namespace emf {

void on_intersect_clip_rect(FilterProc&) {}
void on_fill_rgn(FilterProc&) {}
void on_frame_rgn(FilterProc&) {}
void on_invert_rgn(FilterProc&) {}
void on_paint_rgn(FilterProc&) {}

void send_clip_rect(FilterProc& p, const RectI& r) {
    emit(p, Item::GroupBegin, GroupItem{24, r.left, r.top, r.right, r.bottom, 0});
    emit(p, Item::Rectangle, r);
    emit_none(p, Item::GroupEnd);
    attr_value(p, Attr::Clip, 1);
}

}  // namespace emf
