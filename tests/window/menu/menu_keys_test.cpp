// The menu from the keyboard in the real window: an arrow key frames a control, Return
// presses it; the frame is drawn on screen and goes when the mouse is used again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

// The selection frame's colour.
bool frameColour(int r, int g, int b) { return r > 235 && g > 195 && g < 235 && b < 90; }

TEST(MenuKeys, AnArrowFramesAControlReturnPressesItAndTheFrameIsOnScreen) {
    rbtest::TempDir dir;
    const std::string s = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    const std::string before = dir.path() + "/before.png", after = dir.path() + "/after.png";
    std::ofstream(s) << "at 16 screenshot " << before << "\n"
                     << "at 16.1 key down down\nat 16.15 key down up\n"
                     << "at 16.3 print selected\nat 16.3 screenshot " << after << "\n"
                     << "at 16.4 key down down\nat 16.45 key down up\nat 16.6 print selected\n"
                     << "at 16.7 key return down\nat 16.75 key return up\n"
                     << "at 17.5 print active /Canvas/menu_panel\nat 17.6 quit\n";
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --window 1280x720 --frame-dt 0.05 --data-dir " +
                            dir.path() + "/data --script " + s + " >" + out + " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    const std::string log = slurp(out);
    // The first arrow picks the top-left control, the next moves down from it.
    std::vector<std::string> picked;
    for (std::size_t at = log.find("\"probe\":\"selected\""); at != std::string::npos;
         at = log.find("\"probe\":\"selected\"", at + 1))
        picked.push_back(log.substr(log.find("\"path\"", at), log.find('\n', at) - log.find("\"path\"", at)));
    ASSERT_EQ(picked.size(), 2u) << log;
    EXPECT_NE(picked[0].find("\"path\":\"/Canvas/"), std::string::npos) << picked[0];
    EXPECT_NE(picked[1].find("\"path\":\"/Canvas/"), std::string::npos) << picked[1];
    EXPECT_NE(picked[0], picked[1]) << "the second arrow moved the selection";
    EXPECT_NE(log.find("\"path\":\"/Canvas/menu_panel\",\"value\":false"), std::string::npos)
        << "Return pressed the selected control and the main panel gave way\n" << log;

    rbtest::Screenshot a, b;
    ASSERT_TRUE(a.load(before));
    ASSERT_TRUE(b.load(after));
    const int framed = b.count(0, 0, b.w, b.h, frameColour) - a.count(0, 0, a.w, a.h, frameColour);
    EXPECT_GT(framed, 800) << "the selection frame is drawn";
}

}  // namespace
