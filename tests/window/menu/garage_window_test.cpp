// The garage workshop in the real binary and window (offscreen driver): screenshots of
// both paint views and the tuning view, probed by pixel: the swatches show the vehicle's
// palette, a pressed swatch repaints the vehicle on show at once, and the radius slider
// changes the exhibit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/screenshot.h"

namespace {

using rbtest::slurp;

struct Shot : rbtest::Screenshot {
    // Samples (every 4th pixel) in the box whose colour passes the test.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(float, float, float)>& f) const {
        int n = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = x0; x < x1; x += 4) {
                const unsigned char* p = rgb(x, y);
                if (f(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f)) ++n;
            }
        return n;
    }
    int differing(const Shot& o, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = x0; x < x1; x += 4) {
                const unsigned char *a = rgb(x, y), *b = o.rgb(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++n;
            }
        return n;
    }
};

// Canvas point (1920x1080, from the bottom-left) to a 1280x720 pixel from the top.
struct Px { int x, y; };
Px px(float cx, float cy) { return {int(cx * 2 / 3), int(720 - cy * 2 / 3)}; }

// Vehicle 0's palette (tools/make_vehicles.py): entry 1 olive (its body), 3 rust, 2 sand.
const int kPalette[8][3] = {{0x2b, 0x2b, 0x2b}, {0x6b, 0x7a, 0x3a}, {0xc2, 0xa8, 0x78}, {0x8a, 0x3b, 0x24},
                            {0x2e, 0x4a, 0x3a}, {0x5a, 0x65, 0x70}, {0xe6, 0xe2, 0xd6}, {0x1f, 0x22, 0x26}};

const std::string G = "/Canvas/garage_panel/";

