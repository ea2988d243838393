// Level 1 drawn on an OpenGL ES 3 context and on the desktop core context, same frames:
// the program says which context it made, and the two pictures match pixel for pixel
// within a small tolerance (the same shaders under a different version line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

std::string shoot(const rbtest::TempDir& dir, const std::string& api, std::string& log) {
    const std::string script = dir.file(api + ".txt"), shot = dir.file(api + ".png"), out = dir.file(api + ".out");
    std::ofstream(script) << "at 2 screenshot " << shot << "\nat 2.1 quit\n";
    const std::string cmd = "RIDGEBACK_GL=" + api + " SDL_VIDEODRIVER=offscreen " + RB_BINARY +
                            " --level 1 --window 640x360 --frame-dt 0.05 --data-dir " + dir.file(api + "-data") + " --script " +
                            script + " >" + out + " 2>&1";
    EXPECT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    log = slurp(out);
    return shot;
}

TEST(EsWindow, LevelOneOnAnEsContextLooksAsOnTheDesktopOne) {
    rbtest::TempDir dir;
    std::string desktopLog, esLog;
    rbtest::Screenshot desktop, es;
    ASSERT_TRUE(desktop.load(shoot(dir, "desktop", desktopLog))) << desktopLog;
    ASSERT_TRUE(es.load(shoot(dir, "es", esLog))) << esLog;
    EXPECT_NE(desktopLog.find("(Core Profile)"), std::string::npos) << desktopLog;
    EXPECT_NE(esLog.find("context OpenGL ES 3"), std::string::npos) << esLog;
    ASSERT_EQ(es.w, desktop.w);
    ASSERT_EQ(es.h, desktop.h);
    long long sum = 0;
    int far = 0;
    for (std::size_t i = 0; i < es.px.size(); ++i) {
        const int d = std::abs(int(es.px[i]) - int(desktop.px[i]));
        sum += d;
        far += d > 24 ? 1 : 0;
    }
    const double mean = double(sum) / double(es.px.size());
    EXPECT_LT(mean, 2.0) << "mean difference per channel";
    EXPECT_LT(far, int(es.px.size() / 200)) << "channels off by more than 24";
    // Not a blank frame on either: the level's ground and HUD are there.
    int coloured = desktop.count(0, 0, desktop.w, desktop.h, [](int r, int g, int b) { return std::abs(r - b) > 30 || std::abs(g - b) > 30; });
    EXPECT_GT(coloured, desktop.w * desktop.h / 4);
}

}  // namespace
