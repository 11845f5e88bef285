// VwStreamOpen: the header checks, the digest of the header and the initial state.
#include <array>
#include <climits>
#include <cstring>

#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

using SaveBytes = std::array<uint8_t, EMF_SAVEDATA_SIZE>;

// Stores the low byte first whatever the machine's byte order: 0x00010001 becomes 01 00 01 00.
void put32(SaveBytes& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Writes only the words at offsets 0 and 20 to 32 of the transform. The 16 bytes from offset 4 to
// 19 are left alone, so the area must already be zero, as initial_save makes it.
void put_identity(SaveBytes& s, size_t at) {
    put32(s, at, 1);
    put32(s, at + 20, 0x00010001);
    put32(s, at + 24, 0x00010001);
    put32(s, at + 28, 0x00000001);
    put32(s, at + 32, 0x00000001);
}

// The save area right after a successful open of a file whose frame converts to w x h.
SaveBytes initial_save(int32_t w, int32_t h) {
    // Bytes not set below stay zero, and the tests compare the whole array, so a field that open
    // forgets to clear also fails them.
    SaveBytes s{};
    put_identity(s, 8);   // world transform
    put_identity(s, 48);  // mapping transform
    s[90] = 13;           // raster operation
    s[91] = 1;            // mapping mode
    put32(s, 208, uint32_t(w));  // viewport extent
    put32(s, 212, uint32_t(h));
    put32(s, 224, uint32_t(w));  // window extent
    put32(s, 228, uint32_t(h));
    s[240] = 1;  // save level
    return s;
}

// The graphic header the section hands over, as 12 words.
std::vector<int32_t> graphic_header(const RunResult& r) {
    std::vector<Call> h = calls_of(r, EMF_RTN_GRAPHIC_HEADER);
    // Zero or several header calls give an empty vector, which fails the caller's comparison
    // without indexing a missing call.
    if (h.size() != 1) return {};
    std::vector<int32_t> words;
    for (size_t i = 0; i < 12; ++i) words.push_back(int32_t(h[0].word(i)));
    return words;
}

// Computes (device * value + mm * 50) / (mm * 100) with numerator and divisor each cut to 32 bits.
// The products are unsigned 64-bit, so the wrap is well defined. For wrapped(100000, 100000, 100)
// the numerator 10000005000 wraps to 1410070408, and divided by 10000 gives 141007. An mm whose
// hundredfold wraps to 0 must not be passed, because it would divide by zero.
int32_t wrapped(int64_t device, int64_t value, int64_t mm) {
    int32_t num = int32_t(uint32_t(uint64_t(device) * uint64_t(value) + uint64_t(mm) * 50));
    return num / int32_t(uint32_t(uint64_t(mm) * 100));
}

// One header to open, followed by the frame and resolutions expected from it. The frame here is
// the converted one, not the frame written in the file.
struct DigestCase {
    const char* name;
    HeaderOptions header;
    EmfRect frame;
    int32_t x_res, y_res;
};

// Divisions truncate. For the left edge -500 in the negative row, (2480 * -500 + 10500) / 21000 is
// -58.5, giving -58. The a4 row's 299 fits (2480 * 254 + 5) / 2100 = 299.96. Where a size is
// unusable, the frame stays as the file has it and both resolutions are 0.
const DigestCase kDigests[] = {
    {"defaults", {}, {0, 0, 1000, 1000}, 254, 254},
    {"a4_at_300_dpi", {{0, 0, 21000, 29700}, {2480, 3508}, {210, 297}, 16, {}}, {0, 0, 2480, 3508}, 299, 300},
    {"negative_frame_truncates_toward_zero",
     {{-500, -500, 21000, 29700}, {2480, 3508}, {210, 297}, 16, {}},
     {-58, -58, 2480, 3508},
     299,
     300},
    {"millimetre_cy_zero", {{0, 0, 21000, 29700}, {2480, 3508}, {210, 0}, 16, {}}, {0, 0, 21000, 29700}, 0, 0},
    {"device_cx_zero", {{1, 2, 21000, 29700}, {0, 3508}, {210, 297}, 16, {}}, {1, 2, 21000, 29700}, 0, 0},
    // Multiples of 2^30 make mm * 100 (or mm * 10) wrap to 0: taken as unusable sizes.
    {"millimetres_times_100_wrap_to_zero",
     {{0, 0, 21000, 29700}, {2480, 3508}, {1 << 30, 297}, 16, {}},
     {0, 0, 21000, 29700},
     0,
     0},
    {"millimetres_times_10_wrap_to_zero",
     {{0, 0, 21000, 29700}, {2480, 3508}, {210, INT32_MIN}, 16, {}},
     {0, 0, 21000, 29700},
     0,
     0},
    {"products_wrap_in_32_bits",
     {{0, 0, 100000, 100}, {100000, 100}, {100, 100}, 16, {}},
     {0, 0, wrapped(100000, 100000, 100), 1},
     int32_t((uint32_t(100000) * 254 + 5) / 1000),
     25},
};

class Digest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Digest, FrameAndResolutionsOfTheGraphicHeader) {
    const DigestCase& c = GetParam();
    RunResult r = convert(EmfBuilder(c.header).bytes());
    ASSERT_EQ(r.open_status, 0);
    EXPECT_EQ(graphic_header(r), (std::vector<int32_t>{48, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom,
                                                        c.x_res, c.y_res, 1, 0x00FFFFFF, 0, 0, 0}));
    EXPECT_TRUE(r.errors.empty());
}

