// A picture that cairo cannot draw whole is reported as failed with cairo's reason, never
// written as a cut picture.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/render.h"

namespace {

// A 100 x 100 frame with one red bitmap across it, `w` pixels wide and one high.
emfrender::Scene scene_with_bitmap(int32_t w) {
    emfrender::Scene s;
    s.frame_w = s.frame_h = 100;
    emfrender::Image img;
    img.width = w, img.height = 1;
    img.rgba.assign(size_t(w) * 4, 255);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 1] = img.rgba[i + 2] = 0;
    s.images.push_back(img);
    emfrender::ImageOp op;
    op.image = 0;
    op.src_w = w, op.src_h = 1;
    op.u_x = 100, op.v_y = 100;
    s.placed.push_back(op);
    s.ops.push_back({emfrender::OpKind::Image, 0, -1, emfrender::Blend::Normal});
    return s;
}

TEST(Failure, ABitmapCairoCannotHoldFailsThePictureWithTheReason) {
    std::string png, error;
    ASSERT_TRUE(emfrender::write_png(scene_with_bitmap(64), 50, 50, true, png, error)) << error;
    EXPECT_FALSE(png.empty());
    // Wider than cairo's largest surface (32767 pixels a side).
    png.clear();
    EXPECT_FALSE(emfrender::write_png(scene_with_bitmap(40000), 50, 50, true, png, error));
    EXPECT_TRUE(png.empty());
    EXPECT_NE(error.find("invalid value"), std::string::npos) << error;
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(emfrender::rasterise(scene_with_bitmap(40000), 50, 50, true, rgba));
    std::string pdf;
    EXPECT_FALSE(emfrender::write_pdf(scene_with_bitmap(40000), pdf, error));
    EXPECT_TRUE(pdf.empty());
}

TEST(Failure, ASizeBeyondTheLargestIsRefusedWithTheLimit) {
    std::string png, error;
    EXPECT_FALSE(emfrender::write_png(scene_with_bitmap(4), emfrender::kMaxPngSide + 1, 10, true, png, error));
    EXPECT_NE(error.find(std::to_string(emfrender::kMaxPngSide)), std::string::npos) << error;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EMF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define EMF_SANITIZED 1
#endif
#endif

#ifndef EMF_SANITIZED
// Draws the largest PNG with the address space limited to `bytes`; exits 0 when the writer
// reported the failure (printing its reason), 1 when it claimed success.
[[noreturn]] void draw_largest_within(rlim_t bytes) {
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
    std::string png, error;
    bool made =
        emfrender::write_png(scene_with_bitmap(4), emfrender::kMaxPngSide, emfrender::kMaxPngSide, true, png, error);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(made ? 1 : 0);
}
#endif

TEST(Failure, ARasterThatCannotBeAllocatedIsReportedAsOutOfMemory) {
#ifdef EMF_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtimes reserve more address space than the limit allows";
#else
    // In a child process whose address space is too small for a 16384 x 16384 raster (1 GiB).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(draw_largest_within(512u << 20), ::testing::ExitedWithCode(0), "out of memory");
#endif
}

}  // namespace
