// The checkpoint arena drawn by the real binary on llvmpipe: pixel probes that the
// minimap (frame, player mark, checkpoint and traffic icons, the map itself), the
// beacon and the pointer are on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

struct Shot : rbtest::Screenshot {
    template <class F> int count(int x0, int y0, int x1, int y1, F f) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = rgb(x, y);
                n += f(p[0], p[1], p[2]);
            }
        return n;
    }
};

TEST(CheckpointWindow, TheArenaShowsTheMinimapWithItsIconsTheBeaconAndThePointer) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt", shot = dir.path() + "/arena.png";
    std::ofstream(script) << "at 3 print checkpoint\nat 3 screenshot " << shot << "\nat 3.1 quit\n";
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                      " --mode 1 --autodrive --window 1280x720 --frame-dt 0.05 --data-dir " + dir.path() + "/data --script " +
                      script + " >" + out + " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << rbtest::slurp(out);
    Shot s;
    ASSERT_TRUE(s.load(shot)) << rbtest::slurp(out);
    ASSERT_EQ(s.w, 1280);
    // The map's screen rect: anchors 0.79..0.985 across, 0.36..0.72 up (y from the top here).
    const int x0 = 1011, x1 = 1261, y0 = 202, y1 = 461;
    auto white = [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; };
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 160 && b < 90; };
    auto red = [](int r, int g, int b) { return r > 190 && g < 100 && b < 100; };
    auto sky = [](int r, int, int b) { return b > r + 25 && b > 150; };
    auto orange = [](int r, int g, int b) { return r > 200 && g > 70 && g < 170 && b < 70; };
    // The white frame along the top edge and the player's mark in the middle.
    EXPECT_GT(s.count(x0 + 10, y0 - 2, x1 - 10, y0 + 5, white), 400);
    EXPECT_GT(s.count((x0 + x1) / 2 - 10, (y0 + y1) / 2 - 14, (x0 + x1) / 2 + 10, (y0 + y1) / 2 + 14, white), 80);
    // The checkpoint's icon (pinned to the edge when far) and a traffic car's.
    EXPECT_GT(s.count(x0, y0, x1, y1, yellow), 60);
    EXPECT_GT(s.count(x0, y0, x1, y1, red), 40);
    // Drawn from above: ground, not the sky behind it.
    EXPECT_LT(s.count(x0 + 8, y0 + 8, x1 - 8, y1 - 8, sky), 500);
    // The beacon across the arena and the pointer over the car, in the main view.
    EXPECT_GT(s.count(0, 0, x0 - 1, 720, yellow), 1500);
    EXPECT_GT(s.count(400, 250, 900, 450, orange), 300);
}

}  // namespace
