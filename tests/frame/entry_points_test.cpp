// The entry points: the routine table handed to the host, the information codes, the
// host routine slots, the save area and the release paths.
#include <array>
#include <cstring>
#include <regex>

#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

// Exercises the calls a host makes into the filter outside the record loop. Table, information and
// slot tests compare what a call writes with hand-written expectations, using filler bytes or
// sentinel pointers to expose writes that go too far. The rest run the host's sequence: allocate
// the document record, bring up the input block over a file, register routines, open, read the
// section, read records, close, take the input block down, free the record. The order matters
// because VwLocalUp resets the routine slots, and the release tests count outstanding heap blocks
// at each stage.
const VwProc kSentinelProc = reinterpret_cast<VwProc>(uintptr_t(0x8888888888888888ull));

// Gives routines of different signatures one type, so that their addresses can be compared. The
// result is compared or stored here, not called.
template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

// Prefills the table with a pointer that is neither null nor a real routine, so a position left
// alone can be told from one that was cleared.
std::array<VwProc, EMF_ROUTINE_TABLE_SIZE> routines_after(uint16_t count) {
    std::array<VwProc, EMF_ROUTINE_TABLE_SIZE> t;
    t.fill(kSentinelProc);
    VwGetRtns(t.data(), count);
    return t;
}

// What positions 0 to 18 must hold.
std::array<VwProc, 19> expected_entries() {
    // Positions 15 and 16 are null on purpose: they lie among the filled entries, so a count that
    // reaches them must clear them rather than leave the sentinel.
    return {as_proc(&VwStreamOpen), as_proc(&VwStreamSection), as_proc(&VwStreamRead), as_proc(&VwStreamSeek),
            as_proc(&VwStreamTell), as_proc(&VwGetInfo),       as_proc(&VwGetData),    as_proc(&VwSetData),
            as_proc(&VwLocalUp),    as_proc(&VwLocalDown),     as_proc(&VwAllocProc),  as_proc(&VwFreeProc),
            as_proc(&VwSetUser),    as_proc(&VwSetSoRtn),      as_proc(&VwStreamClose), nullptr,
            nullptr,                as_proc(&SODummy),         as_proc(&VwDoSpecial)};
}

// One count and how far it reaches. With count 23 and written_to 22, positions 0 to 18 hold
// routines, 19 to 22 are null and 23 to 33 keep the sentinel.
struct CountCase {
    uint16_t count;
    int written_to;  // last position written, -1 for none (34 and 35 aside)
};

class RoutineTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(RoutineTable, WritesWhatTheCountAdmitsAndClearsTheLastTwo) {
    const CountCase c = GetParam();
    auto t = routines_after(c.count);
    auto want = expected_entries();
    // Stops at 33 because the last two positions follow another rule: they are cleared for every
    // count tried, even 0.
    for (int i = 0; i < 34; ++i) {
        SCOPED_TRACE("position " + std::to_string(i));
        if (i > c.written_to) EXPECT_EQ(t[size_t(i)], kSentinelProc);
        else if (i <= 18) EXPECT_EQ(t[size_t(i)], want[size_t(i)]);
        else EXPECT_EQ(t[size_t(i)], nullptr);
    }
    EXPECT_EQ(t[34], nullptr);
    EXPECT_EQ(t[35], nullptr);
}

// The table grows in steps, not one entry per count, and the cases sit on the edges of each step:
// 1 and 18 both reach position 17, 19 and 22 reach 18, 23 and 29 reach 22, and from 30 on the
// reach is 33. The count 65535 shows that a huge count does not extend the writing.
INSTANTIATE_TEST_SUITE_P(Counts, RoutineTable,
                         ::testing::Values(CountCase{0, -1}, CountCase{1, 17}, CountCase{18, 17}, CountCase{19, 18},
                                           CountCase{22, 18}, CountCase{23, 22}, CountCase{29, 22},
                                           CountCase{30, 33}, CountCase{36, 33}, CountCase{65535, 33}),
                         [](const auto& i) { return "count_" + std::to_string(i.param.count); });

// Compares addresses, not only behaviour: positions 3 and 4 of the table therefore hold the same
// pointer, and the section data and record routines share the dummy that answers 0.
TEST(RoutineTable, SeekAndTellAreOneRoutineAndTheDummyAliasesAreOne) {
    EXPECT_EQ(as_proc(&VwStreamSeek), as_proc(&VwStreamTell));
    EXPECT_EQ(as_proc(&SODummy), as_proc(&VwGetSectionData));
    EXPECT_EQ(as_proc(&SODummy), as_proc(&VwSetSectionData));
    EXPECT_EQ(as_proc(&SODummy), as_proc(&VwStreamReadRecord));
    EXPECT_EQ(SODummy(), 0);
    EXPECT_EQ(VwStreamReadRecord(), 0);
}

