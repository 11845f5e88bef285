// Every corpus file that carries EMF+ records is drawn from them (no stream given up, some
// drawing made), through both writers, and the GDI fallback option draws it too.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fixture.h"
#include "support.h"

namespace {

// Whether an EMF file has a comment record whose data starts with "EMF+".
bool carries_emfplus(const std::vector<uint8_t>& d) {
    auto u32 = [&d](size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
    };
    for (size_t at = 0; d.size() - at >= 16;) {
        uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || size > d.size() - at) return false;
        if (type == 70 && size >= 16 && u32(at + 12) == 0x2B464D45) return true;
        at += size;
    }
    return false;
}

TEST(EmfPlusCorpus, EveryFileWithEmfPlusIsDrawnFromItsRecords) {
    if (emftest::corpus_dir().empty()) GTEST_SKIP() << "no corpus at " << EMF_CORPUS_DIR;
    int files = 0;
    for (const std::string& path : emftest::corpus_files("real")) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!carries_emfplus(bytes)) continue;
        ++files;
        for (bool fallback : {false, true}) {
            emfrender::SceneOptions options;
            options.gdi_fallback = fallback;
            emfrender::Scene scene;
            emfrender::build_scene(emftest::module(), bytes, scene, options);
            for (const auto& w : scene.warnings)
                EXPECT_EQ(w.text.find("cannot be followed"), std::string::npos) << path << ": " << w.text;
            std::string png, error;
            EXPECT_TRUE(emfrender::write_png(scene, 200, 150, true, png, error)) << path << ": " << error;
            EXPECT_FALSE(emfrender::write_svg(scene).empty()) << path;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
