/*
 * Implements the host file that the module reaches through a table of function pointers, with
 * selectable faults and several sources of bytes. Each callback finds the owning HostFileBase from
 * the HostFile pointer and forwards to an op method, which counts the call, applies the options
 * and keeps the position. op_read gets its bytes from read_at, which takes an explicit offset and
 * returns how many it delivered, so the sources over memory, disk or another file's prefix need no
 * position of their own. read_file stands apart and loads a whole file into a vector.
 */
#include "host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace emfhost {
namespace {

// The cast relies on the HostFile being the first member of a HostFileObject, which the
// static_assert in the constructor checks. A HostFile that is not embedded in such an object must
// not reach these callbacks.
HostFileBase& owner_of(HostFile* f) { return *reinterpret_cast<HostFileObject*>(f)->owner; }

int32_t file_read(HostFile* f, void* buf, uint32_t wanted, uint32_t* delivered) {
    return owner_of(f).op_read(buf, wanted, delivered);
}
// The position is widened without sign here; op_seek turns it into a signed offset for the
// relative modes.
int32_t file_seek(HostFile* f, uint32_t mode, uint32_t pos) { return owner_of(f).op_seek(mode, int64_t(pos), false); }
int32_t file_tell(HostFile* f, uint32_t* pos) { return owner_of(f).op_tell(pos); }
int32_t file_info(HostFile* f, uint32_t what, uint32_t arg) { return owner_of(f).op_info(what, arg); }
int32_t file_seek64(HostFile* f, uint32_t mode, int64_t pos) { return owner_of(f).op_seek(mode, pos, true); }
int32_t file_tell64(HostFile* f, int64_t* pos) { return owner_of(f).op_tell64(pos); }
// Op 6 is never called by the module; the embedded image stream copies its address.
int32_t file_op_six(HostFile*) { return 0; }

// Erases the signature so that different functions fit one table. A caller must cast the entry
// back to its real type before calling it.
template <class Fn> VwProc as_proc(Fn fn) { return reinterpret_cast<VwProc>(fn); }

}  // namespace

HostFileBase::HostFileBase(const FileOptions& o) {
    static_assert(offsetof(HostFileObject, file) == 0);
    object_.owner = this;
    // The typed locals make the compiler check each callback's signature before as_proc erases it.
    HostRead r = &file_read;
    HostSeek s = &file_seek;
    HostTell t = &file_tell;
    HostInfo i = &file_info;
    object_.file.ops[EMF_FILE_OP_READ] = as_proc(r);
    object_.file.ops[EMF_FILE_OP_SEEK] = as_proc(s);
    object_.file.ops[EMF_FILE_OP_TELL] = as_proc(t);
    object_.file.ops[EMF_FILE_OP_INFO] = as_proc(i);
    object_.file.ops[EMF_FILE_OP_SIX] = as_proc(&file_op_six);
    set_options(o);
}

// Can be called again on a live file: the 64-bit entries are filled or cleared to match, while
// position and counts stay as they are.
void HostFileBase::set_options(const FileOptions& o) {
    options_ = o;
    HostSeek64 s = &file_seek64;
    HostTell64 t = &file_tell64;
    object_.file.ops[EMF_FILE_OP_SEEK64] = o.host64 ? as_proc(s) : nullptr;
    object_.file.ops[EMF_FILE_OP_TELL64] = o.host64 ? as_proc(t) : nullptr;
}

int32_t HostFileBase::op_read(void* buf, uint32_t wanted, uint32_t* delivered) {
    ++counts_.reads;
    ++reads_seen_;
    // The count starts at one and zero turns the fault off: with fail_nth_read 3, only the third
    // read fails and the fourth works again. A failed read leaves the position unchanged.
    bool fail = options_.fail_reads || (options_.fail_nth_read != 0 && reads_seen_ == options_.fail_nth_read);
    if (fail) {
        if (delivered) *delivered = 0;
        return -1;
    }
    uint32_t n = wanted;
    // A capped read still succeeds: with max_read 100, a request for 512 delivers at most 100 and
    // returns 0, so the caller must look at the delivered count.
    if (options_.max_read != 0 && n > options_.max_read) n = options_.max_read;
    // Reading at or past the end is a success with zero bytes, not an error.
    uint32_t got = position_ < length() ? read_at(position_, buf, n) : 0;
    position_ += got;
    counts_.bytes_delivered += got;
    if (delivered) *delivered = got;
    return 0;
}

int32_t HostFileBase::op_seek(uint32_t mode, int64_t pos, bool wide) {
    if (wide) ++counts_.seeks64;
    else ++counts_.seeks;
    if (options_.fail_seeks) return -1;
    int64_t base = 0;
    if (mode == 1) base = int64_t(position_);
    else if (mode == 2) base = int64_t(length());
    else if (mode != 0) return -1;
    // Relative modes take a 32-bit position as a signed offset.
    int64_t offset = (!wide && mode != 0) ? int64_t(int32_t(uint32_t(pos))) : pos;
    // For a 32-bit seek with mode 2 and pos 0xFFFFFFF0, the offset is -16, so a 1000-byte file
    // lands at 984. A target beyond the end is accepted and later reads deliver nothing; only a
    // negative one is refused, leaving the position alone.
    int64_t target = base + offset;
    if (target < 0) return -1;
    position_ = uint64_t(target);
    return 0;
}