// The length of bytes is part of the expectation: two bytes for most codes, four for 12 and 13.
struct InfoCase {
    uint16_t code;
    std::vector<uint8_t> bytes;  // what is written, little-endian
};

class Information : public ::testing::TestWithParam<InfoCase> {};

// The 0x88 filler shows the width of each answer. If a two-byte answer were stored as four bytes,
// bytes 2 and 3 would no longer be 0x88.
TEST_P(Information, WritesTheAnswerAndNothingAfterIt) {
    const InfoCase c = GetParam();
    std::array<uint8_t, 32> out;
    out.fill(0x88);
    ASSERT_EQ(VwGetInfo(out.data(), c.code), 1);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i < c.bytes.size()) EXPECT_EQ(out[i], c.bytes[i]) << "byte " << i;
        else EXPECT_EQ(out[i], 0x88) << "byte " << i << " written";
    }
}

// Codes 8 and 9 are left out because their text changes with the build; they have a test of their
// own below.
INSTANTIATE_TEST_SUITE_P(Codes, Information,
                         ::testing::Values(InfoCase{1, {252, 0}}, InfoCase{2, {0xE8, 0x0A}}, InfoCase{3, {0, 0}},
                                           InfoCase{4, {0x90, 0x01}}, InfoCase{5, {0xB8, 0x01}},
                                           InfoCase{6, {1, 0}}, InfoCase{7, {0x1C, 0x06}}, InfoCase{10, {0, 0}},
                                           InfoCase{11, {0, 0}}, InfoCase{12, {0x78, 0x56, 0x34, 0x12}},
                                           InfoCase{13, {0, 0, 0, 0}}),
                         [](const auto& i) { return "code_" + std::to_string(i.param.code); });

// Takes the codes just outside the known range, 0 and 14, and the largest 16-bit value. The return
// value 0 must go with an untouched buffer.
TEST(Information, UnknownCodesWriteNothing) {
    for (uint16_t code : {uint16_t(0), uint16_t(14), uint16_t(100), uint16_t(0xFFFF)}) {
        std::array<uint8_t, 32> out;
        out.fill(0x88);
        EXPECT_EQ(VwGetInfo(out.data(), code), 0) << code;
        for (uint8_t b : out) EXPECT_EQ(b, 0x88) << "code " << code;
    }
}

