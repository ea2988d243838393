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
};

}  // namespace rbtest