int32_t HostFileBase::op_tell(uint32_t* pos) {
    ++counts_.tells;
    if (pos) *pos = uint32_t(position_);
    return 0;
}

int32_t HostFileBase::op_tell64(int64_t* pos) {
    ++counts_.tells64;
    if (pos) *pos = int64_t(position_);
    return 0;
}

int32_t HostFileBase::op_info(uint32_t what, uint32_t) {
    ++counts_.infos;
    // info64_without_ops answers yes even while the 64-bit table entries are null, which lets a
    // run exercise that mismatch.
    if (what == EMF_FILE_INFO_64BIT && (options_.host64 || options_.info64_without_ops)) return 0;
    return -1;
}

namespace {

// Up to n bytes of `bytes` from pos into buf; how many.
uint32_t copy_out(std::span<const uint8_t> bytes, uint64_t pos, void* buf, uint32_t n) {
    if (pos >= bytes.size()) return 0;
    // The check above keeps this subtraction from wrapping, and comparing in 64 bits before
    // narrowing keeps a large remainder from being cut.
    uint64_t left = bytes.size() - pos;
    uint32_t got = left < n ? uint32_t(left) : n;
    if (got) std::memcpy(buf, bytes.data() + pos, got);
    return got;
}

}  // namespace

MemoryFile::MemoryFile(std::vector<uint8_t> bytes, const FileOptions& o) : HostFileBase(o), bytes_(std::move(bytes)) {}

uint32_t MemoryFile::read_at(uint64_t pos, void* buf, uint32_t n) { return copy_out(bytes_, pos, buf, n); }

BorrowedFile::BorrowedFile(std::span<const uint8_t> bytes, const FileOptions& o) : HostFileBase(o), bytes_(bytes) {}

uint32_t BorrowedFile::read_at(uint64_t pos, void* buf, uint32_t n) { return copy_out(bytes_, pos, buf, n); }

DiskFile::DiskFile(const std::string& path, const FileOptions& o) : HostFileBase(o) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        regular_ = S_ISREG(st.st_mode);
        directory_ = S_ISDIR(st.st_mode);
        if (regular_ && st.st_size > 0) length_ = uint64_t(st.st_size);
    }
}

DiskFile::~DiskFile() {
    if (fd_ >= 0) ::close(fd_);
}

uint32_t DiskFile::read_at(uint64_t pos, void* buf, uint32_t n) {
    if (fd_ < 0 || pos >= length_) return 0;
    uint64_t left = length_ - pos;
    if (n > left) n = uint32_t(left);
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t got = 0;
    while (got < n) {
        // pread may deliver less than asked, so the loop goes on from pos + got. The explicit
        // offset leaves the descriptor's own offset untouched.
        ssize_t r = ::pread(fd_, out + got, n - got, off_t(pos + got));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended before the length taken at opening. On an error the first
        // errno is kept, and the bytes already read are still returned.
        if (r <= 0) {
            if (r < 0 && error_ == 0) error_ = errno;
            break;
        }
        got += uint32_t(r);
    }
    return got;
}

// The cut is clamped to the source's length, so the tail directly follows real bytes: a cut of 500
// on a 300-byte source becomes 300.
PrefixFile::PrefixFile(HostFileBase& source, uint64_t cut, std::vector<uint8_t> tail, const FileOptions& o)
    : HostFileBase(o), source_(source), cut_(cut < source.length() ? cut : source.length()), tail_(std::move(tail)) {}

uint32_t PrefixFile::read_at(uint64_t pos, void* buf, uint32_t n) {
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t got = 0;
    if (pos < cut_) {
        uint64_t left = cut_ - pos;
        // Calls read_at directly, so the source's own position, counts and read faults play no
        // part.
        got = source_.read_at(pos, out, left < n ? uint32_t(left) : n);
        // A source that stops short of the cut ends the read here; going on would place tail bytes
        // at the wrong offset.
        if (got < n && pos + got < cut_) return got;
    }
    uint64_t at = pos + got;
    // With cut 10, a 4-byte tail, pos 8 and n 10, the source gives 2 bytes, then off is 0 and 4
    // tail bytes follow, so 6 are returned. A pos past the cut skips the source and starts inside
    // the tail.
    if (at >= cut_ && at - cut_ < tail_.size() && got < n) {
        uint64_t off = at - cut_;
        uint64_t left = tail_.size() - off;
        uint32_t more = left < n - got ? uint32_t(left) : n - got;
        std::memcpy(out + got, tail_.data() + off, more);
        got += more;
    }
    return got;
}

// If the file cannot be opened, out keeps its old content; after a read error it holds the bytes
// read so far and the result is false.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) out.insert(out.end(), chunk, chunk + got);
    bool ok = !std::ferror(fp);
    std::fclose(fp);
    return ok;
}

}  // namespace emfhost
