// Writes the renderer's stress patterns as seeds of the render fuzzer, each with its option
// byte: the wide pen over many tiny triangles and the many-triangle poly-polygon at sizes the
// fuzzer's input limit takes, drawn small, and a small picture drawn large.
// usage: fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render_patterns.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    struct Seed {
        const char* name;
        std::vector<uint8_t> emf;
        uint8_t knobs;
    };
    const Seed seeds[] = {
        {"wide_pen_1000", emfbench::wide_pen_triangles(1000), 0x10},
        {"wide_pen_3000", emfbench::wide_pen_triangles(3000), 0x10},
        {"wide_pen_3000_large", emfbench::wide_pen_triangles(3000), 0x80 | 0x20},
        {"polypolygon_10000", emfbench::polypolygon_triangles(10000), 0x10},
        {"wide_polyline_20000", emfbench::wide_pen_polyline(20000), 0x10},
        {"small_picture_large", emfbench::small_picture(), 0x80 | 0x3F},
    };
    for (const Seed& s : seeds) {
        std::ofstream f(std::string(argv[1]) + "/" + s.name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(s.emf.data()), std::streamsize(s.emf.size()));
        f.put(char(s.knobs));
        if (!f) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", argv[1], s.name);
            return 1;
        }
    }
    return 0;
}
