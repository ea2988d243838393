// The scene utilities in the real menu: the polished garage floor's mirror probe under
// the garage camera, the spinning coin, and the settings panel's "show FPS" switch,
// remembered across restarts.
#include <gtest/gtest.h>

#include <fstream>

#include "game/fx/FpsGui.h"
#include "game/fx/SceneUtils.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Enters through the boot scene and allows 20 seconds to reach the menu. The comma expression runs
// one more frame only when the menu was reached, and then yields true.
bool toMenu(rbtest::Harness& h) {
    if (!h.start(0)) return false;
    return h.until([] { return rb::scenes().activeName() == "MainMenu"; }, 20) && (h.frame(), true);
}

TEST(MenuFx, MirrorProbeFollowsTheGarageCameraBelowThePolishedFloor) {
    rbtest::Harness h;
    ASSERT_TRUE(toMenu(h));
    rb::Node* probe = h.node("/Showroom/MirrorProbe");
    ASSERT_NE(probe, nullptr);
    rb::Camera* cam = rb::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(&cam->node(), h.node("/Showroom/Orbit/GarageCamera"));
    rb::Vec3 c = cam->node().position();
    // With the camera near height 0, a probe left at the camera's own place would pass the
    // mirrored check below, so some height is required first.
    ASSERT_GT(c.y, 0.5f);
    EXPECT_NEAR(probe->position().x, c.x, 1e-4);
    // The probe is the camera reflected in the plane y = 0: a camera at height 1.5 puts it at
    // -1.5, with x and z unchanged.
    EXPECT_NEAR(probe->position().y, -c.y, 1e-4);
    EXPECT_NEAR(probe->position().z, c.z, 1e-4);
    auto& rp = *probe->get<rb::ReflectionProbe>();
    std::uint64_t n = rp.renderCount();
    h.frame(4);
    EXPECT_EQ(rp.renderCount(), n + 4) << "captured anew every frame";
    for (const char* floor : {"/Showroom/Floor", "/Showroom/Backdrop"}) {
        rb::Material* m = h.node(floor)->get<rb::MeshRenderer>()->material;
        EXPECT_GT(m->getFloat("_Reflectivity"), 0) << floor;
        EXPECT_GT(m->getFloat("_Mirror"), 0) << floor << " stays out of the probe's own capture";
    }
}

TEST(MenuFx, CoinSpinsAboutItsUprightAxis) {
    rbtest::Harness h;
    ASSERT_TRUE(toMenu(h));
    rb::Node* coin = h.node("/Showroom/Coin");
    ASSERT_NE(coin, nullptr);
    rb::Vec3 f0 = coin->forward();
    h.frame(30);
    rb::Vec3 f1 = coin->forward();
    EXPECT_NEAR(f1.y, 0, 1e-4) << "turns level";
    // A dot product under 0.99 means the two directions are more than about 8 degrees apart, so 30
    // frames must turn the coin visibly.
    EXPECT_LT(rb::dot(f0, f1), 0.99f) << "and turns";
    EXPECT_NEAR(coin->up().y, 1, 1e-4);
}

TEST(MenuFx, ShowFpsSwitchShowsTheReadoutAndIsRemembered) {
    rbtest::TempDir data;
    {
        rbtest::HarnessOptions o;
        o.dataDir = data.path();
        rbtest::Harness h(o);
        ASSERT_TRUE(toMenu(h));
        EXPECT_FALSE(h.active("/Canvas/FpsReadout/Text")) << "off on a fresh install";
        ASSERT_TRUE(h.press("/Canvas/menu_panel/SettingsButton"));
        h.frame();
        ASSERT_TRUE(h.press("/Canvas/setting_panel/FpsToggle"));
        EXPECT_TRUE(h.active("/Canvas/FpsReadout/Text"));
        EXPECT_TRUE(h.active("/Canvas/setting_panel/FpsToggle/On"));
        // The fallback is 0, so reading 1 proves that the press wrote the key.
        EXPECT_EQ(rb::store().getInt("ShowFps", 0), 1);
    }
    // The second harness shares only the data folder with the first, so whatever it shows was read
    // back from there.
    rbtest::HarnessOptions o;
    o.dataDir = data.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(toMenu(h));
    EXPECT_TRUE(h.active("/Canvas/FpsReadout/Text")) << "shown at once, before the settings panel is opened";
    ASSERT_TRUE(h.press("/Canvas/menu_panel/SettingsButton"));
    h.frame();
    EXPECT_TRUE(h.active("/Canvas/setting_panel/FpsToggle/On")) << "the switch shows the stored choice";
}

// The option through the real program: shown without touching the stored choice.
TEST(MenuFx, ShowFpsOptionShowsTheReadoutWithoutStoringIt) {
    rbtest::TempDir dir;
    std::string script = dir.path() + "/s.txt", out = dir.path() + "/out.txt";
    // The program prints both values at 17 seconds and quits at 17.1. With frames of 0.05 seconds
    // that is two frames later.
    std::ofstream(script) << "at 17 print active /Canvas/FpsReadout/Text\nat 17 print store ShowFps\nat 17.1 quit\n";
    // Both runs share one data folder and the option comes first. The second run therefore also
    // shows that the first left nothing behind: the readout is off again and the key is still
    // null.
    for (bool option : {true, false}) {
        // Standard error goes into the same file as the output, which each run overwrites, so a
        // failure message holds the whole log of that run alone.
        std::string cmd = std::string(RB_BINARY) + " --headless --frame-dt 0.05 --data-dir " + dir.path() + "/data --script " +
                          script + (option ? " --show-fps" : "") + " >" + out + " 2>&1";
        ASSERT_EQ(rbtest::runStatus(cmd), 0) << rbtest::slurp(out);
        std::string o = rbtest::slurp(out);
        EXPECT_NE(o.find(std::string("\"path\":\"/Canvas/FpsReadout/Text\",\"value\":") + (option ? "true" : "false")),
                  std::string::npos) << o;
        // Null means the key was never written, which is stricter than a stored 0.
        EXPECT_NE(o.find("\"key\":\"ShowFps\",\"value\":null"), std::string::npos) << o;
    }
}

}  // namespace
