#pragma once
// Files the tool writes appear whole or not at all.

#include <functional>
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

// Bytes put aside on disk for a while: an unnamed temporary file in a folder (the output's,
// so that it needs no room elsewhere), gone when the object goes.
class SpillFile {
public:
    // `folder`: where the file is made, when it can be there; else (and for "") in TMPDIR,
    // or /tmp without it.
    explicit SpillFile(std::string folder) : folder_(std::move(folder)) {}
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends data (the file is made on the first call); false (with error()) when it cannot.
    bool write(std::string_view data);
    // Hands everything written to `out` a piece at a time, in order; false when the file
    // cannot be read back (error()) or `out` refuses a piece.
    bool read_back(const std::function<bool(std::string_view)>& out);
    const std::string& error() const { return error_; }

private:
    std::string folder_, error_;
    int fd_ = -1;
};
