// The boot screen drawn by the real binary: title, a loading bar that fills over the
// boot wait, the percentage and a tip, from the first seconds on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using Shot = rbtest::Screenshot;

bool orange(int r, int g, int b) { return r > 200 && g > 110 && g < 170 && b < 80; }
bool light(int r, int g, int b) { return r > 200 && g > 200 && b > 190; }

}  // namespace

TEST(BootWindow, TheTitleAndAFillingLoadingBarShowFromTheStart) {
    rbtest::TempDir dir;
    const std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    const std::string early = dir.path() + "/early.png", later = dir.path() + "/later.png";
    std::ofstream(script) << "at 2 screenshot " << early << "\nat 2 print text /Canvas/Percent\n"
                          << "at 8 screenshot " << later << "\nat 8 print text /Canvas/Percent\n"
                          << "at 8 print text /Canvas/Tip\nat 8.1 quit\n";
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                            " --window 1280x720 --frame-dt 0.05 --data-dir " + dir.path() + "/data --script " + script +
                            " >" + out + " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << rbtest::slurp(out);
    const std::string log = rbtest::slurp(out);
    EXPECT_NE(log.find(R"("t":2.000,"probe":"text","path":"/Canvas/Percent","value":"12%")"), std::string::npos) << log;  // probes read before the frame steps
    EXPECT_NE(log.find(R"("t":8.000,"probe":"text","path":"/Canvas/Percent","value":"53%")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("path":"/Canvas/Tip","value":"TIP: )"), std::string::npos) << log;

    Shot a, b;
    ASSERT_TRUE(a.load(early));
    ASSERT_TRUE(b.load(later));
    // The title's letters, light on the dark sky, in the upper half.
    EXPECT_GT(a.count(320, 230, 960, 320, light), 8000);
    // The bar spans x 340..940 at y ~561: its lit part grows with the wait.
    auto lit = [](const Shot& s) { return s.count(340, 555, 940, 568, orange); };
    const int litEarly = lit(a), litLater = lit(b);
    EXPECT_NEAR(litEarly, 0.13 * 600 * 13, 600) << "13% of the bar";
    EXPECT_NEAR(litLater, 0.53 * 600 * 13, 600) << "53% of the bar";
    // Not one blank colour: the ground below the ridge differs from the sky.
    const unsigned char* sky = a.rgb(20, 20);
    const unsigned char* ground = a.rgb(20, 700);
    EXPECT_GT(std::abs(int(sky[0]) - int(ground[0])), 12);
}
