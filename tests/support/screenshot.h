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

}  // namespace rbtest
