// The trace's descriptions of extended calls, decoded through host/calls.h.
#include <gtest/gtest.h>

#include "extended_support.h"
#include "trace/describe.h"

namespace {

using xtest::EmfBuilder;

// "name field=value ..." of every extended call of a conversion with extended output.
std::vector<std::string> described(const std::vector<uint8_t>& file) {
    emftest::RunResult r = emftest::convert(file, emftest::extended());
    std::vector<std::string> out;
    for (const emftest::Call& c : r.calls) {
        // Record marks and the frame are left out, so the expected lists hold only what the
        // records under test cause.
        if (!emftest::is_extended_call(c) || c.code() == EMF_XITEM_RECORD || c.code() == EMF_XATTR_FRAME) continue;
        std::vector<uint64_t> args(c.args.begin(), c.args.end());
        emfhost::CallView v;
        v.routine = c.routine;
        v.args = args;
        v.data = c.payload;
        emfhost::Description d = emfhost::describe(v);
        std::string line = d.code_name;
        for (const auto& [key, value] : d.fields) line += " " + key + "=" + emfhost::to_text(value);
        out.push_back(line);
    }
    return out;
}

TEST(Describe, ExtendedCallsByField) {
    EmfBuilder b;
    b.record(EMR_SETTEXTALIGN).u32(0x18);
    b.record(EMR_SAVEDC);
    // Only one save is open, so going back two levels restores nothing and the depth stays 1.
    b.record(EMR_RESTOREDC).i32(-2);
    b.record(EMR_EXTCREATEPEN).u32(4).u32(0).u32(0).u32(0).u32(0);
    // The style combines 0x10000 geometric, 0x2000 miter join, 0x200 flat cap and 7 user style.
    // The last three words are the dash count 2 and the dashes 6 and 2.
    b.u32(0x00012207).u32(25).u32(0).u32(0x00112233).u32(0).u32(2).u32(6).u32(2);
    // The 48 bytes of region data are a 32-byte header and one 16-byte rectangle; mode 5 is copy.
    b.record(EMR_EXTSELECTCLIPRGN).u32(48).u32(5).u32(32).u32(1).u32(1).u32(16).rect(0, 0, 5, 5).rect(0, 0, 5, 5);
    // 0.5 and 10.25 are exact in binary, so their printed form is too.
    b.record(EMR_SETWORLDTRANSFORM).f32(0.5f).f32(0).f32(0).f32(2).f32(10.25f).f32(0);
    // The size 8 covers the signature and four data bytes, which makes a record of 20 bytes with
    // its data at offset 16. The data word is stored low byte first and so appears as D4C3B2A1.
    b.record(EMR_GDICOMMENT).u32(8).u32(EMF_EMFPLUS_SIGNATURE).u32(0xA1B2C3D4);
    // Read while the comment is still the latest record, since record_start() follows the builder.
    std::string at = std::to_string(b.record_start()), data_at = std::to_string(b.record_start() + 16);
    EXPECT_EQ(described(b.bytes()),
              (std::vector<std::string>{
                  "x_text_align align=left|baseline",
                  "x_save_dc depth=1",
                  "x_restore_dc requested=-2 depth_before=1 depth=1 restored=nothing",
                  "x_pen handle=4 record=EMR_EXTCREATEPEN style=userstyle|geometric|cap_flat|join_miter width=25 "
                  "colour=0x00112233 brush_style=0 hatch=0 usage=0 bitmap_info=(0,0) bits=(0,0) dashes=2",
                  "x_pen_dashes n=2 values=[6 2]",
                  "x_end of=x_pen",
                  "x_clip_region mode=copy bounds=(0,0,5,5) rects=1",
                  "x_clip_rects n=1 values=[(0,0,5,5)]",
                  "x_end of=x_clip_region",
                  "x_world_transform mode=set_world m=[0.5 0 0 2 10.25 0]",
                  "x_emfplus record_at=" + at + " record_size=20 data_at=" + data_at + " data_size=4",
                  "x_emfplus_data n=4 bytes=D4C3B2A1",
                  "x_end of=x_emfplus",
              }));
}

// A payload of the wrong size for its code is shown as bytes, never read past.
TEST(Describe, WrongSizeShownAsBytes) {
    uint8_t payload[3] = {1, 2, 3};
    // The second argument gives the payload's true length, 3, so the only mismatch is with the
    // size of a font item.
    std::vector<uint64_t> args = {EMF_XITEM_FONT, 3};
    emfhost::CallView v;
    v.routine = EMF_RTN_ITEM;
    v.args = args;
    v.data = payload;
    emfhost::Description d = emfhost::describe(v);
    // Stops the test here if there are fewer fields, as fields[1] is read next.
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[1].first, "bytes");
    EXPECT_EQ(emfhost::to_text(d.fields[1].second), "010203");
}

}  // namespace
