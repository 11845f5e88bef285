#pragma once
// Helpers of the drawing-state tests: transform lists decoded from the recorded calls,
// the save area after a whole read, and the questions the host was asked.

#include <cstdint>
#include <functional>
#include <vector>

#include "frame/proc.h"
#include "support.h"

namespace emftest {

// Records appended after the default header.
using Records = std::function<void(EmfBuilder&)>;

// The file of the default header, the records and EMR_EOF.
std::vector<uint8_t> file_of(const Records& records);

// Every transform list (item 0x109) of a conversion, each decoded into its records.
std::vector<std::vector<emf::Transform>> transform_lists(const RunResult& r);

// The save area after one read that ran the whole file (open, section, one read).
emf::SaveData final_save(const std::vector<uint8_t>& file);

// Code-10 questions of routine 5: one per record that set the output flag.
size_t record_questions(const RunResult& r);

// The value of each 4-byte attribute of this code after the section preamble, in order.
std::vector<uint32_t> attribute_values(const RunResult& r, uint16_t code);

}  // namespace emftest
