#pragma once
// What the tests of the drawing commands share: the tool run as a user runs it, and a
// picture to draw.

#include <string>
#include <vector>

#include "program_run.h"
#include "support.h"

namespace rendertool {

// Runs the tool with arguments and standard input from a file.
inline emftest::ToolRun tool(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    return emftest::run_program(EMFILTER_TOOL_PATH, args, input);
}

// A red square from (200, 200) to (400, 400) on the 1000 x 1000 frame of 100 mm.
inline std::vector<uint8_t> red_square() {
    emftest::EmfBuilder b;
    b.record(EMR_CREATEBRUSHINDIRECT).u32(1).u32(0).u32(0x000000FF).u32(0);
    b.record(EMR_SELECTOBJECT).u32(1);
    b.record(EMR_RECTANGLE).rect(200, 200, 400, 400);
    return b.bytes();
}

}  // namespace rendertool
