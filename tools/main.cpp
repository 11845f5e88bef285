/*
 * Entry point that picks a command by its first argument and hands it the rest. main answers help
 * and version requests itself, looks the name up in kCommands, lets split_values bring the
 * arguments to one spelling, and calls the command's run function with an argv-like array. The
 * commands therefore need to parse only the separate form of an option and its value, and the
 * table's list of valued options decides what is split.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

// Goes to stdout when help was asked for and to stderr after a mistake. The text is itself the
// format string, so a percent sign added to it must be doubled.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: emfilter COMMAND [OPTIONS] ...\n"
                 "\n"
                 "Drives the EMF import filter module (libemfilter.so) the way a host engine does,\n"
                 "and draws EMF pictures as SVG, PNG and PDF.\n"
                 "\n"
                 "commands:\n"
                 "  trace FILE.emf    convert FILE.emf and print one line per host routine call\n"
                 "  info              print the module's VwGetInfo answers and its entry table\n"
                 "  images FILE.emf   the embedded images of FILE.emf\n"
                 "  svg FILE.emf      FILE.emf drawn as an SVG document\n"
                 "  png FILE.emf      FILE.emf drawn as a PNG image\n"
                 "  pdf FILE.emf      FILE.emf drawn as a PDF document\n"
                 "  convert IN... -o OUT  SVG, PNG or PDF as OUT's extension (or --format) says\n"
                 "\n"
                 "'emfilter COMMAND --help' describes the options of a command. Every command also\n"
                 "takes --version, '--option=value' for '--option value', and '-oPATH' for '-o PATH'.\n"
                 "Version " EMFILTER_VERSION ".\n");
}

struct Command {
    const char* name;
    int (*run)(int, char**);
    // The options that take a value, which may also be written --name=value or -xVALUE.
    std::vector<std::string> valued;
};

// Must stay above kCommands, which copies it while being initialised; objects in one source file
// are initialised in the order they are defined.
const std::vector<std::string> kRenderValued = {"-o",     "--output", "--module", "-j",           "--jobs", "--width",
                                                "--height", "--dpi",  "--zoom",   "--background", "--format", "-f"};

const Command kCommands[] = {
    {"trace", run_trace, {"--break-every", "--option112", "--module"}},
    {"info", run_info, {"--module"}},
    {"images", run_images, {"-o", "--output", "--module"}},
    {"svg", run_svg, kRenderValued},
    {"png", run_png, kRenderValued},
    {"pdf", run_pdf, kRenderValued},
    {"convert", run_convert, kRenderValued},
};

bool takes_value(const Command& c, const std::string& name) {
    for (const std::string& v : c.valued)
        if (v == name) return true;
    return false;
}

// The arguments with '--name=value' and '-xVALUE' split in two for the options that take a
// value; nothing after '--' is touched.
std::vector<std::string> split_values(const Command& c, int argc, char** argv) {
    std::vector<std::string> out;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Element 0 is the command name and is kept whole, as is everything once "--" has been
        // seen.
        if (i == 0 || !options) {
            out.push_back(a);
            continue;
        }
        // The "--" itself matches neither split below and is passed on, so the command still sees
        // where its options end.
        if (a == "--") options = false;
        size_t eq = a.find('=');
        // Only the first '=' splits: "--output=a=b.svg" becomes "--output" and "a=b.svg". An
        // option not listed as valued stays in one piece for the command to judge.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos && takes_value(c, a.substr(0, eq))) {
            out.push_back(a.substr(0, eq));
            out.push_back(a.substr(eq + 1));
        } else if (a.size() > 2 && a[0] == '-' && a[1] != '-' && takes_value(c, a.substr(0, 2))) {
            out.push_back(a.substr(0, 2));
            out.push_back(a.substr(2));
        } else {
            out.push_back(a);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return kExitUsage;
    }
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "-h") || !std::strcmp(cmd, "--help") || !std::strcmp(cmd, "help")) {
        usage(stdout);
        return kExitOk;
    }
    if (!std::strcmp(cmd, "--version") || !std::strcmp(cmd, "-V")) {
        std::printf("emfilter " EMFILTER_VERSION "\n");
        return kExitOk;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(cmd, c.name)) continue;
        std::vector<std::string> args = split_values(c, argc - 1, argv + 1);
        // Looked for before the command runs, so --version wins over other arguments wherever it
        // stands ahead of "--".
        for (const std::string& a : args) {
            if (a == "--") break;
            if (a == "--version") {
                std::printf("emfilter %s " EMFILTER_VERSION "\n", c.name);
                return kExitOk;
            }
        }
        // The pointers lead into the strings of args, which must stay alive and unresized until
        // run returns. The closing null matches argv's own convention and is not counted in the
        // size passed.
        std::vector<char*> ptrs;
        for (std::string& a : args) ptrs.push_back(a.data());
        ptrs.push_back(nullptr);
        return c.run(int(args.size()), ptrs.data());
    }
    std::fprintf(stderr, "emfilter: unknown command '%s'\n\n", cmd);
    usage(stderr);
    return kExitUsage;
}
