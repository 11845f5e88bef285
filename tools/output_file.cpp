#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// The temporary files being written, for the handler of the signals that end the process:
// a slot is free (0), being filled or emptied (1), or holds a path to remove (2). One per
// writing thread is enough; a file that finds none is written without that protection.
// The table is constant-initialised (zero, in .bss), so that its 4 MiB are not touched
// before a file is written: an initialiser that ran at start-up would fault in every page.
constexpr int kSlots = 1100;
struct Pending {
    std::atomic<int> state{0};
    char path[PATH_MAX] = {};
};
constinit Pending g_pending[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_pending() {
    for (Pending& p : g_pending)
        if (p.state.load(std::memory_order_acquire) == 2) unlink(p.path);
}

extern "C" void remove_pending_and_end(int sig) {
    remove_pending();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Installs the handler once, for the signals that are not ignored (nohup's stay ignored).
void watch_signals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kSignals) {
            struct sigaction old {};
            if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
            struct sigaction sa {};
            sa.sa_handler = remove_pending_and_end;
            sigemptyset(&sa.sa_mask);
            sigaction(sig, &sa, nullptr);
        }
    });
}

int claim_slot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    watch_signals();
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (!g_pending[i].state.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) continue;
        std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
        g_pending[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void release_slot(int slot) {
    if (slot < 0) return;
    g_pending[slot].state.store(0, std::memory_order_release);
}

// The permissions of a new file, as open() would give them under the process's umask.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temp = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    fd_ = mkstemp(temp.data());
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    temp_ = temp;
    slot_ = claim_slot(temp_);
    if (fchmod(fd_, new_file_mode()) != 0) fail(errno);
}

OutputFile::~OutputFile() {
    if (!done_) fail(ECANCELED);
}

void OutputFile::fail(int err) {
    if (error_.empty()) error_ = std::strerror(err);
    if (fd_ >= 0) close(fd_), fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str()), temp_.clear();
    release_slot(slot_), slot_ = -1;
    done_ = true;
}

namespace {

// Writes all of data to fd; 0, or the errno of the failure.
int write_all(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return 0;
}

}  // namespace

bool OutputFile::write(std::string_view data) {
    if (fd_ < 0) return false;
    if (int err = write_all(fd_, data)) {
        fail(err);
        return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || rename(temp_.c_str(), path_.c_str()) != 0) {
        fail(errno);
        return false;
    }
    temp_.clear();
    release_slot(slot_), slot_ = -1;
    done_ = true;
    return true;
}

void remove_pending_outputs() { remove_pending(); }

bool write_whole_file(const std::string& path, std::string_view data, std::string& why) {
    OutputFile out(path);
    if (out.write(data) && out.commit()) return true;
    why = out.error();
    return false;
}

SpillFile::~SpillFile() {
    if (fd_ >= 0) close(fd_);
}

bool SpillFile::write(std::string_view data) {
    if (!error_.empty()) return false;
    if (fd_ < 0) {
        // The folder asked for (which may not be made yet), else the temporary folder.
        const char* t = std::getenv("TMPDIR");
        const std::string temp = t && *t ? t : "/tmp";
        for (const std::string& dir : {folder_.empty() ? temp : folder_, temp}) {
#ifdef O_TMPFILE
            fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
            if (fd_ < 0) {
                // A file system without unnamed files: a named one, unlinked at once.
                std::string name = dir + "/.emfilter-spill-XXXXXX";
                fd_ = mkostemp(name.data(), O_CLOEXEC);
                if (fd_ >= 0) unlink(name.c_str());
            }
            if (fd_ >= 0) break;
        }
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            return false;
        }
    }
    if (int err = write_all(fd_, data)) {
        error_ = std::strerror(err);
        return false;
    }
    return true;
}

bool SpillFile::read_back(const std::function<bool(std::string_view)>& out) {
    if (!error_.empty()) return false;
    if (fd_ < 0) return true;
    std::string buf(size_t(1) << 20, '\0');
    for (off_t at = 0;;) {
        ssize_t n = pread(fd_, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (!out(std::string_view(buf.data(), size_t(n)))) return false;
        at += n;
    }
}
