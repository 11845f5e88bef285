// Every bitmap and pattern brush of the shared corpus goes through the image builder and both
// writers without a fault; the real files' bitmaps all decode without a warning.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>

#include "image_fixtures.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus_files() {
    std::vector<std::string> out;
    for (const char* sub : {"real", "corrupted"}) {
        fs::path dir = fs::path(EMF_CORPUS_DIR) / sub;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Corpus, EveryImageDecodesOrWarnsAndBothWritersDrawIt) {
    std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << EMF_CORPUS_DIR;
    size_t drawn = 0;
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        rimagetest::Converted r = rimagetest::convert_images(bytes);
        const bool real = path.find("/real/") != std::string::npos;
        if (real) {
            // Monochrome brushes larger than the filter's 16 by 8 pattern block are known.
            for (const auto& w : r.scene.warnings)
                if (w.text.find("pixels its block holds") == std::string::npos) ADD_FAILURE() << path << ": " << w.text;
            for (int32_t tile : r.tiles) EXPECT_GE(tile, 0) << path;
        }
        // Both writers, on a small canvas that the placements may well miss.
        rimagetest::draw_with_cairo(r.scene, 32, 32);
        std::string svg;
        for (size_t i = 0; i < r.ops.size(); ++i) emfrender::image::write_svg(svg, r.ops[i], r.scene, "", r.blends[i]);
        EXPECT_EQ(svg.empty(), r.ops.empty()) << path;
        drawn += r.ops.size();
    }
    EXPECT_GT(drawn, 0u);
}

}  // namespace
