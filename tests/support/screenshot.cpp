/*
 * Decodes an image into packed RGB bytes, then averages patches of them; load has to succeed
 * before mean finds any pixels.
 */
#include "tests/support/screenshot.h"

#include <stb/stb_image.h>

namespace rbtest {

bool Screenshot::load(const std::string& path) {
    int n = 0;
    unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!d) return false;
    px.assign(d, d + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(d);
    return true;
}

rb::Vec3 Screenshot::mean(int x, int y, int r) const {
    rb::Vec3 s{};
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i) {
            // Pixels outside the picture are left out of n too, so with r = 1 a patch at a corner
            // averages 4 pixels, not 9.
            if (i < 0 || j < 0 || i >= w || j >= h) continue;
            const unsigned char* p = rgb(i, j);
            s += rb::Vec3{float(p[0]), float(p[1]), float(p[2])};
            ++n;
        }
    return n ? s / float(n) : s;
}

}  // namespace rbtest