// The case name becomes part of the test name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Open, Digest, ::testing::ValuesIn(kDigests),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Open, LeavesTheInitialStateInTheSaveArea) {
    for (const DigestCase& c : kDigests) {
        SCOPED_TRACE(c.name);
        MemoryFile file(EmfBuilder(c.header).bytes());
        HostSession s(module(), file, {});
        // Garbage first: open clears everything before the routine table.
        SaveBytes junk;
        junk.fill(0x5A);
        s.set_data(junk);
        ASSERT_EQ(s.open(), 0);
        // The extents are the width and height of the converted frame, not its right and bottom
        // edges: in the negative row the width is 2480 + 58 = 2538.
        EXPECT_EQ(s.get_data(), initial_save(c.frame.right - c.frame.left, c.frame.bottom - c.frame.top));
        // The device and millimetre sizes are kept as the header has them, even in the rows where
        // they can't be used for converting.
        EXPECT_EQ(s.proc->doc.device_cx, c.header.device.cx);
        EXPECT_EQ(s.proc->doc.mm_cy, c.header.millimetres.cy);
        EXPECT_EQ(emf::position(*s.input), 0u) << "the input goes back to the start";
    }
}

TEST(Open, FillsTheFileInformationRecordAndNothingElse) {
    std::array<uint8_t, EMF_FILEINFO_SIZE> want;
    // 0x88 marks the bytes that must stay untouched. Only bytes 0 to 7 and 24 to 49 are expected
    // to change; the latter hold the 25 letters and spaces of the description and its terminating
    // zero.
    want.fill(0x88);
    const uint8_t head[] = {6, 0, 0, 0, 0x00, 0x01, 0x03, 0x00};
    std::memcpy(want.data(), head, sizeof(head));
    std::memcpy(want.data() + 24, "Enhanced Windows Metafile", 26);
    // Filled before any check: also when the file is not an EMF file.
    EXPECT_EQ(convert(EmfBuilder().bytes()).file_info, want);
    EXPECT_EQ(convert(EmfBuilder::raw().zeros(200).bytes()).file_info, want);
}

TEST(Open, ObjectTableSizeFromNHandles) {
    // A count of 0 falls back to 128 entries and any other is taken as it is, up to the 16-bit
    // maximum of 65535.
    for (auto [handles, size] : {std::pair{0, 128}, {1, 1}, {16, 16}, {65535, 65535}}) {
        HeaderOptions h;
        h.handles = uint16_t(handles);
        MemoryFile file(EmfBuilder(h).bytes());
        HostSession s(module(), file, {});
        ASSERT_EQ(s.open(), 0);
        EXPECT_EQ(s.proc->doc.objects.size, uint32_t(size)) << "nHandles " << handles;
        EXPECT_NE(s.proc->doc.objects.table, nullptr);
    }
}

TEST(Open, AcceptsNonsenseInTheFieldsItDoesNotCheck) {
    EmfBuilder b;
    // Overwrites the header's own size, version, byte count, record count and left bound. Making
    // open stricter about one of these would refuse files it accepts now.
    b.patch_u32(4, 3).patch_u32(44, 0xDEADBEEF).patch_u32(48, 7).patch_u32(52, 0).patch_u32(8, 0x80000000u);
    MemoryFile file(b.bytes());
    HostSession s(module(), file, {});
    EXPECT_EQ(s.open(), 0);
}

struct NotEmfCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Each file runs once per kind of exit, because open may either return its status or be left by a
// jump out of the host's error report.
class NotEmf : public ::testing::TestWithParam<std::tuple<NotEmfCase, Exit>> {};

TEST_P(NotEmf, Status9WithNothingAllocated) {
    const auto& [c, exit] = GetParam();
    MemoryFile file(c.file);
    RunOptions opts = with_exit(exit);
    HostSession s(module(), file, opts);
    // Measured after the session is built, so that only what open itself allocates is counted.
    int64_t before = heap_outstanding();
    std::optional<uint16_t> st = s.open();
    EXPECT_EQ(heap_outstanding(), before);
    // An empty status means the exit left open before it could return, which is allowed only for
    // the leaving exit. Files long enough to be refused without a report return status 9 under
    // both exits.
    if (st) EXPECT_EQ(*st, EMF_STATUS_NOT_EMF);
    else EXPECT_EQ(exit, Exit::Leaving);
    EXPECT_EQ(s.proc->doc.objects.table, nullptr);
}

