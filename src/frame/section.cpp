/*
 * Opens a section by sending the host its header, a 256-entry palette and the starting attributes,
 * then clears leftover path state and rewinds the input for the first record.
 */
#include "frame/document.h"
#include "frame/host.h"
#include "frame/input.h"

namespace emf {

uint16_t describe_section(FilterProc& p, InputBlock* input) {
    announce_section(p, 6, 0, 0);
    p.doc.section_value = 0;
    p.doc.input = input;
    send_graphic_header(p, p.doc.header);
    palette_begin(p);
    // Equal components make a grey ramp: entry 128 is (128, 128, 128).
    for (uint32_t i = 0; i < 256; ++i) palette_entry(p, i, i, i);
    palette_end(p);

    ObjectFields& o = p.doc.objects;
    o.brush = {EMF_BRUSH_SOLID, 0x00FFFFFF, 0};
    o.pen = {0, 1, 1, 0};
    p.save.bk_colour = 0x00FFFFFF;
    p.save.current = {0, 0};
    attr_value(p, Attr::BkColour, p.save.bk_colour);
    // Unlike the background colour, the text colour is not reset here; the saved value is sent as
    // it stands.
    attr_value(p, Attr::TextColour, p.save.text_colour);
    attr(p, Attr::Position, p.save.current);
    attr_value(p, Attr::SectionStart, p.doc.section_value);
    attr(p, Attr::Brush, BrushAttr{o.brush.style, o.brush.colour, o.brush.hatch});
    attr(p, Attr::Pen, PenAttr{o.pen.style, o.pen.width_x, o.pen.width_y, o.pen.colour});

    if (o.table)
        for (uint32_t i = 0; i < o.size; ++i) o.table[i].handle = 0;
    // 1 is the value the arc handlers test for as counter-clockwise.
    p.save.arc_direction = 1;
    p.save.in_path = 0;
    p.save.path_aborted = 0;
    p.save.text_in_path = 0;
    if (input) {
        seek(*input, 0);
        p.save.saved_position = position(*input);
    } else {
        p.save.saved_position = 0;
    }
    return EMF_STATUS_OK;
}

}  // namespace emf
