#pragma once
// The interpreter: the filter's host calls, in the order they come, made into a scene.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/calls.h"
#include "render/scene/basic.h"
#include "render/scene/geometry.h"
#include "render/image/image.h"
#include "render/scene/gradient.h"
#include "render/scene/scene.h"
#include "render/text/text.h"

namespace emfrender {

class Interpreter {
public:
    // Fills `scene`; image bytes come from `source`.
    Interpreter(Scene& scene, image::Source& source);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Routine 37: the 48-byte graphic header.
    void on_graphic_header(const uint8_t* header);
    // Routine 38.
    void on_item(uint16_t code, uint16_t size, const uint8_t* payload) {
        // Extended calls first: they come between a record's calls and the line, arc and clip
        // runs that span records must not see them.
        if (emfhost::calls::is_extended(code)) [[unlikely]]
            return extended_item(code, size, payload);
        // Lines and moves, most of the calls of many files, take the short way.
        if (code == EMF_ITEM_LINE_TO) return line_to_item(size, payload);
        if (code == EMF_ITEM_MOVE_TO) return move_to_item(size, payload);
        default_item(code, size, payload);
    }
    // Routine 38's record mark (EMF_XITEM_RECORD), which comes before every record.
    void on_record_mark(uint16_t size, const uint8_t* payload) {
        // Warnings to place and a mark of another size take the long way.
        if (size != 12 || warnings_placed_ != scene_.warnings.size()) [[unlikely]]
            return record_mark(size, payload);
        next_record(emfhost::calls::Payload(payload, size));
    }
    // Routine 39.
    void on_attr(uint16_t code, uint16_t size, const uint8_t* payload);
    // Routine 20; `offset` is the record's file offset when known, else -1.
    void on_error(uint32_t code, int64_t offset);

