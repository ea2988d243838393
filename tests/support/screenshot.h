#pragma once
// A PNG the program wrote, for pixel probes.
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace rbtest {

struct Screenshot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGB rows from the top

    bool load(const std::string& path);
    // The pixel's RGB bytes; y counts from the top.
    const unsigned char* rgb(int x, int y) const { return &px[static_cast<std::size_t>((y * w + x) * 3)]; }
    // Mean colour (0..255) of the (2r+1)^2 patch around a pixel.
    rb::Vec3 mean(int x, int y, int r = 0) const;
    // How many pixels of the rectangle [x0, x1) x [y0, y1) (y from the top) pass f(r, g, b).
    template <class F> int count(int x0, int y0, int x1, int y1, F f) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = rgb(x, y);
                n += f(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
};

// Whether the square of half-size r round (cx, cy) shows the interface's coin (drawn by
// tools/icongen): a gold disc with pale highlights and a dark rim, the square's corners
// outside it. A flat orange square, a missing picture or a magenta placeholder fail.
inline bool showsCoin(const Screenshot& s, int cx, int cy, int r) {
    auto gold = [](int R, int G, int B) { return R > 150 && G > 90 && B < 120 && R > B + 80; };
    auto pale = [](int R, int G, int B) { return R > 235 && G > 195 && B > 70 && B < 200; };
    auto dark = [](int R, int G, int B) { return R > 80 && R < 215 && G < 0.75 * R && B < 60; };
    const int x0 = cx - r, y0 = cy - r, x1 = cx + r, y1 = cy + r, area = 4 * r * r;
    const int c = r / 5 + 1;  // corner patches
    const int corners = s.count(x0, y0, x0 + c, y0 + c, gold) + s.count(x1 - c, y0, x1, y0 + c, gold) +
                        s.count(x0, y1 - c, x0 + c, y1, gold) + s.count(x1 - c, y1 - c, x1, y1, gold);
    return s.count(x0, y0, x1, y1, gold) > area / 3 && s.count(x0, y0, x1, y1, pale) > area / 40 &&
           s.count(x0, y0, x1, y1, dark) > area / 40 && corners < c * c;
}

}  // namespace rbtest
