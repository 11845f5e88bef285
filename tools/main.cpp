#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: emfilter COMMAND [OPTIONS] ...\n"
                 "\n"
                 "Drives the EMF import filter module (libemfilter.so) the way a host engine does.\n"
                 "\n"
                 "commands:\n"
                 "  trace FILE.emf   convert FILE.emf and print one line per host routine call\n"
                 "  info             print the module's VwGetInfo answers and its entry table\n"
                 "  images FILE.emf  the embedded images of FILE.emf\n"
                 "  svg FILE.emf     FILE.emf drawn as an SVG document\n"
                 "  png FILE.emf     FILE.emf drawn as a PNG image\n"
                 "\n"
                 "'emfilter COMMAND --help' describes the options of a command.\n"
                 "Version " EMFILTER_VERSION ".\n");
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
    if (!std::strcmp(cmd, "--version")) {
        std::printf("emfilter " EMFILTER_VERSION "\n");
        return kExitOk;
    }
    if (!std::strcmp(cmd, "trace")) return run_trace(argc - 1, argv + 1);
    if (!std::strcmp(cmd, "info")) return run_info(argc - 1, argv + 1);
    if (!std::strcmp(cmd, "images")) return run_images(argc - 1, argv + 1);
    if (!std::strcmp(cmd, "svg")) return run_svg(argc - 1, argv + 1);
    if (!std::strcmp(cmd, "png")) return run_png(argc - 1, argv + 1);
    std::fprintf(stderr, "emfilter: unknown command '%s'\n\n", cmd);
    usage(stderr);
    return kExitUsage;
}
