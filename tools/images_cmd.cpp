#include <cstdio>

#include "commands.h"

int run_images(int, char**) {
    std::fprintf(stderr, "emfilter images: not available yet\n");
    return kExitUsage;
}
