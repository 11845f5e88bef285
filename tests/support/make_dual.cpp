// Writes the dual test file of the EMF+ record builder (green through its EMF+ records, blue
// through its GDI fallback), for the tests of programs outside this build's C++ tests.
// usage: emftest-make-dual OUT.emf
#include <cstdio>
#include <vector>

#include "emfplus_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: emftest-make-dual OUT.emf\n", stderr);
        return 2;
    }
    std::vector<uint8_t> bytes = emftest::dual_sample();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
