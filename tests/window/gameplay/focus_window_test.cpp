// Focus leaving the game in play: a script's `focus lost` in a deterministic window run,
// and a real X window losing its focus under Xvfb. Both must show the pause panel and
// silence the game; coming back must leave the panel up until the player resumes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

using rbtest::slurp;

// Returns the output lines that carry the given probe, in the order they were printed, so a test
// can address them by index. The key includes both quotes around the name, so "audio" can't match
// a longer probe name that merely starts with it. No match gives an empty vector, hence the size
// checks before any indexing.
std::vector<std::string> probeLines(const std::string& out, const std::string& probe) {
    std::vector<std::string> lines;
    std::string key = "\"probe\":\"" + probe + "\"", line;
    std::istringstream in(out);
    while (std::getline(in, line))
        if (line.find(key) != std::string::npos) lines.push_back(line);
    return lines;
}

// Plain substring match: a text that spans two fields, such as "held" followed by "sounding", also
// requires them to be adjacent, in that order and without spaces.
bool has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

std::string adsFile() { return std::string(RB_TEST_FIXTURES) + "/gameplay/ads.json"; }

TEST(FocusWindow, AScriptedFocusLossPausesTheLevelAndHoldsItsSound) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    // The pause's interstitial comes first and holds the game: the panel opens once it
    // is closed.
    std::ofstream(script) << "at 2 print gameplay\nat 2 print audio\n"
                          << "at 2.1 focus lost\n"
                          << "at 2.2 print audio\n"
                          << "at 2.3 wait active /AdsOverlay/FullScreen/Close 30\nat 2.3 ad close\n"
                          << "at 2.4 wait active /Canvas/level_pause 30\n"
                          << "at 2.8 print gameplay\n"
                          << "at 3 focus gained\n"
                          << "at 5 print gameplay\nat 5 print audio\nat 5.1 quit\n";
    // The data directory sits inside the fresh temp dir, so no earlier save affects the run.
    // Stderr is folded into the same file, which makes the failure messages below show both
    // streams.
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                      " --level 1 --window 640x360 --frame-dt 0.05 --ads " + adsFile() + " --data-dir " +
                      dir.path() + "/data --script " + script + " >" + out + " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    std::string log = slurp(out);
    auto play = probeLines(log, "gameplay"), audio = probeLines(log, "audio");
    // The indexes follow the script's print lines: gameplay at 2, 2.8 and 5, audio at 2, 2.2 and
    // 5. So entry 0 is before the loss, entry 1 during it and entry 2 after focus is back. A fatal
    // assert, because the checks below index up to 2.
    ASSERT_EQ(play.size(), 3u) << log;
    ASSERT_EQ(audio.size(), 3u) << log;
    EXPECT_TRUE(has(play[0], "\"panel\":\"none\"")) << play[0];
    EXPECT_TRUE(has(audio[0], "\"held\":false")) << audio[0];
    // Sound must be playing first, or the silence checked after the loss would prove nothing.
    EXPECT_FALSE(has(audio[0], "\"sounding\":0")) << "the engine sound plays in the run: " << audio[0];
    EXPECT_TRUE(has(audio[1], "\"held\":true,\"sounding\":0")) << audio[1];
    EXPECT_TRUE(has(play[1], "\"panel\":\"pause\"")) << play[1];
    EXPECT_TRUE(has(play[1], "\"timeScale\":0")) << play[1];
    // Back in front: still paused, sound back on.
    EXPECT_TRUE(has(play[2], "\"panel\":\"pause\"")) << play[2];
    EXPECT_TRUE(has(play[2], "\"timeScale\":0")) << play[2];
    EXPECT_TRUE(has(audio[2], "\"held\":false")) << audio[2];
}

TEST(FocusWindow, ARealXWindowLosingFocusPausesTheLevelAndSilencesIt) {
    if (!rbtest::haveTool("xvfb-run") || !rbtest::haveTool("xdotool") || !rbtest::haveTool("xwininfo"))
        GTEST_SKIP() << "xvfb-run, xdotool and xwininfo are needed (scripts/setup installs them)";
    rbtest::TempDir dir;
    // The helper program gets the game binary, the ads file and the temp dir as arguments. The
    // game's output is read from stdout.txt and stderr.txt in that dir, while xvfb.txt holds what
    // the wrapper itself prints. With -a, xvfb-run picks a free display number, so parallel runs
    // don't collide.
    int rc = rbtest::runStatus(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_FOCUS_AWAY + " " +
                               RB_BINARY + " " + adsFile() + " " + dir.path() + " >" + dir.path() + "/xvfb.txt 2>&1");
    std::string log = slurp(dir.path() + "/stdout.txt");
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/xvfb.txt") << slurp(dir.path() + "/stderr.txt") << log;
    auto play = probeLines(log, "gameplay"), audio = probeLines(log, "audio");
    // Same order as in the scripted test: before the loss, while unfocused, after the return.
    ASSERT_EQ(play.size(), 3u) << log;
    ASSERT_EQ(audio.size(), 3u) << log;
    EXPECT_TRUE(has(play[0], "\"panel\":\"none\"")) << play[0];
    EXPECT_TRUE(has(audio[0], "\"held\":false")) << audio[0];
    EXPECT_TRUE(has(play[1], "\"panel\":\"pause\"")) << play[1];
    EXPECT_TRUE(has(audio[1], "\"held\":true,\"sounding\":0")) << audio[1];
    EXPECT_TRUE(has(play[2], "\"panel\":\"pause\"")) << "regaining focus does not resume: " << play[2];
    EXPECT_TRUE(has(play[2], "\"timeScale\":0")) << play[2];
}

}  // namespace
