// The tool's output files: whole or not there, also when the process is ended while one is
// being written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output_file.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// Checks what stays in a directory when a writer is killed by a signal before it finishes, when it
// goes out of scope without a commit, and when a whole write succeeds or fails. After each
// successful or abandoned step the directory's sorted names are compared with the one expected
// name, so a leftover temporary file shows up as an extra entry.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputFile, EndedWhileWritingLeavesTheEarlierFileAndNoTemporaryOne) {
    fs::path dir = fs::path(::testing::TempDir()) / "emfilter_output_file";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string target = (dir / "picture.svg").string();
    std::ofstream(target) << "earlier";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile f(target);
            bool wrote = f.write("half of a new picture") && fs::exists(f.temp_path());
            if (wrote) raise(sig);
            // Reached when the write failed. The child then exits normally with 3, WIFSIGNALED is
            // false and the parent's check fails; _exit also keeps the child from running the test
            // program's own exit work.
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"picture.svg"})) << sig;
        EXPECT_EQ(emftest::slurp(target), "earlier");
    }
    // Without a commit the temporary file goes too; with one the file is replaced whole.
    {
        OutputFile f(target);
        ASSERT_TRUE(f.write("abandoned"));
    }
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"picture.svg"}));
    std::string why;
    ASSERT_TRUE(write_whole_file(target, "new", why)) << why;
    EXPECT_EQ(emftest::slurp(target), "new");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"picture.svg"}));
    // The parent directory does not exist, so the write must fail and hand back the system's
    // reason.
    EXPECT_FALSE(write_whole_file((dir / "missing" / "x.svg").string(), "x", why));
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