const NotEmfCase kNotEmf[] = {
    {"png", EmfBuilder::raw().u32(0x474E5089).u32(0x0A1A0A0D).zeros(120).no_eof().bytes()},
    {"wmf_placeable", EmfBuilder::raw().u32(0x9AC6CDD7).zeros(120).no_eof().bytes()},
    {"header_type_2", EmfBuilder().patch_u32(0, 2).bytes()},
    {"bad_signature", EmfBuilder().patch_u32(EmfBuilder::kSignatureOffset, 0x20464D45).bytes()},
    {"empty_file", {}},
    {"ends_before_the_signature", [] {
         auto b = EmfBuilder().bytes();
         b.resize(30);
         return b;
     }()},
};

INSTANTIATE_TEST_SUITE_P(Open, NotEmf, ::testing::Combine(::testing::ValuesIn(kNotEmf), both_exits()),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + exit_name(std::get<1>(i.param));
                         });

TEST(Open, ShortFilesReportEachMissingByte) {
    auto full = EmfBuilder().bytes();
    // Ends inside the frame: 14 bytes short of the signature's end, which reads 0xFF.
    auto before_sig = std::vector<uint8_t>(full.begin(), full.begin() + 30);
    RunResult r = convert(before_sig);
    EXPECT_EQ(r.open_status, EMF_STATUS_NOT_EMF);
    // Each byte read past the end is reported separately with status 9: the signature ends at byte
    // 44 and the file at 30, hence 14 reports.
    EXPECT_EQ(r.errors, std::vector<uint32_t>(14, 9));

    // Ends right after the signature: opened, nHandles and the four sizes read as 0xFF.
    auto after_sig = std::vector<uint8_t>(full.begin(), full.begin() + 44);
    MemoryFile file(after_sig);
    HostSession s(module(), file, {});
    EXPECT_EQ(s.open(), 0);
    // The 18 missing bytes are 2 for nHandles and 4 for each of the four sizes. Filled with 0xFF
    // they read as 65535 and -1, as checked below.
    EXPECT_EQ(s.recorder.errors, std::vector<uint32_t>(18, 9));
    EXPECT_EQ(s.proc->doc.objects.size, 65535u);
    EXPECT_EQ(s.proc->doc.device_cx, -1);
    EXPECT_EQ(s.proc->doc.mm_cy, -1);
}

TEST(Open, ShortFileUnderALeavingExitLeavesAtTheFirstReport) {
    auto full = EmfBuilder().bytes();
    RunResult r = convert(std::vector<uint8_t>(full.begin(), full.begin() + 44), with_exit(Exit::Leaving));
    EXPECT_TRUE(r.left_by_longjmp);
    EXPECT_EQ(r.left_in, emfhost::Stage::Open);
    // The same file gives 18 reports under a returning exit. Here the first one jumps out of open,
    // so the list has a single entry and no read follows.
    EXPECT_EQ(r.errors, std::vector<uint32_t>{9});
    EXPECT_TRUE(r.read_statuses.empty());
}

TEST(Open, NoMemoryForTheObjectTable) {
    MemoryFile file(EmfBuilder().bytes());
    // Two baselines are needed: base is from before the session exists, made is from after it. The
    // failed open must return to made, and destroying the session at the end of the block must
    // return to base.
    int64_t base = heap_outstanding();
    {
        HostSession s(module(), file, {});
        int64_t made = heap_outstanding();
        // Armed only after the session is built, so that the failure hits the allocation inside
        // open. It is switched off right afterwards to keep it from hitting later allocations.
        heap_fail_nth(1);
        EXPECT_EQ(s.open(), EMF_STATUS_NO_MEMORY);
        heap_fail_nth(0);
        EXPECT_EQ(heap_outstanding(), made);
        EXPECT_EQ(s.proc->doc.objects.table, nullptr);
        EXPECT_EQ(emf::position(*s.input), 0u);
        EXPECT_TRUE(s.recorder.calls.empty());
    }
    EXPECT_EQ(heap_outstanding(), base);
}

TEST(Open, ASecondOpenStartsAfresh) {
    MemoryFile file(EmfBuilder().record(EMR_SETBKCOLOR).u32(0x00112233).record(EMR_SETMAPMODE).u32(8).bytes());
    int64_t base = heap_outstanding();
    {
        HostSession s(module(), file, {});
        ASSERT_EQ(s.open(), 0);
        ASSERT_EQ(s.section(), 0);
        ASSERT_EQ(s.read(), 0);
        // Makes sure the records really changed the state; otherwise the comparison after the
        // second open would prove nothing.
        EXPECT_NE(s.get_data(), initial_save(1000, 1000));
        // Taken while the first open's buffers are still held. The second open must end at the
        // same figure: a higher one would mean that the old buffers were kept.
        int64_t opened = heap_outstanding();
        // Open reads from wherever the input stands.
        emf::seek(*s.input, 0);
        ASSERT_EQ(s.open(), 0);
        EXPECT_EQ(s.get_data(), initial_save(1000, 1000));
        EXPECT_EQ(heap_outstanding(), opened) << "the first open's buffers are released";
    }
    EXPECT_EQ(heap_outstanding(), base);
}

}  // namespace
}  // namespace emftest
