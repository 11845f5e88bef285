// Triangle shadings in the browser, where there is no cairo: each pixel whose centre lies in
// a triangle takes the colour its corners give there (linear in the triangle, as the
// native mesh draws it); later triangles cover earlier ones.
#include <algorithm>
#include <cmath>

#include "render/image/gradient.h"

namespace emfrender::image {

bool rasterise_gradient(const Gradient& g, double x, double y, double bw, double bh, int w, int h, Image& out) {
    if (w <= 0 || h <= 0 || !(bw > 0) || !(bh > 0)) return false;
    out = Image{};
    out.width = w, out.height = h;
    out.rgba.assign(4 * size_t(w) * size_t(h), 0);
    out.opaque = false;
    const double sx = w / bw, sy = h / bh;
    for (size_t i = 0; i + 3 <= g.corners.size(); i += 3) {
        const Gradient::Corner* c = &g.corners[i];
        // The corners in pixels.
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) px[k] = (c[k].at.x - x) * sx, py[k] = (c[k].at.y - y) * sy;
        const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (!std::isfinite(area) || area == 0) continue;
        // The pixels of the triangle's box inside the image (clamped before they become ints).
        auto pixel = [](double v, int n) { return int(std::clamp(v, 0.0, double(n - 1))); };
        const int x0 = pixel(std::floor(std::min({px[0], px[1], px[2]})), w);
        const int x1 = pixel(std::ceil(std::max({px[0], px[1], px[2]})), w);
        const int y0 = pixel(std::floor(std::min({py[0], py[1], py[2]})), h);
        const int y1 = pixel(std::ceil(std::max({py[0], py[1], py[2]})), h);
        for (int yy = y0; yy <= y1; ++yy) {
            for (int xx = x0; xx <= x1; ++xx) {
                const double qx = xx + 0.5, qy = yy + 0.5;
                // Barycentric weights of the pixel's centre.
                const double w0 = ((px[1] - qx) * (py[2] - qy) - (px[2] - qx) * (py[1] - qy)) / area;
                const double w1 = ((px[2] - qx) * (py[0] - qy) - (px[0] - qx) * (py[2] - qy)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                uint8_t* o = out.rgba.data() + 4 * (size_t(yy) * size_t(w) + size_t(xx));
                auto mix = [&](uint8_t a, uint8_t b, uint8_t d) {
                    return uint8_t(std::clamp(std::lround(w0 * a + w1 * b + w2 * d), 0L, 255L));
                };
                o[0] = mix(c[0].colour.r, c[1].colour.r, c[2].colour.r);
                o[1] = mix(c[0].colour.g, c[1].colour.g, c[2].colour.g);
                o[2] = mix(c[0].colour.b, c[1].colour.b, c[2].colour.b);
                o[3] = mix(c[0].colour.a, c[1].colour.a, c[2].colour.a);
            }
        }
    }
    return true;
}

}  // namespace emfrender::image
