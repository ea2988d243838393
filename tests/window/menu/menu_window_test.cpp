// The menu in the real binary and window under Xvfb: an X client clicks from the main
// panel through the garage and the mode choice to level 1; screenshots of the main
// panel, the garage with its vehicle and the level grid are probed by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


#include "platform/engine/math.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

// Colour 0..1 at a pixel, y from the top.
struct Shot : rbtest::Screenshot {
    rb::Vec3 at(int x, int y) const { return mean(x, y) * (1.0f / 255); }
};

using rbtest::slurp;
int run(const std::string& cmd) { return rbtest::runStatus(cmd); }
bool have(const char* tool) { return rbtest::haveTool(tool); }

bool near(rb::Vec3 a, rb::Vec3 b, float tol = 0.06f) {
    return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol && std::abs(a.z - b.z) < tol;
}

// Canvas point (1920x1080 reference, from the bottom-left) to a 1280x720 pixel from the top.
struct Px { int x, y; };
Px px(float cx, float cy) { return {int(cx * 2 / 3), int(720 - cy * 2 / 3)}; }

TEST(MenuWindow, AnXClientClicksThroughTheMenuToLevelOne) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/setup installs them)";
    rbtest::TempDir dir;
    int rc = run(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_MENU_CLICKS + " " + RB_BINARY + " " +
                 dir.path() + " >" + dir.path() + "/xvfb.txt 2>&1");
    std::string out = slurp(dir.path() + "/stdout.txt");
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/xvfb.txt") << slurp(dir.path() + "/stderr.txt") << out;
    EXPECT_NE(out.find("\"probe\":\"scene\",\"position\":2"), std::string::npos) << "level 1 started\n" << out;
    EXPECT_NE(out.find("\"probe\":\"showroom\",\"vehicle\":0,\"owned\":true"), std::string::npos) << out;

    const rb::Vec3 green{0.20f, 0.62f, 0.30f}, button{0.18f, 0.22f, 0.28f}, backdrop{0.10f, 0.11f, 0.13f};
    Shot main, garage, levels;
    ASSERT_TRUE(main.load(dir.path() + "/main.png"));
    ASSERT_TRUE(garage.load(dir.path() + "/garage.png"));
    ASSERT_TRUE(levels.load(dir.path() + "/levels.png"));

    // Main panel: the green PLAY button left of its label, the title's orange letters above.
    Px play = px(960 - 220, 620);
    EXPECT_TRUE(near(main.at(play.x, play.y), green)) << main.at(play.x, play.y).x;
    // The coin picture before the balance at the top right, under the title row (56 units
    // round canvas 1615,778).
    Px coin = px(1615, 778);
    EXPECT_TRUE(rbtest::showsCoin(main, coin.x, coin.y, 20)) << "no coin before the balance";
    // Garage: the vehicle stands on the turntable in the middle of the shot: most samples
    // there are neither the backdrop nor the turntable's own grey (taken at its front rim).
    const rb::Vec3 turntable = garage.at(640, 670);
    EXPECT_FALSE(near(turntable, backdrop, 0.05f)) << "the turntable is drawn";
    int vehiclePixels = 0, samples = 0;
    for (int y = 320; y < 470; y += 5)
        for (int x = 440; x < 860; x += 5, ++samples)
            if (!near(garage.at(x, y), backdrop, 0.08f) && !near(garage.at(x, y), turntable, 0.08f)) ++vehiclePixels;
    EXPECT_GT(vehiclePixels, samples / 3) << "of " << samples << " samples";
    // Level grid: level 1 unlocked (plain button), level 2 with its grey lock marker.
    // Grid: 1056 wide from canvas x 432, top at canvas y 840, buttons 320x200 with 24 gaps;
    // the lock badge (104x40, from x 1010 to 1114 and y 770 to 810 on level 2) in a
    // button's top-right corner, sampled left of its caption.
    Px level1 = px(432 + 24 + 10, 840 - 24 - 10), lock2 = px(1010 + 3, 790);
    EXPECT_TRUE(near(levels.at(level1.x, level1.y), button)) << levels.at(level1.x, level1.y).x;
    EXPECT_TRUE(near(levels.at(lock2.x, lock2.y), {0.5f, 0.5f, 0.5f}, 0.12f)) << levels.at(lock2.x, lock2.y).x;
}

}  // namespace
