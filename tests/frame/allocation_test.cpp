// Every allocation of the frame failing in turn, and both error exits releasing everything.
#include "frame/host.h"
#include "frame/input.h"
#include "frame/proc.h"
#include "support.h"

namespace emftest {
namespace {

// Makes chosen heap allocations fail with heap_fail_nth and compares heap_outstanding with a base
// taken earlier, so a block left behind shows as a difference. Failure is switched off with
// heap_fail_nth(0) before the results are checked. The first tests call the allocating functions
// directly, the walk runs whole conversions under both exits, and the last tests look at an error
// that leaves by longjmp, first for leaks and then for reading on in the same session.
template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

TEST(NoMemory, AllocProcGivesNull) {
    int64_t base = heap_outstanding();
    heap_fail_nth(1);
    FilterProc* p = VwAllocProc();
    heap_fail_nth(0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(heap_outstanding(), base);
}

TEST(NoMemory, LocalUpStoresNullWhenEitherAllocationFailsAndStillResetsTheRoutines) {
    for (uint64_t n : {1u, 2u}) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        MemoryFile file(EmfBuilder().bytes());
        FilterProc* p = VwAllocProc();
        ASSERT_NE(p, nullptr);
        // Taken after VwAllocProc, so p counts in the base and only what VwLocalUp leaves behind
        // can change the figure.
        int64_t base = heap_outstanding();
        // A pointer that is not null beforehand, so the null found later must have been stored by
        // VwLocalUp.
        InputBlock* input = reinterpret_cast<InputBlock*>(uintptr_t(0x8888));
        heap_fail_nth(n);
        VwLocalUp(file.file(), &input, p);
        heap_fail_nth(0);
        EXPECT_EQ(input, nullptr);
        EXPECT_EQ(heap_outstanding(), base) << "the block is released when its buffer cannot be had";
        for (int id = 1; id <= 144; ++id) ASSERT_TRUE(emf::slot_of(id) < 0 || emf::does_nothing(*p, id)) << id;
        VwFreeProc(p);
    }
}

class AllocationWalk : public ::testing::TestWithParam<Exit> {};

// Fails allocation 1, 2, ... of a conversion until one converts; convert() checks that no
// block is left each time.
TEST_P(AllocationWalk, EveryFailureEndsCleanly) {
    std::vector<uint8_t> f = EmfBuilder().record(EMR_SETBKMODE).u32(1).bytes();
    std::vector<std::string> whole = trace_of(f);
    std::vector<std::string> outcomes;
    // With n = 1 to 4 the conversion fails at a later stage each time or at the same one; n = 5 is
    // past the last allocation, so it converts and breaks out. The bound of 50 only stops a walk
    // that never converts, whose longer list then fails the comparison below.
    for (uint64_t n = 1; n < 50; ++n) {
        heap_fail_nth(n);
        RunResult r = convert(f, with_exit(GetParam()));
        heap_fail_nth(0);
        if (r.alloc_failed) outcomes.push_back("no proc");
        else if (r.no_input) outcomes.push_back("no input");
        else if (r.open_status != 0) outcomes.push_back("open " + std::to_string(r.open_status));
        else {
            EXPECT_TRUE(r.reached_eof);
            EXPECT_EQ(trace_lines(r), whole);
            break;
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"no proc", "no input", "no input", "open 13"}));
}

INSTANTIATE_TEST_SUITE_P(Frame, AllocationWalk, both_exits(), [](const auto& i) { return exit_name(i.param); });

TEST(LeavingExit, ReleasesEverythingWhereverItLeaves) {
    std::vector<uint8_t> full = EmfBuilder().record(EMR_SETBKMODE).u32(1).bytes();
    const std::vector<std::vector<uint8_t>> files = {
        std::vector<uint8_t>(full.begin(), full.begin() + 50),                    // in the open
        EmfBuilder().record(EMR_SETBKMODE).u32(1).no_eof().bytes(),               // in a read
        EmfBuilder().record(EMR_SETBKMODE).size(0).record(EMR_SETBKMODE).bytes(), // in a read, bad size
    };
    for (size_t i = 0; i < files.size(); ++i) {
        int64_t base = heap_outstanding();
        RunResult r = convert(files[i], with_exit(Exit::Leaving));
        EXPECT_TRUE(r.left_by_longjmp) << "file " << i;
        EXPECT_EQ(heap_outstanding(), base) << "file " << i;
    }
}

TEST(LeavingExit, ADocumentLeftInAReadCanBeReadAgain) {
    // A host that catches the error may go on: the next read starts at the saved position.
    std::vector<uint8_t> f = EmfBuilder().record(EMR_SETBKMODE).size(0).record(EMR_SETBKMODE).u32(4).bytes();
    MemoryFile file(f);
    HostSession s(module(), file, with_exit(Exit::Leaving));
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    EXPECT_EQ(s.read(), std::nullopt);
    EXPECT_EQ(s.read(), std::nullopt);
    // Error 9 twice: the second read meets the same record of size 0 and doesn't skip to the good
    // one after it.
    EXPECT_EQ(s.recorder.errors, (std::vector<uint32_t>{9, 9}));
}

}  // namespace
}  // namespace emftest
