// The showroom in the real binary and window (offscreen driver): a near-black vehicle
// and a near-white one on the turntable, probed by pixel. The studio lights must lift the
// black paint well clear of the dark room behind it, and neither body may melt into the
// floor. The probe points sit on the side panels of vehicle 4 (a white pickup) and
// vehicle 12 (a black trophy truck) at the garage camera's default angle; they move
// with the models in tools/make_vehicles.py.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

// Sum of the three channels, 0..765.
float sum(rb::Vec3 c) { return c.x + c.y + c.z; }

TEST(ShowroomWindow, DarkAndLightPaintBothStandOutFromTheRoomAndTheFloor) {
    rbtest::TempDir dir;
    const std::string d = dir.path() + "/";
    const std::string script = d + "s.txt", out = d + "out.txt";
    std::ofstream s(script);
    s << "at 16 press /Canvas/menu_panel/PlayButton\n";
    double t = 16.2;
    auto next = [&](int n) {
        for (int i = 0; i < n; ++i, t += 0.2) s << "at " << t << " press /Canvas/garage_panel/BaseView/NextButton\n";
    };
    next(4);
    s << "at " << t + 0.6 << " screenshot " << d << "light.png\nat " << t + 0.6 << " print showroom\n";
    t += 0.8;
    next(8);
    s << "at " << t + 0.6 << " screenshot " << d << "dark.png\nat " << t + 0.6 << " print showroom\n"
      << "at " << t + 0.8 << " quit\n";
    s.close();
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                            " --window 1280x720 --frame-dt 0.05 --data-dir " + d + "data --script " + script + " >" + out +
                            " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    const std::string log = slurp(out);
    ASSERT_NE(log.find(R"("probe":"showroom","vehicle":4,)"), std::string::npos) << log;
    ASSERT_NE(log.find(R"("probe":"showroom","vehicle":12,)"), std::string::npos) << log;
    rbtest::Screenshot light, dark;
    ASSERT_TRUE(light.load(d + "light.png"));
    ASSERT_TRUE(dark.load(d + "dark.png"));

    // The room behind the vehicle (above the turntable, clear of any model) and the floor in front.
    const float room = sum(dark.mean(200, 250, 3)), floor = sum(dark.mean(300, 500, 3));
    EXPECT_LT(room, 150.0f) << "the showroom stays dark";
    const int panels[][2] = {{500, 360}, {600, 380}, {700, 400}};
    for (const auto& p : panels) {
        const float black = sum(dark.mean(p[0], p[1], 3)), white = sum(light.mean(p[0], p[1], 3));
        // Black paint (#101010) under ambient light alone would stay below 40 here.
        EXPECT_GT(black, room + 60.0f) << "black body at " << p[0] << "," << p[1] << " is lost in the room";
        EXPECT_LT(black, floor - 100.0f) << "black body at " << p[0] << "," << p[1] << " against the floor";
        EXPECT_GT(white, 380.0f) << "white body at " << p[0] << "," << p[1] << " is not lit";
        EXPECT_GT(white, black + 250.0f) << "the two paints read alike at " << p[0] << "," << p[1];
    }
}

}  // namespace
