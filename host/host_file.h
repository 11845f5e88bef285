#pragma once
// Host file objects over a file on disk or over bytes in memory, counting every host call.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "emfilter/emfilter.h"

namespace emfhost {

class HostFileBase;

// The object handed to the module: the nine inline operations first, then the owner.
struct HostFileObject {
    HostFile file;
    HostFileBase* owner;
};

// How many times the module called each operation.
struct FileCounts {
    uint64_t reads = 0;
    uint64_t seeks = 0;
    uint64_t tells = 0;
    uint64_t infos = 0;
    uint64_t seeks64 = 0;
    uint64_t tells64 = 0;
    uint64_t bytes_delivered = 0;
};

// Behaviour switches of a host file, for tests.
struct FileOptions {
    // Offer the 64-bit seek and tell (ops 7 and 8) and answer 0 to info(24, 0).
    bool host64 = false;
    // Answer 0 to info(24, 0) but leave ops 7 and 8 null.
    bool info64_without_ops = false;
    // Every read returns -1 with nothing delivered.
    bool fail_reads = false;
    // Every seek (32- and 64-bit) returns -1 without moving.
    bool fail_seeks = false;
    // The nth read from now (1 = the next) returns -1; 0 for never.
    uint64_t fail_nth_read = 0;
    // A read delivers at most this many bytes (0: no limit), to test short reads.
    uint32_t max_read = 0;
};

// A host file: keeps a position, serves the module's operations from a byte source.
class HostFileBase {
public:
    HostFileBase(const HostFileBase&) = delete;
    HostFileBase& operator=(const HostFileBase&) = delete;
    virtual ~HostFileBase() = default;

    // The object to pass to VwLocalUp.
    HostFile* file() { return &object_.file; }
    // Calls of each operation so far.
    const FileCounts& counts() const { return counts_; }
    // Clears the call counters.
    void reset_counts() { counts_ = FileCounts{}; }
    // The switches; changes take effect at the next operation (host64 also re-sets ops 7/8).
    FileOptions& options() { return options_; }
    void set_options(const FileOptions& o);
    // The host's current position.
    uint64_t position() const { return position_; }
    // Total length of the file in bytes.
    virtual uint64_t length() const = 0;
    // Copies up to n bytes at pos; returns the number copied.
    virtual uint32_t read_at(uint64_t pos, void* buf, uint32_t n) = 0;

    // The operations behind the module's op addresses.
    int32_t op_read(void* buf, uint32_t wanted, uint32_t* delivered);
    int32_t op_seek(uint32_t mode, int64_t pos, bool wide);
    int32_t op_tell(uint32_t* pos);
    int32_t op_tell64(int64_t* pos);
    int32_t op_info(uint32_t what, uint32_t arg);

protected:
    explicit HostFileBase(const FileOptions& o);

private:
    HostFileObject object_{};
    FileOptions options_;
    FileCounts counts_;
    uint64_t position_ = 0;
    uint64_t reads_seen_ = 0;
};

// A host file over bytes in memory (held in a vector of exactly the file's size).
class MemoryFile : public HostFileBase {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes, const FileOptions& o = {});
    uint64_t length() const override { return bytes_.size(); }
    uint32_t read_at(uint64_t pos, void* buf, uint32_t n) override;
    // The bytes served.
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A host file over bytes that the caller keeps, unchanged, for as long as the file is used:
// served where they lie, not copied.
class BorrowedFile : public HostFileBase {
public:
    explicit BorrowedFile(std::span<const uint8_t> bytes, const FileOptions& o = {});
    uint64_t length() const override { return bytes_.size(); }
    uint32_t read_at(uint64_t pos, void* buf, uint32_t n) override;

private:
    std::span<const uint8_t> bytes_;
};

// A host file over a file on disk, read on demand at each position asked (nothing is
// held but the descriptor).
class DiskFile : public HostFileBase {
public:
    // Opens path for reading; ok() tells whether that worked.
    explicit DiskFile(const std::string& path, const FileOptions& o = {});
    ~DiskFile() override;
    bool ok() const { return fd_ >= 0; }
    uint64_t length() const override { return length_; }
    uint32_t read_at(uint64_t pos, void* buf, uint32_t n) override;
    // The errno of the failed open or of the first failed read (0: none failed).
    int error() const { return error_; }
    // True when the path names a regular file (its length is then known).
    bool regular() const { return regular_; }
    // True when the path names a directory.
    bool directory() const { return directory_; }

private:
    int fd_ = -1;
    uint64_t length_ = 0;
    int error_ = 0;
    bool regular_ = false;
    bool directory_ = false;
};

// A host file over the first `cut` bytes of another host file's bytes followed by `tail`
// (a file cut short and closed, say), copying nothing; the source must outlive it.
class PrefixFile : public HostFileBase {
public:
    PrefixFile(HostFileBase& source, uint64_t cut, std::vector<uint8_t> tail = {}, const FileOptions& o = {});
    uint64_t length() const override { return cut_ + tail_.size(); }
    uint32_t read_at(uint64_t pos, void* buf, uint32_t n) override;

private:
    HostFileBase& source_;
    uint64_t cut_;
    std::vector<uint8_t> tail_;
};

// Reads a whole file into memory; false when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>& out);

}  // namespace emfhost