TEST(GarageWindow, PaintViewsShowThePaletteAndRepaintTheExhibitTheTuningSliderResizesIt) {
    rbtest::TempDir dir;
    const std::string d = dir.path() + "/";
    const std::string script = d + "s.txt", out = d + "out.txt";
    std::ofstream(script) << "at 16 press /Canvas/menu_panel/PlayButton\n"
                          << "at 16.2 press " << G << "BaseView/vehicle_unlock_Panel/CustomizeButton\n"
                          << "at 16.4 press " << G << "CustomView/BodyPaintButton\n"
                          << "at 16.6 screenshot " << d << "body_before.png\n"
                          << "at 16.8 press " << G << "BodyPaintView/body_panel/3\n"
                          << "at 17.0 screenshot " << d << "body_after.png\n"
                          << "at 17.0 print paint\n"
                          << "at 17.2 press " << G << "BodyPaintView/BackButton\n"
                          << "at 17.4 press " << G << "CustomView/RimPaintButton\n"
                          << "at 17.6 screenshot " << d << "rim_before.png\n"
                          << "at 17.8 press " << G << "RimPaintView/rim_panel/6\n"
                          << "at 18.0 screenshot " << d << "rim_after.png\n"
                          << "at 18.0 print paint\n"
                          << "at 18.2 press " << G << "RimPaintView/BackButton\n"
                          << "at 18.4 press " << G << "CustomView/TuningButton\n"
                          << "at 18.6 screenshot " << d << "tuning_before.png\n"
                          << "at 18.8 drag " << G << "TuningView/wheelF_panel/RadiusSlider/Handle 400 0 0.4\n"
                          << "at 20.5 screenshot " << d << "tuning_after.png\n"
                          << "at 20.5 print tuning\n"
                          << "at 20.5 print text " << G << "TuningView/wheelF_panel/RadiusValue\n"
                          << "at 20.6 quit\n";
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen ") + RB_BINARY +
                            " --window 1280x720 --frame-dt 0.05 --data-dir " + d + "data --script " + script + " >" + out +
                            " 2>&1";
    ASSERT_EQ(rbtest::runStatus(cmd), 0) << slurp(out);
    const std::string log = slurp(out);
    EXPECT_NE(log.find(R"("probe":"paint","vehicle":0,"body":3,"rim":0,"bodyColor":[138,59,36])"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("probe":"paint","vehicle":0,"body":3,"rim":6,"bodyColor":[138,59,36],"rimColor":[230,226,214])"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"("probe":"tuning","key":"Tuning0_","wheelRadius":1.000)"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("value":"WHEEL RADIUS  39 cm")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("unsaved":true)"), std::string::npos) << log;

    Shot bodyBefore, bodyAfter, rimBefore, rimAfter, tuneBefore, tuneAfter;
    ASSERT_TRUE(bodyBefore.load(d + "body_before.png"));
    ASSERT_TRUE(bodyAfter.load(d + "body_after.png"));
    ASSERT_TRUE(rimBefore.load(d + "rim_before.png"));
    ASSERT_TRUE(rimAfter.load(d + "rim_after.png"));
    ASSERT_TRUE(tuneBefore.load(d + "tuning_before.png"));
    ASSERT_TRUE(tuneAfter.load(d + "tuning_after.png"));

    // Both palettes: swatch i shows entry i of the vehicle's palette (unlit UI colour),
    // probed inside the swatch clear of its mark.
    for (const Shot* s : {&bodyAfter, &rimAfter}) {
        for (int i = 0; i < 8; ++i) {
            Px p = px(960 - 420 + i * 120, 170 + 20);
            rb::Vec3 c = s->mean(p.x, p.y, 2);
            EXPECT_NEAR(c.x, kPalette[i][0], 6) << "swatch " << i;
            EXPECT_NEAR(c.y, kPalette[i][1], 6) << "swatch " << i;
            EXPECT_NEAR(c.z, kPalette[i][2], 6) << "swatch " << i;
        }
    }
    // The mark over the current choice: entry 1 before the press, entry 3 after.
    auto marked = [](const Shot& s, int i) {
        Px p = px(960 - 420 + i * 120, 170 + 62);
        rb::Vec3 c = s.mean(p.x, p.y, 1);
        return c.x > 200 && c.y > 120 && c.y < 190 && c.z < 80;  // the accent orange
    };
    EXPECT_TRUE(marked(bodyBefore, 1));
    EXPECT_FALSE(marked(bodyBefore, 3));
    EXPECT_TRUE(marked(bodyAfter, 3));
    EXPECT_FALSE(marked(bodyAfter, 1));
    EXPECT_TRUE(marked(rimAfter, 6));

    // The exhibit: olive (green above red) before, rust (red well above green) after.
    auto rust = [](float r, float g, float b) { return r > g + 0.08f && r > b + 0.08f; };
    const int rustBefore = bodyBefore.count(380, 250, 900, 470, rust);
    const int rustAfter = bodyAfter.count(380, 250, 900, 470, rust);
    EXPECT_LT(rustBefore, 40);
    EXPECT_GT(rustAfter, rustBefore + 300) << rustBefore << " -> " << rustAfter;
    // Off-white rims: the wheels' faces (the near front and rear wheel) turn from the
    // recipe's darker rim colour to a lit pale grey.
    auto lit = [](float r, float g, float b) { return r + g + b > 1.2f; };
    const int litBefore = rimBefore.count(460, 410, 495, 445, lit) + rimBefore.count(700, 450, 740, 495, lit);
    const int litAfter = rimAfter.count(460, 410, 495, 445, lit) + rimAfter.count(700, 450, 740, 495, lit);
    EXPECT_GT(litAfter, litBefore + 100) << litBefore << " -> " << litAfter;

    // Tuning: the radius slider's fill reaches its right end, and the exhibit changed.
    // The slider: 440 x 44 at canvas (960 - 640, 540 + 40 + 40); its right quarter.
    Px fill = px(960 - 640 + 180, 620);
    auto orange = [](rb::Vec3 c) { return c.x > 200 && c.y > 120 && c.y < 190 && c.z < 80; };
    EXPECT_FALSE(orange(tuneBefore.mean(fill.x, fill.y, 1)));
    EXPECT_TRUE(orange(tuneAfter.mean(fill.x, fill.y, 1)));
    EXPECT_GT(tuneAfter.differing(tuneBefore, 380, 250, 900, 470), 200) << "bigger wheels, higher body";
}

}  // namespace
