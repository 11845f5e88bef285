/*
 * Turns an SVG string into RGB pixels by running an outside renderer, either headless Chromium or
 * rsvg-convert, and decoding the PNG it leaves behind. Both paths work in a fresh temporary
 * folder: the SVG is written there, the program runs, read_png loads the result and the folder is
 * removed. The find functions return an empty string when no program is found, so callers test
 * that before asking for a picture. Failures come back as false with a message in the error
 * argument.
 */
#include "tests/browser/support/browser.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace emftest::browser {
namespace {

namespace fs = std::filesystem;

// The execute permission is tested for the current process; an empty path is refused first.
bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

// Runs argv with the environment changes, output discarded; the exit status, or -1 on a timeout.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env_overrides, int timeout_s) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool overridden = false;
        // The comparison covers the name and its equals sign, so an override of HOME= replaces
        // HOME but leaves a variable such as HOMEDIR alone.
        for (const std::string& o : env_overrides)
            overridden = overridden || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!overridden) env.push_back(entry);
    }
    for (const std::string& o : env_overrides) env.push_back(o);
    // These arrays point into the strings of argv and env, so neither vector may change from here
    // until execve. Building them before the fork also leaves the child only simple system calls
    // to make.
    std::vector<char*> argp, envp;
    for (const std::string& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
    argp.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
        execve(argp[0], argp.data(), envp.data());
        // Reached only if execve fails. _exit ends the child without running the parent's exit
        // handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    // The steady clock keeps the timeout right even if the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        // Death by a signal is reported as 128 plus its number, so signal 9 gives 137; -2 means
        // that fork or waitpid itself failed.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -2;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waiting again after the kill reaps the child, which would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::string find_chromium() {
    // A non-empty setting is final: if it names no executable, the result is empty and PATH is not
    // searched.
    if (const char* set = std::getenv("EMFILTER_CHROMIUM"); set != nullptr && *set != 0)
        return executable(set) ? std::string(set) : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // Names form the outer loop, so chromium-headless-shell anywhere on PATH wins over chromium in
    // an earlier folder.
    for (const char* name : {"chromium-headless-shell", "chromium"}) {
        size_t start = 0;
        // With start equal to the size, substr yields an empty entry, which is skipped, and the
        // next start ends the loop.
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
            start = end + 1;
        }
    }
    return {};
}

bool screenshot_svg(const std::string& chromium, const std::string& svg, int w, int h, Screenshot& out,
                    std::string& error) {
    const char* tmp_env = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp_env != nullptr && *tmp_env ? tmp_env : "/tmp") + "/emf-browser.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data()) == nullptr) {
        error = "cannot make a temporary folder";
        return false;
    }
    fs::path dir = buf.data();
    // A private home and profile keep the user's own browser settings out of the picture and leave
    // nothing behind in them.
    fs::path home = dir / "home";
    std::error_code ec;
    fs::create_directories(home / ".config", ec);
    fs::create_directories(home / ".cache", ec);
    // The page refers to the drawing by relative name, so both files must share a folder. Zero
    // margins and an explicit image size put the drawing's corner at pixel (0, 0).
    bool ok = write_file(dir / "drawing.svg", svg) &&
              write_file(dir / "page.html",
                         "<!doctype html><html><head><style>html,body{margin:0;background:#fff;overflow:hidden}"
                         "img{display:block;width:" + std::to_string(w) + "px;height:" + std::to_string(h) +
                             "px}</style></head><body><img src=\"drawing.svg\"></body></html>\n");
    if (!ok) {
        error = "cannot write the page";
        fs::remove_all(dir, ec);
        return false;
    }
    fs::path shot = dir / "shot.png";
    std::vector<std::string> argv = {chromium, "--headless"};
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    for (const char* flag : {"--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync", "--hide-scrollbars"})
        argv.push_back(flag);
    argv.push_back("--user-data-dir=" + (dir / "profile").string());
    argv.push_back("--window-size=" + std::to_string(w) + "," + std::to_string(h));
    argv.push_back("--screenshot=" + shot.string());
    argv.push_back("file://" + (dir / "page.html").string());
    int status = run(argv,
                     {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                      "XDG_CACHE_HOME=" + (home / ".cache").string()},
                     60);
    if (status != 0) {
        error = status == -1 ? "the browser took longer than a minute" : "the browser exited with " + std::to_string(status);
        fs::remove_all(dir, ec);
        return false;
    }
    // The picture must be read before the folder holding it is removed.
    ok = read_png(shot.string(), out, error);
    fs::remove_all(dir, ec);
    return ok;
}

// Looks only in two fixed folders, not along PATH.
std::string find_rsvg() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
        std::string path = std::string(dir) + "rsvg-convert";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

bool rsvg_svg(const std::string& rsvg, const std::string& svg, int w, int h, Screenshot& out, std::string& error) {
    std::string dir = (fs::temp_directory_path() / "emf-rsvg-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        error = "no temporary folder";
        return false;
    }
    const std::string in = dir + "/in.svg", png = dir + "/out.png";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the command reads it.
    std::ofstream(in, std::ios::binary) << svg;
    // The white background matches the one the Chromium page sets, so transparent areas compare
    // alike.
    const std::string cmd = "'" + rsvg + "' -b white -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o '" +
                            png + "' '" + in + "'";
    bool ok = std::system(cmd.c_str()) == 0;
    if (!ok) error = "rsvg-convert failed";
    else ok = read_png(png, out, error);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok;
}

bool read_png(const std::string& path, Screenshot& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Setting the format between the two libpng calls makes it convert any PNG to 8-bit RGB, three
    // bytes a pixel: 480000 bytes for 400 by 400.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width), out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // With no alpha in the output, transparent pixels are blended onto this colour. The row stride
    // of 0 below means tightly packed rows.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace emftest::browser
