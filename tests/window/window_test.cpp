// The demo scene drawn by the real binary on llvmpipe: pixel probes of its screenshot
// (sky, terrain, the sun's lit and shaded box faces, the coloured text span), and a real
// X client clicking the window and pressing escape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>


#include "platform/engine/math.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

// Mean colour (0..255) of a (2r+1)^2 patch; y counts from the top.
struct Shot : rbtest::Screenshot {
    rb::Vec3 at(int x, int y, int r = 0) const { return mean(x, y, r); }
};

using rbtest::slurp;
int run(const std::string& cmd) { return rbtest::runStatus(cmd); }
bool have(const char* tool) { return rbtest::haveTool(tool); }

// Where a world point lands in the 1280x720 shot of the demo camera (position
// (0, 5, -12), pitched 15 degrees down, 60 degree field of view); y from the top.
rb::Vec2 project(rb::Vec3 world) {
    rb::Vec3 p = rb::Quat::euler(15, 0, 0).conjugate() * (world - rb::Vec3{0, 5, -12});
    float t = std::tan(30 * rb::kDeg2Rad);
    return {640 + p.x / (p.z * t * (1280.0f / 720.0f)) * 640, 360 - p.y / (p.z * t) * 360};
}

float luma(rb::Vec3 c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }

TEST(Window, OffscreenDemoShotShowsSkyTerrainSunlightAndColouredText) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", shot = dir.path() + "/shot.png", out = dir.path() + "/out.txt";
    std::ofstream(script) << "at 0.5 key escape down\nat 0.6 key escape up\nat 1 print text /Canvas/Panel/Title\nat 1.2 quit\n";
    int rc = run(std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --scene scenes/demo.json --window 1280x720 --data-dir " +
                 dir.path() + "/data --script " + script + " --screenshot " + shot + " >" + out + " 2>&1");
    ASSERT_EQ(rc, 0) << slurp(out);
    // The escape key reached the scene's key binding.
    EXPECT_NE(slurp(out).find("\"value\":\"escape pressed\""), std::string::npos) << slurp(out);
    Shot s;
    ASSERT_TRUE(s.load(shot)) << "no screenshot written: " << slurp(out);
    ASSERT_EQ(s.w, 1280);
    ASSERT_EQ(s.h, 720);

    rb::Vec3 sky = s.at(1000, 8, 3);
    EXPECT_GT(sky.z, 150) << "sky is blue at the top";
    EXPECT_GT(sky.z, sky.x + 40);
    rb::Vec3 ground = s.at(900, 705, 3);
    EXPECT_GT(ground.y, ground.x) << "grass at the bottom";
    EXPECT_GT(ground.y, ground.z + 30);

    // The crate's face toward +x (right on screen) faces the sun; the other is in shade.
    rb::Vec2 lit = project({0.707f, 1, -0.707f}), shaded = project({-0.707f, 1, -0.707f});
    float litL = luma(s.at(int(lit.x), int(lit.y), 8)), shadeL = luma(s.at(int(shaded.x), int(shaded.y), 8));
    EXPECT_GT(litL, shadeL * 1.3f) << "lit " << litL << " shaded " << shadeL;

    // "TOTAL CHECKPOINTS - x <color=green>3</color>": the 3 is green and after the white text.
    int greens = 0, whites = 0, minGreenX = 99999, maxWhiteX = -1;
    for (int y = 345; y < 395; ++y)
        for (int x = 40; x < 500; ++x) {
            rb::Vec3 c = s.at(x, y);
            if (c.y > 90 && c.x < 70 && c.z < 70) { ++greens; minGreenX = std::min(minGreenX, x); }
            if (c.x > 200 && c.y > 200 && c.z > 200) { ++whites; maxWhiteX = std::max(maxWhiteX, x); }
        }
    EXPECT_GT(greens, 40);
    EXPECT_GT(whites, 400);
    EXPECT_GT(minGreenX, maxWhiteX) << "only the last character is green";
}

