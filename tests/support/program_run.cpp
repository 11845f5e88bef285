/*
 * Runs a program through the shell with its output streams sent to temporary files, then reads
 * them into a ToolRun and deletes them.
 */
#include "program_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace emftest {

bool ToolRun::has_line(const std::string& line) const {
    // The added newlines tie the match to whole lines: "ab" is not found in "abc". A last line
    // without a newline does not match.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

ToolRun run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    static int n = 0;
    // The process ID keeps the capture files of test programs running side by side apart.
    std::string stem = ::testing::TempDir() + "emftest_run_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    std::string out = stem + ".out", err = stem + ".err";
    // Single quotes stop the shell from splitting or expanding the text, so no string here may
    // contain one.
    std::string cmd = "'" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + out + "' 2>'" + err + "' <'" + input + "'";
    ToolRun r;
    int raw = std::system(cmd.c_str());
    // system() returns a wait status, from which the exit code must be extracted.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

}  // namespace emftest
