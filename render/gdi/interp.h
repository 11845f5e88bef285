#pragma once
// The interpreter: the filter's host calls, in the order they come, made into a scene.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/scene/basic.h"
#include "render/image/image.h"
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
    void on_item(uint16_t code, uint16_t size, const uint8_t* payload);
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

    // The frame of the file's header in 0.01 mm (left, top, right, bottom), as the file has it.
    int32_t header_frame[4] = {};

    // Ends the conversion: draws what is pending, counts what was approximated, makes sure
    // the frame is usable.
    void finish();

private:
    struct PenState {
        uint32_t style = 0;
        int32_t width = 1;
        Rgba colour{0, 0, 0, 255};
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
        int rects = 0, other_items = 0;
        int32_t rect[4] = {0, 0, 0, 0};
    };

    PointD dev(double x, double y) const { return xf_.apply({x, y}); }
    bool in_group() const { return group_.depth > 0; }
    void reset_run() { run_shape_ = -1; }
    Paint fill_paint();
    Stroke pen_stroke();
    bool apply_rop(Paint& p, Blend& blend) const;
    // Adds a shape op drawn with the current pen (stroke) and brush (fill).
    void draw(Path&& path, bool fill, bool stroke);
    void push_op(OpKind kind, uint32_t index, Blend blend);
    void begin_figure_at_cp();
    void shape_item(uint16_t code, const uint8_t* p, uint16_t size);
    void points_end();
    void draw_mode(uint32_t mode);
    void set_clip(bool on);
    void transform(const uint8_t* p, uint16_t size);
    void text_item(uint16_t code, const uint8_t* p, uint16_t size);
    void end_of_run();
    void warn(const std::string& text, int64_t offset = -1);

    Scene& scene_;
    std::shared_ptr<text::FontCache> fonts_;
    text::TextBuilder text_;
    image::ImageBuilder images_;

    // The raster operation that draws in the pen's or brush's own colour.
    static constexpr uint32_t kCopyPen = 13;
    // The background mode that paints the gaps of hatches, dashes and text.
    static constexpr uint32_t kBkOpaque = 2;

    Affine xf_;
    PenState pen_;
    BrushState brush_;
    Rgba mono_second_{255, 255, 255, 255};
    FillRule rule_ = FillRule::EvenOdd;
    uint32_t rop2_ = kCopyPen;
    uint32_t bk_mode_ = kBkOpaque;
    Rgba bk_colour_{255, 255, 255, 255};
    Rgba text_colour_{0, 0, 0, 255};
    PointD cp_;
    // Start of the figure that ends at the current position (outside groups).
    PointD figure_start_;
    int32_t clip_ = -1;
    int32_t clip_before_ = -1;
    bool text_since_clip_ = false;
    // A clip was just made (nothing drawn since), and the text run being drawn began then.
    bool fresh_clip_ = false;
    bool text_clip_ = false;
    // Background colours sent one after another; the opaque mode of a text record's option
    // and the mode it replaced.
    int bk_colours_in_a_row_ = 0;
    bool opaque_for_text_ = false;
    uint32_t bk_mode_before_text_ = kBkOpaque;
    int32_t frame_rect_[4] = {0, 0, 0, 0};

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

    uint64_t flood_fills_ = 0;
    uint64_t approximated_rops_ = 0;
    bool missing_pattern_warned_ = false;
};

}  // namespace emfrender
