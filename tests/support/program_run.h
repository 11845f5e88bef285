#pragma once
// Running a program as a user does from a shell, for the tests of the command-line tools.

#include <cstdint>
#include <string>
#include <vector>

namespace emftest {

// How a program run ended and what it wrote.
struct ToolRun {
    int status = -1;
    std::string out, err;
    // True when out holds this whole line.
    bool has_line(const std::string& line) const;
};

// Runs program with args (each quoted for the shell) and standard input from the file
// input, capturing stdout and stderr; status is -1 when the program did not exit.
ToolRun run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input = "/dev/null");

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::string& path);

// Writes bytes as the whole file at path; returns path.
std::string write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace emftest
