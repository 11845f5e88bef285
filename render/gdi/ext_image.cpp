// The interpreter's extended items that draw areas of colour and bitmaps: gradient fills and
// bitmap records (those without a bitmap drawn here, as the brush combined with the page).

#include <algorithm>

#include "emfilter/emfilter.h"
#include "host/calls.h"
#include "render/gdi/interp.h"

namespace emfrender {

namespace {

namespace calls = emfhost::calls;

// The binary raster operation GDI uses for a ternary one drawn without a source (as PatBlt
// does): the pattern and page bits of its rows with the source at 1 for the pattern's 1
// and at 0 for its 0; exact for every operation that reads no source.
uint8_t rop2_of_rop3(uint32_t rop) {
    const uint32_t byte = (rop >> 16) & 0xFF;
    return uint8_t((((byte >> 2) & 0x0C) | (byte & 0x03)) + 1);
}

}  // namespace

bool Interpreter::image_item(uint16_t code, uint16_t size, const uint8_t* p) {
    switch (code) {
    case EMF_XITEM_GRADIENT: gradient_.on_begin(p, size); return true;
    case EMF_XITEM_GRADIENT_VERTICES: gradient_.on_vertices(p, size); return true;
    case EMF_XITEM_GRADIENT_MESH: gradient_.on_mesh(p, size); return true;
    case EMF_XITEM_END: {
        calls::End end;
        if (!calls::read(calls::Payload(p, size), end) || end.begin != EMF_XITEM_GRADIENT) return false;
        reset_run();
        std::vector<ShapeOp> shapes;
        // A gradient fill sets its pixels whatever the raster operation.
        if (gradient_.on_end(xf_, scene_, shapes))
            for (ShapeOp& sh : shapes) {
                scene_.shapes.push_back(std::move(sh));
                push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), Blend::Normal);
            }
        return true;
    }
    case EMF_XITEM_BRUSH: {
        calls::BrushDef def;
        if (calls::read(calls::Payload(p, size), def)) images_.on_brush_record(def);
        return false;
    }
    case EMF_XITEM_BITMAP: {
        calls::BitmapDef def;
        if (!calls::read(calls::Payload(p, size), def)) return true;
        if (def.record_type == EMR_TRANSPARENTBLT) {
            reset_run();
            ImageOp op;
            if (images_.on_transparent_blt(def, xf_, scene_, op)) {
                scene_.placed.push_back(op);
                push_op(OpKind::Image, uint32_t(scene_.placed.size() - 1), Blend::Normal);
            }
            return true;
        }
        if (def.has_bitmap() || (def.record_type != EMR_BITBLT && def.record_type != EMR_STRETCHBLT)) {
            images_.on_bitmap_record(def);
            return true;
        }
        // No bitmap: the brush over the destination, combined with the page by the operation.
        reset_run();
        const uint8_t rop2 = rop2_of_rop3(def.rop);
        if (rop2 == kRop2Nop || def.cx == 0 || def.cy == 0) return true;
        const double x0 = def.x, y0 = def.y, x1 = double(def.x) + def.cx, y1 = double(def.y) + def.cy;
        ShapeOp sh;
        sh.path.move_to(dev(x0, y0));
        sh.path.line_to(dev(x1, y0));
        sh.path.line_to(dev(x1, y1));
        sh.path.line_to(dev(x0, y1));
        sh.path.close();
        sh.rule = FillRule::NonZero;
        sh.fill = fill_paint();
        // Operations that ignore the brush paint with any colour.
        if (sh.fill.kind == PaintKind::None && (rop2 == 1 || rop2 == 6 || rop2 == 16)) sh.fill.kind = PaintKind::Solid;
        if (sh.fill.kind == PaintKind::None) return true;
        if (!rop2_blends_exact(rop2, sh)) ++approximated_rops_;
        scene_.shapes.push_back(std::move(sh));
        push_op(OpKind::Shape, uint32_t(scene_.shapes.size() - 1), Blend::Normal);
        scene_.ops.back().rop2 = rop2;
        blit_in_record_ = true;
        return true;
    }
    default: return false;
    }
}

void Interpreter::image_attr(uint16_t code, uint16_t size, const uint8_t* p) {
    const calls::Payload payload(p, size);
    calls::ObjectUse use;
    calls::SaveDc save;
    calls::RestoreDc restore;
    if (code == EMF_XATTR_OBJECT && calls::read(payload, use)) images_.on_object(use.record_type, use.handle);
    if (code == EMF_XATTR_SAVE_DC && calls::read(payload, save)) images_.on_save(save.depth_before);
    if (code == EMF_XATTR_RESTORE_DC && calls::read(payload, restore))
        images_.on_restore(restore.depth_before, restore.depth_after);
}

}  // namespace emfrender
