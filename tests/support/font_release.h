#pragma once
// The renderer's process-wide font caches released once every test of the program has run
// (so that leak checks see none): registered once in a test program that includes this.

#include <gtest/gtest.h>

#include "render/text/text.h"

namespace emftest {

class FontRelease : public ::testing::Environment {
public:
    void TearDown() override { emfrender::text::release_process_fonts(); }
};

inline const ::testing::Environment* const kFontRelease = ::testing::AddGlobalTestEnvironment(new FontRelease);

}  // namespace emftest
