/*
 * Converts a file with no drawing records and expects no errors and an empty trace.
 */
#include "support.h"

namespace emftest {
namespace {

TEST(Conversion, HeaderAndEofOnly) {
    RunResult r = convert(EmfBuilder().bytes());
    EXPECT_EQ(r.open_status, 0);
    EXPECT_TRUE(r.reached_eof);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(trace_of(EmfBuilder().bytes()).empty());
}

}  // namespace
}  // namespace emftest