// --render-scale: the 3D view drawn at half size and stretched over the window shows
// the same picture (patch colours of sky, grass and the crate's faces agree with the full
// size shot); values outside 0.25..1 are refused before a window opens.
TEST(Window, HalfRenderScaleShowsTheSameSceneAndOutOfRangeScalesAreRefused) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    std::ofstream(script) << "at 1.2 quit\n";
    Shot shots[2];
    const char* scales[2] = {"1", "0.5"};
    for (int i = 0; i < 2; ++i) {
        std::string shot = dir.path() + "/shot" + std::to_string(i) + ".png";
        int rc = run(std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --scene scenes/demo.json --window 1280x720 --frame-dt 0.05 --render-scale " +
                     scales[i] + " --data-dir " + dir.path() + "/data" + std::to_string(i) + " --script " + script + " --screenshot " + shot + " >" + out + " 2>&1");
        ASSERT_EQ(rc, 0) << slurp(out);
        ASSERT_TRUE(shots[i].load(shot)) << slurp(out);
        ASSERT_EQ(shots[i].w, 1280);
        ASSERT_EQ(shots[i].h, 720);
    }
    rb::Vec2 lit = project({0.707f, 1, -0.707f}), shaded = project({-0.707f, 1, -0.707f});
    const rb::Vec2 probes[] = {{1000, 8}, {900, 705}, lit, shaded};
    for (rb::Vec2 p : probes) {
        rb::Vec3 a = shots[0].at(int(p.x), int(p.y), 6), b = shots[1].at(int(p.x), int(p.y), 6);
        EXPECT_NEAR(a.x, b.x, 12) << "at " << p.x << "," << p.y;
        EXPECT_NEAR(a.y, b.y, 12) << "at " << p.x << "," << p.y;
        EXPECT_NEAR(a.z, b.z, 12) << "at " << p.x << "," << p.y;
    }
    for (const char* bad : {"0.1", "1.5", "nan", "x"}) {
        int rc = run(std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --render-scale " + bad + " --frames 1 --data-dir " + dir.path() +
                     "/bad >" + out + " 2>&1");
        EXPECT_NE(rc, 0) << bad;
        EXPECT_NE(slurp(out).find("--render-scale"), std::string::npos) << bad << ": " << slurp(out);
    }
}

TEST(Window, NoDisplayFailsWithAHintAndExitCodeTwo) {
    // Left to itself SDL would fall back to its offscreen driver; only a run that asks
    // for offscreen by name gets it.
    for (const char* driver : {"-u SDL_VIDEODRIVER", "SDL_VIDEODRIVER=x11", "SDL_VIDEODRIVER=wayland,x11"}) {
        SCOPED_TRACE(driver);
        rbtest::TempDir dir;
        std::string out = dir.path() + "/out.txt";
        int rc = run(std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + driver + " " + RB_BINARY + " --frames 1 --data-dir " +
                     dir.path() + " >" + out + " 2>&1");
        EXPECT_EQ(rc, 2) << slurp(out);
        EXPECT_NE(slurp(out).find("run with --headless to play without a window"), std::string::npos) << slurp(out);
    }
}

TEST(Window, AnXClientClicksTheButtonAndPressesEscapeInARealWindow) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/setup installs them)";
    rbtest::TempDir dir;
    int rc = run(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_CLICK_SCRIPT + " " + RB_BINARY + " " + dir.path() +
                 " >" + dir.path() + "/xvfb.txt 2>&1");
    std::string out = slurp(dir.path() + "/stdout.txt");
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/xvfb.txt") << slurp(dir.path() + "/stderr.txt") << out;
    EXPECT_NE(out.find("\"path\":\"/Canvas/Panel/Status\",\"value\":\"button clicked\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"path\":\"/Canvas/Panel/Title\",\"value\":\"escape pressed\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"probe\":\"selected\",\"path\":\"/Canvas/Panel/PressButton\""), std::string::npos) << out;
    Shot s;
    ASSERT_TRUE(s.load(dir.path() + "/shot.png"));
    EXPECT_GT(s.at(1000, 8, 3).z, 150) << "the X window drew the sky too";
}

}  // namespace