// The texts have the form of __DATE__ and __TIME__: 11 and 8 characters, so the terminators belong
// at indices 11 and 8 and the filler must survive right after them. The day may start with a
// space, as in "Jan  5 2020".
TEST(Information, BuildDateAndTimeHaveTheCompilerShape) {
    std::array<char, 32> date, time;
    date.fill(char(0x88));
    time.fill(char(0x88));
    ASSERT_EQ(VwGetInfo(date.data(), 8), 1);
    ASSERT_EQ(VwGetInfo(time.data(), 9), 1);
    EXPECT_EQ(date[11], '\0');
    EXPECT_EQ(date[12], char(0x88));
    EXPECT_EQ(time[8], '\0');
    EXPECT_EQ(time[9], char(0x88));
    EXPECT_TRUE(std::regex_match(std::string(date.data()),
                                 std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << date.data();
    EXPECT_TRUE(std::regex_match(std::string(time.data()), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << time.data();
}

// The slot of each routine ID, written out range by range.
struct SlotRange {
    // IDs first_id to last_id take consecutive slots from first_slot on. For {31, 35, 42}, ID 33
    // lands in slot 42 + (33 - 31) = 44.
    int first_id, last_id, first_slot;
};
const SlotRange kSlotRanges[] = {
    {1, 1, 0},       {2, 26, 6},      {27, 30, 33},    {31, 35, 42},    {36, 69, 48},    {70, 75, 83},
    {76, 103, 90},   {104, 104, 47},  {105, 108, 118}, {109, 112, 38},  {113, 113, 37},  {114, 114, 89},
    {115, 118, 122}, {121, 121, 128}, {122, 122, 82},  {123, 128, 129}, {129, 129, 3},   {130, 130, 135},
    {131, 132, 4},   {133, 134, 136}, {135, 136, 31},  {137, 137, 138}, {138, 139, 1},   {140, 140, 139},
    {141, 142, 141}, {143, 143, 140}, {144, 144, 143},
};

// Checks the mapping in both directions: each ID against the ranges, then each slot for exactly
// one owner. IDs 119 and 120 are in no range and keep -1, and slots 126 and 127 have no owner.
TEST(RoutineSlots, EveryIdMapsToItsSlotAndEverySlotButTwoIsUsedOnce) {
    std::array<int, 145> want;
    want.fill(-1);
    for (const SlotRange& r : kSlotRanges)
        for (int id = r.first_id; id <= r.last_id; ++id) want[size_t(id)] = r.first_slot + (id - r.first_id);
    std::array<int, EMF_RTN_SLOTS> owners{};
    for (int id = 1; id <= 144; ++id) {
        EXPECT_EQ(emf::slot_of(id), want[size_t(id)]) << "id " << id;
        // Without this test the -1 of IDs 119 and 120 would be used as an index.
        if (want[size_t(id)] >= 0) ++owners[size_t(want[size_t(id)])];
    }
    for (int slot = 0; slot < EMF_RTN_SLOTS; ++slot)
        EXPECT_EQ(owners[size_t(slot)], (slot == 126 || slot == 127) ? 0 : 1) << "slot " << slot;
    for (int id : {-32768, -1, 0, 119, 120, 145, 32767}) EXPECT_EQ(emf::slot_of(id), -1) << "id " << id;
}

// A document record with its routine table reset, released at the end of the scope.
struct Proc {
    // VwLocalUp has to come before any registration a test makes, since it resets the slots. Tests
    // must check p before using it, because a failed allocation leaves it null.
    Proc() {
        p = VwAllocProc();
        if (p) VwLocalUp(file.file(), &input, p);
    }
    // The body runs before the members are destroyed, so the file still exists while the input
    // block over it is taken down.
    ~Proc() {
        if (input) VwLocalDown(input, nullptr);
        if (p) VwFreeProc(p);
    }
    MemoryFile file{EmfBuilder().bytes()};
    FilterProc* p = nullptr;
    InputBlock* input = nullptr;
};

// Distinct non-null addresses, 16 apart: marker(1) is 0x1010 and marker(2) is 0x1020. They point
// at no code, so a test may store and compare them but must not let the filter call them.
VwProc marker(int i) { return reinterpret_cast<VwProc>(uintptr_t(0x1000 + 16 * i)); }

// Registers all IDs before checking the first one. An ID that overwrote the slot of another would
// then show up as a wrong marker.
TEST(RoutineSlots, RegistrationStoresEachIdInItsSlot) {
    Proc d;
    ASSERT_NE(d.p, nullptr);
    for (int id = 1; id <= 144; ++id) VwSetSoRtn(int16_t(id), marker(id), d.p);
    for (int id = 1; id <= 144; ++id) {
        int slot = emf::slot_of(id);
        if (slot < 0) continue;
        EXPECT_EQ(d.p->routines[slot], marker(id)) << "id " << id;
    }
    // No ID maps to slots 126 and 127, so they still hold what VwLocalUp put there.
    EXPECT_EQ(d.p->routines[126], as_proc(&SODummy));
    EXPECT_EQ(d.p->routines[127], as_proc(&SODummy));
}

TEST(RoutineSlots, UnknownIdsChangeNothingAndNullDoesNothing) {
    Proc d;
    ASSERT_NE(d.p, nullptr);
    VwSetSoRtn(38, marker(1), d.p);
    VwSetSoRtn(38, marker(2), d.p);
    EXPECT_EQ(d.p->routines[emf::slot_of(38)], marker(2)) << "a later registration replaces the earlier";
    std::array<VwProc, EMF_RTN_SLOTS> before;
    std::memcpy(before.data(), d.p->routines, sizeof(d.p->routines));
    for (int16_t id : {int16_t(0), int16_t(-1), int16_t(119), int16_t(120), int16_t(145), int16_t(32767),
                       int16_t(-32768)})
        VwSetSoRtn(id, marker(3), d.p);
    // Compares the whole table, so a stray write to the slot of some other ID is caught too.
    EXPECT_EQ(std::memcmp(before.data(), d.p->routines, sizeof(d.p->routines)), 0);
    // Null is a valid registration: it replaces marker(2) with a routine that does nothing, so the
    // filter can call the slot without testing it.
    VwSetSoRtn(38, nullptr, d.p);
    EXPECT_TRUE(emf::does_nothing(*d.p, 38));
    // SODummy itself stands for doing nothing too: no routine is called through another type.
    VwSetSoRtn(5, as_proc(&SODummy), d.p);
    EXPECT_TRUE(emf::does_nothing(*d.p, 5));
    EXPECT_NE(d.p->routines[emf::slot_of(5)], as_proc(&SODummy));
}

// Fixes the order a host must follow: anything registered before VwLocalUp is replaced by routines
// that do nothing, and must be registered again.
TEST(RoutineSlots, LocalUpResetsEverySlotSoEarlierRegistrationsAreLost) {
    FilterProc* p = VwAllocProc();
    ASSERT_NE(p, nullptr);
    for (int id = 1; id <= 144; ++id) VwSetSoRtn(int16_t(id), marker(id), p);
    MemoryFile file(EmfBuilder().bytes());
    InputBlock* input = nullptr;
    VwLocalUp(file.file(), &input, p);
    ASSERT_NE(input, nullptr);
    for (int id = 1; id <= 144; ++id) {
        if (emf::slot_of(id) >= 0) {
            EXPECT_TRUE(emf::does_nothing(*p, id)) << "id " << id;
        }
    }
    EXPECT_EQ(p->routines[126], as_proc(&SODummy));
    VwLocalDown(input, nullptr);
    VwFreeProc(p);
}

TEST(RoutineSlots, ARoutineRegisteredBeforeLocalUpIsNeverCalled) {
    // The recorder's routines registered first, then the sequence with no registration.
    Recorder rec;
    Recorder* previous = Recorder::current();
    // current() returns a reference to a shared pointer, so the old value is kept and put back at
    // the end for whatever runs next.
    Recorder::current() = &rec;
    FilterProc* p = VwAllocProc();
    ASSERT_NE(p, nullptr);
    // Deliberately before VwLocalUp, which wipes these registrations; the usual order is the
    // reverse.
    rec.register_all(&VwSetSoRtn, &VwSetUser, p);
    MemoryFile file(EmfBuilder().record(EMR_SETBKMODE).u32(2).bytes());
    InputBlock* input = nullptr;
    VwLocalUp(file.file(), &input, p);
    ASSERT_NE(input, nullptr);
    std::array<uint8_t, 50> info;
    EXPECT_EQ(VwStreamOpen(input, 0, "", info.data(), p), 0);
    EXPECT_EQ(VwStreamSection(input, p), 0);
    // Routine 5 is the dummy too: it answers 0, so the read goes on past EMR_EOF to the
    // end of the input, where it stops.
    VwStreamRead(input, p);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(rec.calls.empty()) << brief(rec.calls.front());
    VwStreamClose(input, p);
    VwLocalDown(input, nullptr);
    VwFreeProc(p);
    Recorder::current() = previous;
}

TEST(UserPair, EveryCallPassesThePairGivenToSetUser) {
    RunResult r = convert(EmfBuilder().record(EMR_SETBKMODE).u32(1).bytes(), break_every(1));
    // With no calls at all the count of foreign pairs would be zero for no good reason.
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.foreign_user_pairs, 0u);
}

// A document stopped after its first record with output, with the section done.
struct Stopped {
    // Members are built in declaration order, so the file exists before the session that uses it.
    // EXPECT is used because the ASSERT macros contain a return that a constructor does not allow.
    Stopped()
        : file(EmfBuilder().record(EMR_SETBKMODE).u32(1).record(EMR_SETBKMODE).u32(2).bytes()),
          s(module(), file, break_every(1)) {
        EXPECT_EQ(s.open(), 0);
        EXPECT_EQ(s.section(), 0);
        EXPECT_EQ(s.read(), 0);
    }
    MemoryFile file;
    HostSession s;
};

// The snapshots are taken before the two calls, and all three host counters are compared, so even
// a harmless-looking tell on the host file would fail the test.
TEST(StreamSeekTell, ReturnZeroAndChangeNeitherTheSaveAreaNorTheInput) {
    Stopped d;
    auto save = d.s.get_data();
    InputBlock in_before;
    std::memcpy(&in_before, d.s.input, sizeof(InputBlock));
    emfhost::FileCounts counts = d.file.counts();
    EXPECT_EQ(VwStreamSeek(d.s.input, d.s.proc), 0);
    EXPECT_EQ(VwStreamTell(d.s.input, d.s.proc), 0);
    EXPECT_EQ(d.s.get_data(), save);
    EXPECT_EQ(std::memcmp(&in_before, d.s.input, sizeof(InputBlock)), 0);
    EXPECT_EQ(d.file.counts().reads, counts.reads);
    EXPECT_EQ(d.file.counts().seeks, counts.seeks);
    EXPECT_EQ(d.file.counts().tells, counts.tells);
}

// The buffer has 300 bytes, so the 48 after the save area act as a guard.
TEST(SaveArea, CopiesExactly252BytesOutAndIn) {
    Stopped d;
    std::array<uint8_t, 300> out;
    out.fill(0x88);
    VwGetData(out.data(), d.s.proc);
    EXPECT_EQ(std::memcmp(out.data(), &d.s.proc->save, EMF_SAVEDATA_SIZE), 0);
    for (size_t i = EMF_SAVEDATA_SIZE; i < out.size(); ++i) ASSERT_EQ(out[i], 0x88) << "byte " << i << " written";

    // Out and back in leaves every byte as it was.
    emf::SaveData before = d.s.proc->save;
    VwSetData(out.data(), d.s.proc);
    EXPECT_EQ(std::memcmp(&before, &d.s.proc->save, EMF_SAVEDATA_SIZE), 0);

    // In takes the bytes as they are and touches nothing after them.
    std::array<uint8_t, EMF_SAVEDATA_SIZE> pattern;
    // Because 7 is odd, the 252 bytes all differ: index 0 gives 1 and index 37 gives 260 modulo
    // 256, which is 4. A shifted or shortened copy cannot go unnoticed.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + 1);
    // The document part of the record must not change when only the save area is written.
    emf::Document doc_before = d.s.proc->doc;
    d.s.set_data(pattern);
    EXPECT_EQ(d.s.get_data(), pattern);
    EXPECT_EQ(std::memcmp(&doc_before, &d.s.proc->doc, sizeof(emf::Document)), 0);
}

// Close may be called more than once: the second call must find nothing left to free. The inner
// scope ends the session before the last count, which must be back at the base.
TEST(Close, TwiceReleasesEachBufferOnce) {
    MemoryFile file(EmfBuilder().bytes());
    int64_t base = heap_outstanding();
    {
        HostSession s(module(), file, {});
        ASSERT_EQ(s.open(), 0);
        int64_t opened = heap_outstanding();
        EXPECT_GT(opened, base + 2) << "the object table is allocated at open";
        VwStreamClose(s.input, s.proc);
        int64_t closed = heap_outstanding();
        EXPECT_LT(closed, opened);
        VwStreamClose(s.input, s.proc);
        EXPECT_EQ(heap_outstanding(), closed);
    }
    EXPECT_EQ(heap_outstanding(), base);
}

TEST(Close, AfterAFailedOpenReleasesNothing) {
    MemoryFile file(EmfBuilder::raw().u32(0x474E5089).u32(0x0A1A0A0D).zeros(100).bytes());
    int64_t base = heap_outstanding();
    HostSession s(module(), file, {});
    // Counted after the session is built, so that a later difference can come only from open or
    // close.
    int64_t made = heap_outstanding();
    EXPECT_EQ(s.open(), EMF_STATUS_NOT_EMF);
    EXPECT_EQ(heap_outstanding(), made) << "nothing allocated by a failed open";
    VwStreamClose(s.input, s.proc);
    VwStreamClose(s.input, s.proc);
    EXPECT_EQ(heap_outstanding(), made);
    // Called explicitly because the session is still in scope when the final count is compared.
    s.finish();
    EXPECT_EQ(heap_outstanding(), base);
}

// The record counts as one heap block, and VwFreeProc frees what self points to rather than its
// argument.
TEST(FreeProc, ReleasesThroughTheSelfReference) {
    int64_t base = heap_outstanding();
    FilterProc* p = VwAllocProc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->self, p);
    EXPECT_EQ(heap_outstanding(), base + 1);
    // A record whose self reference is null is not released.
    p->self = nullptr;
    VwFreeProc(p);
    EXPECT_EQ(heap_outstanding(), base + 1);
    // The self reference must be restored, or the record would stay allocated.
    p->self = p;
    VwFreeProc(p);
    EXPECT_EQ(heap_outstanding(), base);
}

TEST(LocalDown, HandsBackTheHostFile) {
    RunResult r = convert(EmfBuilder().bytes());
    EXPECT_TRUE(r.file_handed_back);
}

}  // namespace
}  // namespace emftest
