// Level 1 drawn by the real binary on llvmpipe, in play and on the win panel: pixel
// probes that the HUD with its speedometer and the panel's coin counters with their coin
// pictures are on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using Shot = rbtest::Screenshot;

using rbtest::slurp;

// The canvas is 1920x1080 units; the window 1280x720 pixels: two thirds.
int px(float canvasUnits) { return static_cast<int>(canvasUnits * 2.0f / 3.0f); }

TEST(GameplayWindow, LevelOneShowsTheHudInPlayAndTheCountersOnTheWinPanel) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    std::string play = dir.path() + "/play.png", win = dir.path() + "/win.png";
    // Fixed frames of 1/30 s: the run is the same however slow the machine. The script
    // waits on the game (the win's interstitial, the win panel, then its run total counted
    // up), not on a clock;
    // the lines after a wait keep their spacing from it.
    std::ofstream(script) << "at 2 screenshot " << play << "\n"
                          // The interstitial after the finish waits for its close button
                          // and holds the game: the win panel comes once it is closed.
                          << "at 3 wait active /AdsOverlay/FullScreen/Close 120\nat 3 ad close\n"
                          << "at 3 wait active /Canvas/level_complete 30\n"
                          << "at 3 wait text /Canvas/level_complete/TotalRow/TotalCurrentCoins != 0 30\n"
                          // The panel pops in (0.35 s) once the total is written.
                          << "at 3.5 print gameplay\nat 3.5 print text /Canvas/level_complete/LevelRow/LevelCompleteCoinText\n"
                          << "at 3.5 screenshot " << win << "\nat 3.7 quit\n";
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                      " --level 1 --autodrive --window 1280x720 --frame-dt 0.0333333 --ads " + std::string(RB_TEST_FIXTURES) +
                      "/gameplay/ads.json --data-dir " + dir.path() +
                      "/data --script " + script + " >" + out + " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    std::string log = slurp(out);
    ASSERT_NE(log.find("\"panel\":\"win\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"value\":\"100\""), std::string::npos) << log;

    Shot s;
    ASSERT_TRUE(s.load(play)) << log;
    ASSERT_EQ(s.w, 1280);
    auto green = [](int r, int g, int b) { return g > r + 60 && g > b + 40; };
    auto red = [](int r, int g, int b) { return r > g + 70 && r > b + 70; };
    // The accelerator (green) and brake (red) pedals at the bottom right.
    EXPECT_GT(s.count(1280 - px(280), 720 - px(340), 1280 - px(60), 720 - px(40), green), 2000);
    EXPECT_GT(s.count(1280 - px(530), 720 - px(260), 1280 - px(310), 720 - px(40), red), 2000);
    // The health bar, full and green, at the top left.
    EXPECT_GT(s.count(px(90), px(105), px(570), px(135), green), 1000);
    // The speedometer's white figures on their dark plate at the left (canvas 40..280
    // across, the number 533..623 up, "km/h" under it).
    auto white = [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; };
    EXPECT_GT(s.count(px(40), 720 - px(623), px(280), 720 - px(533), white), 150) << "no speed figures";
    auto light = [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; };
    EXPECT_GT(s.count(px(40), 720 - px(530), px(280), 720 - px(500), light), 30) << "no km/h";

    ASSERT_TRUE(s.load(win)) << log;
    // Gold digits of the level reward and the balance in the right column of the panel
    // (rows at +150 and -120 from the centre, counters ending 1128 units from the left),
    // each with the coin picture after it (44 units, centred at 1160).
    auto gold = [](int r, int g, int b) { return r > 180 && g > 100 && b < 90 && r > g; };
    for (int row : {150, -120}) {
        const int y = 720 - px(540 + row);
        EXPECT_GT(s.count(px(940), y - px(40), px(1130), y + px(40), gold), 60) << "row " << row;
        EXPECT_TRUE(rbtest::showsCoin(s, px(1160), y, px(21))) << "row " << row;
    }
    // No HUD behind the panel.
    EXPECT_LT(s.count(1280 - px(280), 720 - px(340), 1280 - px(60), 720 - px(40), green), 200);
}

}  // namespace
