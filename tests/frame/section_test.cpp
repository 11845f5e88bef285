// VwStreamSection: the calls in their order, the grey palette, the six attributes and the
// drawing state it sets.
#include <cstring>

#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

// Turns each call into its short text, so that a mismatch prints readable lines.
std::vector<std::string> lines(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(brief(c));
    return out;
}

TEST(Section, CallsInOrderForAFileWithNoRecords) {
    RunResult r = convert(EmfBuilder().bytes());
    std::vector<Call> pre = preamble_calls(r);
    ASSERT_EQ(r.open_end, 0u) << "open calls no host routine";
    // Three calls come before the palette, so grey level i is call 3 + i; the check of pre[3 +
    // 128] below relies on this.
    std::vector<std::string> want = {"18 6 0 0", "37", "27"};
    for (int i = 0; i < 256; ++i) want.push_back("28 " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i));
    want.insert(want.end(), {"29", "39 0108 16777215", "39 0106 0", "39 0317 0 0", "39 010B 0",
                             "39 0102 0 16777215 0", "39 0101 0 1 1 0"});
    EXPECT_EQ(lines(pre), want);
    EXPECT_EQ(brief(pre[3 + 128]), "28 128 128 128");
    // Every payload has its layout's size.
    std::vector<size_t> sizes;
    for (const Call& c : pre)
        if (c.routine == EMF_RTN_ATTR) sizes.push_back(c.payload.size());
    // Each attribute carries one 4-byte word per value printed after its code above: 0102 has
    // three values and so 12 bytes, 0101 has four and so 16.
    EXPECT_EQ(sizes, (std::vector<size_t>{4, 4, 8, 4, 12, 16}));
    EXPECT_EQ(pre[1].payload.size(), size_t(EMF_GRAPHIC_HEADER_SIZE));
    EXPECT_TRUE(r.section_done);
}

TEST(Section, GraphicHeaderInHundredthsOfAMillimetreWhenTheSizesAreUnusable) {
    HeaderOptions h;
    h.frame = {10, 20, 21000, 29700};
    // With no millimetre size there is nothing to convert by, so the frame reaches the host
    // unchanged, in the file's hundredths of a millimetre, and both resolutions are 0.
    h.millimetres = {0, 0};
    RunResult r = convert(EmfBuilder(h).bytes());
    std::vector<Call> header = calls_of(r, EMF_RTN_GRAPHIC_HEADER);
    ASSERT_EQ(header.size(), 1u);
    std::vector<int32_t> words;
    for (size_t i = 0; i < 12; ++i) words.push_back(int32_t(header[0].word(i)));
    EXPECT_EQ(words, (std::vector<int32_t>{48, 10, 20, 21000, 29700, 0, 0, 1, 0x00FFFFFF, 0, 0, 0}));
}

TEST(Section, SetsTheDrawingStateAndRewindsTheInput) {
    MemoryFile file(EmfBuilder().record(EMR_SETBKMODE).u32(1).bytes());
    HostSession s(module(), file, {});
    ASSERT_EQ(s.open(), 0);
    FilterProc& p = *s.proc;
    // Whatever the state was, the section sets its own.
    std::memset(p.doc.objects.table, 0xAB, p.doc.objects.size * sizeof(emf::ObjectEntry));
    p.save.saved_position = 1234;
    p.save.arc_direction = 2;
    p.save.in_path = p.save.path_aborted = p.save.text_in_path = 1;
    p.save.current = {5, 6};
    p.doc.section_value = 77;
    // Moves the input off the start; without this the position check below would pass even if the
    // section never rewound.
    emf::seek(*s.input, 40);
    ASSERT_EQ(s.section(), 0);
    for (uint32_t i = 0; i < p.doc.objects.size; ++i) ASSERT_EQ(p.doc.objects.table[i].handle, 0u) << "entry " << i;
    EXPECT_EQ(p.save.saved_position, 0u);
    EXPECT_EQ(emf::position(*s.input), 0u);
    EXPECT_EQ(p.save.arc_direction, 1);
    EXPECT_EQ(p.save.in_path, 0u);
    EXPECT_EQ(p.save.path_aborted, 0u);
    EXPECT_EQ(p.save.text_in_path, 0u);
    EXPECT_EQ(p.save.current.x, 0);
    EXPECT_EQ(p.save.current.y, 0);
    EXPECT_EQ(p.save.bk_colour, 0x00FFFFFFu);
    // The section sends a text colour to the host but does not set this field. The zero comes from
    // open, so a section that follows changed state can't be relied on to reset it.
    EXPECT_EQ(p.save.text_colour, 0u) << "left as open set it";
    EXPECT_EQ(p.doc.section_value, 0u);
    EXPECT_EQ(p.doc.objects.brush.style, 0u);
    EXPECT_EQ(p.doc.objects.brush.colour, 0x00FFFFFFu);
    EXPECT_EQ(p.doc.objects.pen.width_x, 1);
    EXPECT_EQ(p.doc.objects.pen.width_y, 1);
    EXPECT_EQ(p.doc.objects.pen.colour, 0u);
    EXPECT_EQ(p.doc.input, s.input);
}

TEST(Section, ClearsEveryEntryOfA128EntryTable) {
    HeaderOptions h;
    // A header count of 0 makes open allocate the default 128 entries, so the clearing loop can't
    // take its limit from the header.
    h.handles = 0;
    MemoryFile file(EmfBuilder(h).bytes());
    HostSession s(module(), file, {});
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.proc->doc.objects.size, 128u);
    // i + 1 is never 0, so even entry 0 starts out visibly in use.
    for (uint32_t i = 0; i < 128; ++i) s.proc->doc.objects.table[i].handle = i + 1;
    ASSERT_EQ(s.section(), 0);
    for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(s.proc->doc.objects.table[i].handle, 0u) << "entry " << i;
}

}  // namespace
}  // namespace emftest
