// The simulated ads drawn by the real binary: the bottom-right banner and an
// interstitial in a real X window, closed by a real X client's click on its close
// button; and, offscreen, a video's countdown, its skip button and the ad inspector
// pressed through the UI's pointer path. Content: tests/fixtures/ads_window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

const std::string kContent = std::string(RB_TEST_FIXTURES) + "/ads_window";

struct Shot : rbtest::Screenshot {
    // y counts from the top.
    const unsigned char* at(int x, int y) const { return rgb(x, y); }
    // The fixture's camera clears to flat grey (128); an ad never draws that.
    bool background(int x, int y) const {
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - 128) < 6 && std::abs(p[1] - 128) < 6 && std::abs(p[2] - 128) < 6;
    }
    int luma(int x, int y) const {
        const unsigned char* p = at(x, y);
        return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    }
};

using rbtest::slurp;
int run(const std::string& cmd) { return rbtest::runStatus(cmd); }
bool have(const char* tool) { return rbtest::haveTool(tool); }

// The probe line printed at script time t.
std::string probeAt(const std::string& out, const std::string& t, const std::string& probe) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.find("{\"t\":" + t + ",\"probe\":\"" + probe + "\"") == 0) return l;
    return {};
}

TEST(AdsWindow, BannerAndInterstitialAreDrawnAndAnXClickOnCloseClosesTheAd) {
    if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/setup installs them)";
    rbtest::TempDir dir;
    int rc = run(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_ADS_CLICK_SCRIPT + " " + RB_BINARY + " " +
                 kContent + " " + dir.path() + " >" + dir.path() + "/xvfb.txt 2>&1");
    const std::string out = slurp(dir.path() + "/stdout.txt"), err = slurp(dir.path() + "/stderr.txt");
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/xvfb.txt") << err << out;

    // The large banner: 300x250 dp at the bottom-right, scaled like the canvas (2 units
    // per dp, 2/3 pixel per unit at 1280x720): 400x333 pixels from (880, 387).
    Shot banner;
    ASSERT_TRUE(banner.load(dir.path() + "/banner.png"));
    ASSERT_EQ(banner.w, 1280);
    EXPECT_TRUE(banner.background(640, 360)) << "nothing full-screen yet";
    for (auto [x, y] : {std::pair{873, 600}, {1100, 380}}) EXPECT_TRUE(banner.background(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{887, 600}, {1100, 394}, {1273, 713}, {1100, 560}})
        EXPECT_FALSE(banner.background(x, y)) << "banner missing at " << x << "," << y;
    EXPECT_GT(std::abs(banner.luma(1270, 400) - banner.luma(1270, 712)), 25) << "the creative's backdrop is a gradient";

    // The interstitial covers the whole window, its own gradient from top to bottom.
    Shot full;
    ASSERT_TRUE(full.load(dir.path() + "/interstitial.png"));
    for (auto [x, y] : {std::pair{5, 5}, {1274, 5}, {5, 714}, {640, 360}, {873, 600}, {1100, 560}})
        EXPECT_FALSE(full.background(x, y)) << "interstitial missing at " << x << "," << y;
    EXPECT_GT(std::abs(full.luma(5, 100) - full.luma(5, 690)), 25);

    // Past its 2 s the ad was still up in the window, with its close button, and the
    // click (no script line closed it) reached the controller.
    const std::string before = probeAt(out, "5.000", "ads"), after = probeAt(out, "10.000", "ads");
    EXPECT_NE(before.find(R"("showing":{"network":"primary","format":"interstitial")"), std::string::npos) << out;
    EXPECT_NE(before.find(R"("close":true)"), std::string::npos) << before;
    EXPECT_NE(probeAt(out, "5.000", "rect").find("\"w\":73.3333"), std::string::npos) << out;
    EXPECT_NE(after.find(R"("showing":null)"), std::string::npos) << after << slurp(dir.path() + "/click.txt");
    EXPECT_NE(err.find("Interstitial ad full screen content closed."), std::string::npos) << err;
    EXPECT_NE(err.find("Loading the interstitial ad.", err.find("full screen content closed.")), std::string::npos)
        << "the controller reloads after its close";

    // After the close the banner is back in view and the full-screen creative gone.
    Shot last;
    ASSERT_TRUE(last.load(dir.path() + "/final.png"));
    EXPECT_TRUE(last.background(640, 360));
    EXPECT_FALSE(last.background(1100, 560));
}

TEST(AdsWindow, OffscreenVideoCountsDownAndItsSkipAndTheInspectorAnswerTaps) {
    rbtest::TempDir dir;
    const std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    // drag PATH 0 0 0 is a tap: a touch down and up on the node's centre, through the
    // input state and the UI, as a finger would.
    std::ofstream(script) << "at 4.5 press /Canvas/Video\n"
                             "at 5 print text /AdsOverlay/FullScreen/Countdown\n"
                             "at 6.1 print text /AdsOverlay/FullScreen/Countdown\n"
                             "at 6.1 print active /AdsOverlay/FullScreen/Skip\n"
                             "at 7.1 print active /AdsOverlay/FullScreen/Skip\n"
                             "at 7.1 drag /AdsOverlay/FullScreen/Skip 0 0 0\n"
                             "at 7.7 print ads\n"
                             "at 8 press /Canvas/Inspector\n"
                             "at 8.5 print text /AdsOverlay/Inspector/Panel/List\n"
                             "at 8.5 drag /AdsOverlay/Inspector/Panel/Close 0 0 0\n"
                             "at 9.1 print ads\n"
                             "at 9.2 quit\n";
    int rc = run(std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY + " --content " + kContent +
                 " --window 1280x720 --data-dir " + dir.path() + "/data --script " + script + " >" + out + " 2>&1");
    const std::string o = slurp(out);
    ASSERT_EQ(rc, 0) << o;
    // An 8 s video started at 4.5 s (within a frame): whole seconds left, rewritten as they pass.
    EXPECT_NE(probeAt(o, "5.000", "text").find(R"("value":"Video ends in 8 s")"), std::string::npos) << o;
    EXPECT_NE(probeAt(o, "6.100", "text").find(R"("value":"Video ends in 7 s")"), std::string::npos) << o;
    // The skip button appears after the placement's 2 s, and a tap on it skips the video:
    // the listener ran (it asks for the next video at once).
    EXPECT_NE(probeAt(o, "6.100", "active").find(R"("value":false)"), std::string::npos) << o;
    EXPECT_NE(probeAt(o, "7.100", "active").find(R"("value":true)"), std::string::npos) << o;
    const std::string skipped = probeAt(o, "7.700", "ads");
    EXPECT_NE(skipped.find(R"("showing":null)"), std::string::npos) << o;
    EXPECT_NE(skipped.find(R"("video":"loading")"), std::string::npos) << skipped;
    // The inspector lists every format's state, and its own close button shuts it.
    const std::string list = probeAt(o, "8.500", "text");
    for (const char* line : {"Primary network: <color=#7dffa0>ready</color>", "rb.ads.HouseAdapter: <color=#7dffa0>Ready</color>",
                             "Banner (large): <color=#b8bcc8>none</color>", "Interstitial: <color=#7dffa0>loaded</color>",
                             "Rewarded interstitial: <color=#b8bcc8>none</color>", "video: <color=#ffd45a>loading</color>"})
        EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
    EXPECT_NE(probeAt(o, "9.100", "ads").find(R"("inspector":false)"), std::string::npos) << o;
}

}  // namespace
