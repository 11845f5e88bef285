#pragma once
// Files the tool writes appear whole or not at all.

#include <string>
#include <string_view>

// A file being written: a temporary file beside the target, renamed over it by commit(). The
// temporary file is removed on any failure, when the object goes without a commit, and when
// the process is ended by SIGINT, SIGTERM or SIGHUP, so that the target is either the whole
// new file or as it was (missing, or an earlier file).
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends data; false (with error()) when it cannot be written.
    bool write(std::string_view data);
    // Closes the temporary file and renames it over the target; false (with error()) when
    // either fails or an earlier step did.
    bool commit();
    // Why the file could not be written (strerror's text), "" while it can.
    const std::string& error() const { return error_; }
    const std::string& temp_path() const { return temp_; }

private:
    void fail(int err);

    std::string path_, temp_, error_;
    int fd_ = -1;
    int slot_ = -1;
    bool done_ = false;
};

// Removes the temporary files being written, for a process about to end without unwinding.
void remove_pending_outputs();

// Writes data to path as an OutputFile does; false with the reason in why.
bool write_whole_file(const std::string& path, std::string_view data, std::string& why);
