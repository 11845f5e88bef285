/*
 * Locates the filter module on disk and loads it for commands that need it complete. find_module
 * only chooses a path, while load_filter_module builds on it, loads the file and prints the reason
 * for a failure. Both return an empty path when they fail.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "commands.h"

namespace fs = std::filesystem;

std::string find_module(const std::string& explicit_path, std::string& error) {
    std::error_code ec;
    if (!explicit_path.empty()) {
        // A path given by the user is final: if it is not a regular file, the search below is not
        // tried.
        if (fs::is_regular_file(explicit_path, ec)) return explicit_path;
        error = "the module " + explicit_path + " does not exist or is not a file";
        return "";
    }
    std::vector<fs::path> places;
    if (const char* env = std::getenv("EMFILTER_MODULE"); env && *env) places.emplace_back(env);
    // Linux's link to the running executable; if it cannot be read, only the environment's path is
    // left to try.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = self.parent_path();
        places.push_back(dir / "libemfilter.so");
        places.push_back((dir / EMFILTER_BIN_TO_LIB / "libemfilter.so").lexically_normal());
    }
    for (const fs::path& p : places)
        if (fs::is_regular_file(p, ec)) return p.string();
    error = "libemfilter.so was not found";
    for (size_t i = 0; i < places.size(); ++i) error += (i ? ", " : " (looked at ") + places[i].string();
    if (!places.empty()) error += ")";
    error += "; give its path with --module PATH";
    return "";
}

std::string load_filter_module(const std::string& explicit_path, emfhost::LoadedModule& out) {
    std::string error;
    std::string path = find_module(explicit_path, error);
    if (path.empty()) {
        std::fprintf(stderr, "emfilter: %s\n", error.c_str());
        return "";
    }
    out = emfhost::load_module(path);
    // Accepts only a module with no failure, whereas run_info also reports on an incomplete one.
    if (out.ok()) return path;
    std::string detail = out.error;
    for (const std::string& m : out.missing) detail += (detail.empty() ? "missing " : ", missing ") + m;
    std::fprintf(stderr, "emfilter: cannot load the filter module %s: %s\n", path.c_str(), detail.c_str());
    return "";
}