    // Text routines 1, 2, 32, 90, 141.
    void on_char(uint16_t ch) { text_.on_char(ch); }
    void on_text_code(uint16_t code);
    void on_face(uint16_t family, const char* face) { text_.on_face(family, face); }
    void on_charset(uint32_t code) { text_.on_charset(code); }
    void on_font_style(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { text_.on_font_style(a, b, c, d); }
    // Routine 99: text spacing or image stream positions.
    void on_tagged(uint32_t tag, uint32_t kind, uint32_t v1, uint32_t v2);
    // Image routines 44, 45, 49, 50, 91, 96, 75.
    void on_pattern_desc(const uint8_t* desc) { images_.on_pattern_desc(desc); }
    void on_image_desc(const uint8_t* desc) { images_.on_image_desc(desc); }
    void on_image_begin(uint32_t kind, uint32_t number) { images_.on_image_begin(kind, number); }
    void on_image_end(uint32_t kind, uint32_t number) { images_.on_image_end(kind, number); }
    uint32_t on_pattern_block(const uint8_t* block) { return images_.on_pattern_block(block); }
    void on_image_tail(uint8_t* tail) { images_.on_image_tail(tail); }
    void on_image_place(uint32_t number, const uint8_t* placement);

    // Asked for each drawing operation: false leaves it out of the scene when the conversion
    // finishes (a file's GDI drawing that its EMF+ records stand in for).
    void set_draw_gate(std::function<bool()> gate) { gate_ = std::move(gate); }
    // The first shape that records still to come may change (a line that further lines
    // extend, an arc that a position after it begins), -1 when none.
    int32_t held_shape() const {
        if (run_shape_ < 0) return last_arc_shape_;
        return last_arc_shape_ < 0 ? run_shape_ : std::min(run_shape_, last_arc_shape_);
    }

    // The frame of the file's header in 0.01 mm (left, top, right, bottom), as the file has it.
    int32_t header_frame[4] = {};

    // Ends the conversion: draws what is pending, counts what was approximated, makes sure
    // the frame is usable.
    void finish();

    // True once the filter sends extended output (its record marks): errors then come with
    // their record's offset.
    bool extended() const { return extended_; }
    // The file offset of the record whose calls come now (from its record mark), or -1.
    int64_t record_at() const { return extended_ ? int64_t(record_.at) : -1; }

private:
    struct PenState {
        uint32_t style = 0;
        int32_t width = 1;
        Rgba colour{0, 0, 0, 255};
        // From the pen's record (extended output): the width in logical units, untruncated,
        // and the geometric pen's caps, join and user dashes (logical units).
        bool exact = false;
        bool geometric = false;
        double logical_width = 0;
        uint32_t end_cap = 0, join = 0;
        std::vector<double> user_dashes;
    };
    struct BrushState {
        uint32_t style = 0;
        Rgba colour{255, 255, 255, 255};
        uint32_t extra = 0;
    };
    // A group being built or just ended.
    struct Group {
        Path path;
        int depth = 0;
        bool figure_open = false;
        // Only polylines, each closed right after it: a multi-polyline record.
        bool only_closed_polylines = true;
        bool has_members = false;
    };

    PointD dev(double x, double y) const { return xf_.apply({x, y}); }
    bool in_group() const { return group_.depth > 0; }
    void reset_run() { run_shape_ = -1; }
    Paint fill_paint();
    Stroke pen_stroke();
    // Adds a shape op drawn with the current pen (stroke) and brush (fill); `box` for the
    // closed box shapes, whose hairline outline lies inside their area.
    void draw(Path&& path, bool fill, bool stroke, bool box = false);
    void push_op(OpKind kind, uint32_t index, Blend blend);
    void begin_figure_at_cp();
    void shape_item(uint16_t code, const uint8_t* p, uint16_t size);
    // Routine 38 by kind: extended items, lines and moves, the other default items.
    void extended_item(uint16_t code, uint16_t size, const uint8_t* p);
    void move_to_item(uint16_t size, const uint8_t* p);
    void line_to_item(uint16_t size, const uint8_t* p);
    // A line from the current position that no run extends: a shape of its own.
    void first_line(PointD to);
    void default_item(uint16_t code, uint16_t size, const uint8_t* p);
    void points_end();
    void draw_mode(uint32_t mode);
    void set_clip(bool on);
    void transform(const uint8_t* p, uint16_t size);
    void text_item(uint16_t code, const uint8_t* p, uint16_t size);
    void end_of_run();
    void warn(const std::string& text, int64_t offset = -1);
    // The extended items of gradient fills and bitmap records (ext_image.cpp); false for others
    // (record marks come to on_record_mark).
    bool image_item(uint16_t code, uint16_t size, const uint8_t* p);
    // The extended attributes the image part follows (object selection, the device context's
    // stack), seen before the others.
    void image_attr(uint16_t code, uint16_t size, const uint8_t* p);

    // Extended output: one dispatch for items and one for attributes, a function per family.
    void x_item(uint16_t code, const emfhost::calls::Payload& p);
    // Gives the warnings made for the record now read that record's offset.
    void place_warnings();
    // The record mark's long way; the state the next record starts from.
    void record_mark(uint16_t size, const uint8_t* payload);
    void next_record(const emfhost::calls::Payload& mark) {
        blit_in_record_ = false;
        extended_ = true;
        record_ = {mark.u32(0), mark.u32(4), mark.u32(8)};
        // Long data and a text record's run end with their record.
        long_code_ = 0;
        text_pending_ = false;
        text_opaque_hint_ = false;
        run_clip_ = -1;
    }
    void x_attr(uint16_t code, const emfhost::calls::Payload& p);
    // Long data: a begin, its pieces, the end.
    void x_piece(uint16_t code, const emfhost::calls::Payload& p);
    void x_end(uint16_t begin);
    // The device context's stack.
    void x_save(const emfhost::calls::SaveDc& s);
    void x_restore(const emfhost::calls::RestoreDc& r);
    // Clipping as GDI keeps it: a chain of areas intersected, above the meta region.
    void x_clip(uint16_t code, const emfhost::calls::Payload& p);
    void clip_region(uint32_t mode, Path&& area, FillRule rule);
    void x_world(const emfhost::calls::WorldTransform& w);
    void x_frame(const emfhost::calls::Frame& f);
    // Pens, fonts and text records as their records define them.
    void x_pen_done();
    void x_text_done();
    void fill_rect_logical(const emfhost::calls::Rect& r, Rgba colour);
    // True when a default attribute is superseded by the device context that extended
    // output keeps, for the record whose calls come now.
    bool superseded(uint16_t attr) const;

    Scene& scene_;
    std::shared_ptr<text::FontCache> fonts_;
    text::TextBuilder text_;
    image::ImageBuilder images_;
    GradientBuilder gradient_;
    // The record being read is a bitmap record without a bitmap drawn from its extended call:
    // the rectangle the filter sends for it by default is not drawn again.
    bool blit_in_record_ = false;

    // The background mode that paints the gaps of hatches, dashes and text.
    static constexpr uint32_t kBkOpaque = 2;

    Affine xf_;
    PenState pen_;
    BrushState brush_;
    Rgba mono_second_{255, 255, 255, 255};
    FillRule rule_ = FillRule::EvenOdd;
    uint32_t rop2_ = kRop2Copy;
    uint32_t bk_mode_ = kBkOpaque;
    Rgba bk_colour_{255, 255, 255, 255};
    Rgba text_colour_{0, 0, 0, 255};
    PointD cp_;
    // Start of the figure that ends at the current position (outside groups).
    PointD figure_start_;
    int32_t clip_ = -1;

    Group group_;
    bool pending_ = false;

    // The point list being received.
    uint32_t list_kind_ = 0;
    bool in_list_ = false;
    // The current position when the list began (where lists from it start).
    PointD list_start_;
    std::vector<PointD> list_;

    // The stroked shape that further lines from the current position extend, -1 when none.
    int32_t run_shape_ = -1;
    // The arc item just drawn (for the current position attribute of an arc-to), -1 when none.
    int32_t last_arc_shape_ = -1;
    // The same inside a group: the verb and point index where the arc begins, and whether
    // a figure was open before it.
    int64_t group_arc_move_ = -1;
    size_t group_arc_point_ = 0;
    bool group_arc_joins_ = false;

    // ---- Extended output ----
    // The state a device context saves and restores.
    struct DcState {
        PenState pen;
        BrushState brush;
        Rgba mono_second;
        FillRule rule;
        uint32_t rop2, bk_mode, align;
        Rgba bk_colour, text_colour;
        PointD cp;
        int32_t clip, meta_clip;
        Affine xf, world, mapping;
        bool has_font;
        emfhost::calls::FontDef font;
        double miter_limit;
    };
    DcState dc_state() const;
    void set_dc_state(const DcState& s);
    // A text record of extended output, received whole.
    struct XText {
        emfhost::calls::TextDef def;
        std::vector<uint8_t> chars;
        std::vector<int32_t> spacing;
    };

    bool extended_ = false;
    emfhost::calls::RecordMark record_;
    size_t warnings_placed_ = 0;
    // The text alignment as GDI keeps it (replaced whole by each EMR_SETTEXTALIGN).
    uint32_t align_ = 0;
    // The world transform as the records give it, and the mapping of the last transform list.
    Affine world_, mapping_;
    double miter_limit_ = 10;
    // The meta region's clip (-1: none); the clip above it is clip_.
    int32_t meta_clip_ = -1;
    // The mode of the EMR_SELECTCLIPPATH whose path comes next as a group, 0 when none.
    uint32_t clip_path_mode_ = 0;
    std::vector<DcState> dc_stack_;
    // Long data being received: the begin's code and what it carries.
    uint16_t long_code_ = 0;
    emfhost::calls::ClipRegion region_;
    std::vector<emfhost::calls::Rect> region_rects_;
    emfhost::calls::PenDef pen_def_;
    std::vector<double> pen_dashes_;
    XText text_in_;
    // Pens and fonts by handle, as their records define them (a brush's record removes what
    // its handle named); the font selected.
    struct XObject {
        bool is_pen = false;
        PenState pen;
        emfhost::calls::FontDef font;
    };
    std::unordered_map<uint32_t, XObject> x_objects_;
    bool has_font_ = false;
    emfhost::calls::FontDef font_;
    // The frame and resolutions as the header gives them (the graphic header's are rounded).
    bool exact_frame_ = false;
    BoxD exact_frame_box_;
    double exact_dpi_x_ = 0, exact_dpi_y_ = 0;
    // The text record whose default run comes next.
    bool text_pending_ = false;
    XText x_text_;
    // The file offset of the selection record whose pen came from its record (its default
    // pen attribute, truncated, is then left aside), or -1.
    int64_t pen_selected_at_ = -1;
    // The text record now read asks for an opaque background (from its default calls).
    bool text_opaque_hint_ = false;
    // The run's own clip (an ETO_CLIPPED record), -1 when none.
    int32_t run_clip_ = -1;

    uint64_t flood_fills_ = 0;
    uint64_t approximated_rops_ = 0;
    bool missing_pattern_warned_ = false;
    std::function<bool()> gate_;
};

}  // namespace emfrender
