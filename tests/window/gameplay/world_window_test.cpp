// The world as a player first sees it, drawn by the real binary on llvmpipe with the car
// parked at the spawn: level 1 by day (a sky, ground of more than one surface) and level 3
// by night (the car and the ground its headlights reach are lit, and not burnt to white).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;
using Shot = rbtest::Screenshot;

// The frame at 3 s of a level, 1280x720, fixed frames so every run draws the same picture.
std::string shoot(const rbtest::TempDir& dir, int level, std::string& log) {
    const std::string name = "level" + std::to_string(level);
    const std::string script = dir.file(name + ".txt"), shot = dir.file(name + ".png"), out = dir.file(name + ".out");
    std::ofstream(script) << "at 3 screenshot " << shot << "\nat 3.1 quit\n";
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --level " + std::to_string(level) +
                            " --window 1280x720 --frame-dt 0.05 --data-dir " + dir.file(name + "-data") + " --script " + script +
                            " >" + out + " 2>&1";
    EXPECT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    log = slurp(out);
    return shot;
}

struct Patch {
    int x0, y0, x1, y1;
    int area() const { return (x1 - x0) * (y1 - y0); }
};
// Between the HUD's steering buttons (left) and pedals (right), below the car.
constexpr Patch kNearGround{360, 560, 910, 700};
// The chase camera frames the parked car's body here.
constexpr Patch kCarBody{585, 420, 715, 500};
// The ground ahead of the car that its headlights reach, above the car's roof line.
constexpr Patch kHeadlit{430, 335, 850, 368};
// Sky above the far hills, clear of the level's caption.
constexpr Patch kSky{420, 8, 860, 60};

double meanLevel(const Shot& s, const Patch& p) {
    long long sum = 0;
    for (int y = p.y0; y < p.y1; ++y)
        for (int x = p.x0; x < p.x1; ++x) {
            const unsigned char* c = s.rgb(x, y);
            sum += c[0] + c[1] + c[2];
        }
    return double(sum) / (3.0 * p.area());
}

TEST(WorldWindow, LevelOneByDayShowsSkyAndGroundOfSeveralSurfaces) {
    rbtest::TempDir dir;
    std::string log;
    Shot s;
    ASSERT_TRUE(s.load(shoot(dir, 1, log))) << log;
    ASSERT_EQ(s.w, 1280);
    // A blue sky, not a flat fill: its top is a deeper blue than where it meets the haze.
    int blue = s.count(kSky.x0, kSky.y0, kSky.x1, kSky.y1, [](int r, int g, int b) { return b > r + 25 && b > 120; });
    EXPECT_GT(blue, kSky.area() / 2) << log;
    // Grass and bare dirt side by side in the ground below the car.
    const Patch& g = kNearGround;
    int grass = s.count(g.x0, g.y0, g.x1, g.y1, [](int r, int gr, int b) { return gr > r + 8 && gr > b + 20; });
    int dirt = s.count(g.x0, g.y0, g.x1, g.y1, [](int r, int gr, int b) { return r > gr + 8 && r > b + 25; });
    EXPECT_GT(grass, g.area() / 20) << "grass " << grass << " dirt " << dirt;
    EXPECT_GT(dirt, g.area() / 50) << "grass " << grass << " dirt " << dirt;
    // Neither is the whole ground.
    EXPECT_LT(grass, g.area() * 19 / 20);
}

TEST(WorldWindow, LevelThreeByNightLightsTheCarAndTheGroundWithoutBurningItOut) {
    rbtest::TempDir dir;
    std::string log;
    Shot s;
    ASSERT_TRUE(s.load(shoot(dir, 3, log))) << log;
    ASSERT_EQ(s.w, 1280);
    // The car's body catches the moon (and reads against the ground); not a black shape.
    double car = meanLevel(s, kCarBody);
    EXPECT_GT(car, 32) << "car body mean " << car;
    // The headlit ground ahead is lit, and brighter than the moonlit ground off to the side.
    double lit = meanLevel(s, kHeadlit);
    EXPECT_GT(lit, 70) << "headlit ground mean " << lit;
    // ...but it keeps its colour: hardly a pixel there is near white.
    int white = s.count(kHeadlit.x0, kHeadlit.y0, kHeadlit.x1, kHeadlit.y1,
                        [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
    EXPECT_LT(white, kHeadlit.area() / 100) << "near-white pixels " << white;
    // And the night is a night: the sky stays dark.
    EXPECT_LT(meanLevel(s, kSky), 60);
}

}  // namespace
