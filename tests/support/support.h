#pragma once
// Test support: the statically linked module on the recording host, and the compact trace.
//
// Trace lines (one per host call after the section preamble, routine 5 left out):
//   routines 38 and 39: "<routine> <code as 4 uppercase hex digits> <payload words>", the
//     payload as little-endian 32-bit words printed as signed decimals ("38 0307 1 2");
//     a trailing partial word is printed from the bytes there are;
//   every other routine: "<routine> <integer arguments in decimal>" ("20 9",
//     "49 2685730816 0 0", "32 2 Arial" with the face name last).
// The preamble is every call made by VwStreamOpen and VwStreamSection (up to and
// including the section's sixth attribute, 0x101).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"
#include "emf_builder.h"
#include "host_file.h"
#include "module_api.h"
#include "recorder.h"

namespace emftest {

using emfhost::Call;
using emfhost::HostSession;
using emfhost::FileOptions;
using emfhost::MemoryFile;
using emfhost::Recorder;
using emfhost::RunOptions;
using emfhost::RunResult;

// The module's entry points, statically linked.
const emfhost::ModuleApi& module();

// Runs the whole host sequence over the file in memory.
RunResult convert(const std::vector<uint8_t>& file, const RunOptions& opts = {});
// The trace lines of a conversion.
std::vector<std::string> trace_of(const std::vector<uint8_t>& file, const RunOptions& opts = {});
// The trace lines of calls already recorded (after the preamble, routine 5 left out).
std::vector<std::string> trace_lines(const RunResult& r);
// One call as a trace line.
std::string brief(const Call& c);
// The calls of VwStreamOpen and VwStreamSection.
std::vector<Call> preamble_calls(const RunResult& r);
// Every call after the preamble (routine 5 included).
std::vector<Call> section_calls(const RunResult& r);
// The calls of one routine (and, when code is non-zero, of one item or attribute code).
std::vector<Call> calls_of(const RunResult& r, int routine, uint16_t code = 0);

// True for an extended call (routine 38 or 39 with a code from 0x8000 on).
bool is_extended_call(const Call& c);
// The conversion as a host that did not ask for extended output sees it: every extended
// call removed, the call counts at the end of open, section and each read counted anew.
RunResult without_extended(const RunResult& r);
// Options that ask for extended output.
RunOptions extended(RunOptions opts = {});

// The error exit a test runs under.
enum class Exit { Returning, Leaving };
// Options with the error exit set.
RunOptions with_exit(Exit e, RunOptions opts = {});
// Options with routine 5 answering stop at every nth code-10 question.
RunOptions break_every(uint32_t n, RunOptions opts = {});
// Both exits, for ::testing::Values / ::testing::Combine.
inline auto both_exits() { return ::testing::Values(Exit::Returning, Exit::Leaving); }
// "returning" or "leaving", for test names.
std::string exit_name(Exit e);
inline void PrintTo(Exit e, std::ostream* os) { *os << exit_name(e); }

// Blocks of the module's heap outstanding now (emf::heap_test::outstanding()).
int64_t heap_outstanding();
// Makes the nth allocation of the module's heap from now fail (0: none).
void heap_fail_nth(uint64_t n);

// The corpus folder, or "" when it is absent.
std::string corpus_dir();
// The .emf files of a corpus subfolder ("real", "corrupted"), sorted.
std::vector<std::string> corpus_files(const std::string& sub);

}  // namespace emftest
