// The share sheet in the real binary and window under Xvfb: an X client opens the free
// coins panel, presses the share button, sees the sheet drawn over the game and presses
// its "Cancel"; back in the game the one-time reward has raised the coins by 500.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/math.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

bool near(rb::Vec3 a, rb::Vec3 b, float tol = 0.05f) {
    return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol && std::abs(a.z - b.z) < tol;
}

// Canvas point (1920x1080 reference, from the bottom-left) as a 1280x720 pixel from the top.
struct Px { int x, y; };
Px px(float cx, float cy) { return {int(cx * 2 / 3), int(720 - cy * 2 / 3)}; }

TEST(ShareWindow, AnXClientSharesCancelsAndIsPaidOnce) {
    if (!rbtest::haveTool("xvfb-run") || !rbtest::haveTool("xdotool"))
        GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/setup installs them)";
    rbtest::TempDir dir;
    const int rc = rbtest::runStatus(std::string("xvfb-run -a -s '-screen 0 1280x720x24' ") + RB_SHARE_CLICKS + " " +
                                     RB_BINARY + " " + dir.path() + " >" + dir.path() + "/xvfb.txt 2>&1");
    const std::string out = slurp(dir.path() + "/stdout.txt");
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/xvfb.txt") << slurp(dir.path() + "/stderr.txt") << out;
    EXPECT_NE(out.find(R"("probe":"store","key":"cash","value":null)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("t":20.000,"probe":"share","sheet":true,"intent":{"action":"android.intent.action.SEND")"),
              std::string::npos) << out;
    EXPECT_NE(out.find(R"("t":22.500,"probe":"share","sheet":false)"), std::string::npos) << "Cancel closed the sheet\n" << out;
    EXPECT_NE(out.find(R"("probe":"store","key":"cash","value":500})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("probe":"store","key":"share","value":1})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("path":"/Canvas/CoinBar/coinText","value":"500")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("path":"/Canvas/moreCoins/ShareButton/ShareCoin","value":false)"), std::string::npos) << out;

    rbtest::Screenshot sheet;
    ASSERT_TRUE(sheet.load(dir.path() + "/sheet.png"));
    auto at = [&](Px p) { return sheet.mean(p.x, p.y, 2) * (1.0f / 255); };
    // The sheet's light body beside its buttons, its grey message card, and the game
    // dimmed behind it.
    EXPECT_TRUE(near(at(px(1650, 200)), {0.97f, 0.97f, 0.98f})) << at(px(1650, 200)).x;
    EXPECT_TRUE(near(at(px(290, 300)), {0.90f, 0.91f, 0.93f})) << at(px(290, 300)).x;
    const rb::Vec3 behind = at(px(100, 540));
    EXPECT_LT(behind.x + behind.y + behind.z, 0.3f);
}

}  // namespace
