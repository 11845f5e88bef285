#pragma once
// The PNG writer's picture in the form of a browser screenshot, to set the two side by side.

#include "render/scene/scene.h"
#include "tests/browser/support/browser.h"

namespace emftest::browser {

// The PNG writer's picture of the scene, w by h pixels, as RGB on white.
Screenshot rasterised(const emfrender::Scene& scene, int w, int h);

}  // namespace emftest::browser
