// Extended calls of the device-context records: alignment, save and restore, modes,
// mapping, the world transform, the frame, clipping and EMF+ comments.
#include <gtest/gtest.h>

#include "extended_support.h"

namespace {

using xtest::bits;
using xtest::Case;
using xtest::EmfBuilder;

// An EMR_EXTSELECTCLIPRGN of mode with count rectangles in its region header and the
// rectangles given (fewer when the record is short of them).
void clip_region(EmfBuilder& b, uint32_t mode, uint32_t count, std::vector<emftest::EmfRect> rects) {
    uint32_t data = rects.empty() && count == 0 ? 0 : 32 + 16 * uint32_t(rects.size());
    b.record(EMR_EXTSELECTCLIPRGN).u32(data).u32(mode);
    if (data == 0) return;
    b.u32(32).u32(1).u32(count).u32(16 * count).rect(0, 0, 50, 60);
    for (const auto& r : rects) b.rect(r.left, r.top, r.right, r.bottom);
}

const std::string kRegionEnd = "39 80FF " + std::to_string(EMF_XATTR_CLIP_REGION);

const Case kDeviceContext[] = {
    {"text_alignment_whole", [](EmfBuilder& b) { b.record(EMR_SETTEXTALIGN).u32(24); b.record(EMR_SETTEXTALIGN).u32(0x107); },
     {"39 8001 24", "39 8001 263"}},
    // GDI counts saved states from 0; a request of 0 or beyond them restores nothing.
    {"save_and_restore_levels", [](EmfBuilder& b) {
         b.record(EMR_SAVEDC);
         b.record(EMR_SAVEDC);
         b.record(EMR_SAVEDC);
         b.record(EMR_RESTOREDC).i32(-1);
         b.record(EMR_RESTOREDC).i32(-5);
         b.record(EMR_RESTOREDC).i32(3);
         b.record(EMR_RESTOREDC).i32(1);
         b.record(EMR_RESTOREDC).i32(0);
         b.record(EMR_RESTOREDC).i32(-1);
     },
     {"39 8002 0 1", "39 8002 1 2", "39 8002 2 3", "39 8003 -1 3 2", "39 8003 -5 2 2", "39 8003 3 2 2",
      "39 8003 1 2 0", "39 8003 0 0 0", "39 8003 -1 0 0"}},
    {"modes_as_read", [](EmfBuilder& b) {
         b.record(EMR_SETARCDIRECTION).u32(2);
         b.record(EMR_SETMITERLIMIT).f32(10.5f);
         b.record(EMR_SETSTRETCHBLTMODE).u32(4);
         b.record(EMR_SETLAYOUT).u32(1);
     },
     {"39 8004 2", "39 8005 " + bits(10.5f), "39 8006 4", "39 8007 1"}},
    {"mapping_records", [](EmfBuilder& b) {
         b.record(EMR_SETMAPMODE).u32(8);
         b.record(EMR_SETWINDOWEXTEX).i32(300).i32(-200);
         b.record(EMR_SETVIEWPORTORGEX).i32(-7).i32(9);
         b.record(EMR_SCALEWINDOWEXTEX).i32(1).i32(2).i32(3).i32(4);
     },
     {"39 8008 17 8 0 0 0", "39 8008 9 300 -200 0 0", "39 8008 12 -7 9 0 0", "39 8008 32 1 2 3 4"}},
    {"world_transform_floats_unrounded", [](EmfBuilder& b) {
         b.record(EMR_SETWORLDTRANSFORM).f32(0.3f).f32(0.1f).f32(-0.1f).f32(0.3f).f32(10.25f).f32(-2.5f);
         b.record(EMR_MODIFYWORLDTRANSFORM).f32(2).f32(0).f32(0).f32(2).f32(0.5f).f32(0).u32(3);
     },
     {"39 8009 0 " + bits(0.3f) + " " + bits(0.1f) + " " + bits(-0.1f) + " " + bits(0.3f) + " " + bits(10.25f) + " " +
          bits(-2.5f),
      "39 8009 3 " + bits(2) + " 0 0 " + bits(2) + " " + bits(0.5f) + " 0"}},
    {"clip_region_rectangles_in_device_units", [](EmfBuilder& b) {
         clip_region(b, 1, 2, {{0, 0, 10, 20}, {30, 40, 50, 60}});
     },
     {"39 8010 1 2 0 0 50 60 2", "39 8011 0 0 10 20 30 40 50 60", kRegionEnd}},
    // The region header claims 1000 rectangles, the record holds 1.
    {"clip_region_count_bounded_by_record", [](EmfBuilder& b) { clip_region(b, 2, 1000, {{1, 2, 3, 4}}); },
     {"39 8010 2 1 0 0 50 60 1000", "39 8011 1 2 3 4", kRegionEnd}},
    {"empty_region_with_copy_resets", [](EmfBuilder& b) { clip_region(b, 5, 0, {}); },
     {"39 8010 5 0 0 0 0 0 0", kRegionEnd}},
    {"clip_rectangles_offset_path_meta", [](EmfBuilder& b) {
         b.record(EMR_INTERSECTCLIPRECT).rect(1, 2, 3, 4);
         b.record(EMR_EXCLUDECLIPRECT).rect(-5, -6, 7, 8);
         b.record(EMR_OFFSETCLIPRGN).pt32(11, -12);
         b.record(EMR_SELECTCLIPPATH).u32(5);
         b.record(EMR_SETMETARGN);
     },
     {"39 8012 1 2 3 4", "39 8013 -5 -6 7 8", "39 8014 11 -12", "39 8015 5", "39 8016"}},
    // A record too short for its fields: what it lacks reads 0.
    {"short_record_fields_read_zero", [](EmfBuilder& b) { b.record(EMR_SETWINDOWEXTEX).i32(5); },
     {"39 8008 9 5 0 0 0"}},
};

class DeviceContext : public ::testing::TestWithParam<Case> {};
TEST_P(DeviceContext, ExtendedCalls) {
    EXPECT_EQ(xtest::extended_lines(xtest::file_of(GetParam().records)), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Extended, DeviceContext, ::testing::ValuesIn(kDeviceContext),
                         [](const auto& i) { return std::string(i.param.name); });

// A restore that GDI refuses leaves the depth where it was, and the depth travels in the
// save area: a stretch read again after an earlier save area was set back counts alike.
TEST(DeviceContextDepth, SurvivesASaveAreaSetBack) {
    EmfBuilder b;
    b.record(EMR_SAVEDC);
    b.record(EMR_LINETO).pt32(1, 1);
    b.record(EMR_SAVEDC);
    b.record(EMR_LINETO).pt32(2, 2);
    std::array<uint8_t, EMF_SAVEDATA_SIZE> first{};
    emftest::RunOptions o = emftest::extended(emftest::break_every(1));
    o.between_reads = [&first, n = 0](emfhost::HostSession& s) mutable {
        if (++n == 1) first = s.get_data();
        if (n == 2) s.set_data(first);
    };
    std::vector<std::string> saves;
    for (const auto& line : xtest::extended_lines(b.bytes(), o))
        if (line.rfind("39 8002", 0) == 0) saves.push_back(line);
    EXPECT_EQ(saves, (std::vector<std::string>{"39 8002 0 1", "39 8002 1 2", "39 8002 1 2"}));
}

TEST(Frame, FromTheHeaderAsWritten) {
    emftest::HeaderOptions h;
    h.frame = {-120, 35, 21001, 29700};
    h.device = {1920, 1080};
    h.millimetres = {508, 286};
    h.bounds = {-3, -4, 1700, 1200};
    EmfBuilder b(h);
    b.patch_u32(100, 508000).patch_u32(104, 285750);
    auto lines = xtest::extended_lines(b.bytes(), {}, true);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "39 800A -3 -4 1700 1200 -120 35 21001 29700 1920 1080 508 286 508000 285750 108 65536");
}

// EMF+ comments: whole, in pieces of at most the piece size, with their file position;
// other comments are not sent.
TEST(EmfPlusComments, WholeInPieces) {
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    EmfBuilder b;
    b.record(EMR_GDICOMMENT).u32(8).u32(0x43494447).u32(2);  // "GDIC" public comment
    b.record(EMR_GDICOMMENT).u32(uint32_t(data.size() + 4)).u32(EMF_EMFPLUS_SIGNATURE).bytes(data);
    size_t at = b.record_start();
    emftest::RunResult r = emftest::convert(b.bytes(), emftest::extended());
    xtest::extended_lines(b.bytes());
    auto begins = emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_EMFPLUS);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(emftest::brief(begins[0]), "38 8102 " + std::to_string(at) + " 10016 10000 " + std::to_string(at + 16));
    std::vector<uint8_t> got;
    std::vector<size_t> sizes;
    for (const auto& c : emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_EMFPLUS_DATA)) {
        got.insert(got.end(), c.payload.begin(), c.payload.end());
        sizes.push_back(c.payload.size());
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(sizes, (std::vector<size_t>{EMF_X_PIECE_MAX, EMF_X_PIECE_MAX, 10000 - 2 * EMF_X_PIECE_MAX}));
    EXPECT_EQ(emftest::calls_of(r, EMF_RTN_ITEM, EMF_XITEM_END).size(), 1u);
}

// A data size beyond the record, or a record cut by the end of the file: only the bytes
// there are sent, and the end still comes.
TEST(EmfPlusComments, BoundedByRecordAndFile) {
    EmfBuilder b;
    b.record(EMR_GDICOMMENT).u32(1000000).u32(EMF_EMFPLUS_SIGNATURE).u32(0x11111111).u32(0x22222222);
    EXPECT_EQ(xtest::extended_lines(b.bytes()),
              (std::vector<std::string>{"38 8102 108 24 8 124", "38 8103 286331153 572662306",
                                        "38 81FF " + std::to_string(EMF_XITEM_EMFPLUS)}));
    EmfBuilder cut;
    cut.record(EMR_GDICOMMENT).u32(100).u32(EMF_EMFPLUS_SIGNATURE).zeros(96).size(112);
    std::vector<uint8_t> bytes = cut.no_eof().bytes();
    bytes.resize(bytes.size() - 40);
    EXPECT_EQ(xtest::extended_lines(bytes),
              (std::vector<std::string>{"38 8102 108 112 96 124",
                                        "38 8103 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                                        "38 81FF " + std::to_string(EMF_XITEM_EMFPLUS)}));
}

}  // namespace
