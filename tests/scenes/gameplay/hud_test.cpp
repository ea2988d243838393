// The HUD's readouts in the real gameplay scene: the speedometer follows the vehicle in
// whole km/h, and the key plates on the driving buttons show only while a keyboard drives
// in a landscape window.
#include <cmath>
#include <limits>
#include <string>

#include "game/flow/DriveHud.h"
#include "game/vehicle/CarController.h"
#include "gameplay_fixture.h"
#include "runtime/render/registry.h"

namespace gameplaytest {
namespace {

TEST(DriveHudSpeed, WholeKmhOfTheForwardSpeedEitherWay) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { float mps; int kmh; } cases[] = {
        {0, 0}, {0.13f, 0}, {0.14f, 1}, {10, 36}, {13.9f, 50}, {-5, 18}, {nan, 0}, {inf, 0}, {1000, 999},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveHud::shownSpeed(c.mps), c.kmh) << c.mps;
}

struct Hud : Gameplay {
    void TearDown() override { rb::setScreenSize(1280, 720); }
    DriveHud& hud() { return *h->node("/Canvas/HUD")->get<DriveHud>(); }
    int hintsShown() {
        int n = 0;
        for (rb::Node* k : hud().keyHints) n += k && k->activeInHierarchy() ? 1 : 0;
        return n;
    }
};

TEST_F(Hud, TheSpeedometerReadsTheVehiclesSpeedAsItDrives) {
    start(1);
    ASSERT_TRUE(waitInput());
    ASSERT_NE(h->node("/Canvas/HUD")->get<DriveHud>(), nullptr);
    const std::string path = "/Canvas/HUD/Speedometer/Value";
    h->frame();
    EXPECT_EQ(h->text(path), "0");
    h->key(rb::Key::W, true);
    h->seconds(3);
    auto* cc = gm()->car->get<CarController>();
    ASSERT_NE(cc, nullptr);
    const int shown = std::stoi(h->text(path));
    EXPECT_GT(shown, 10) << "three seconds of full throttle";
    EXPECT_NEAR(shown, std::fabs(cc->velocity()) * 3.6f, 1.0f);
    // Braking to a stop brings it back to zero.
    h->key(rb::Key::W, false);
    h->key(rb::Key::Space, true);
    ASSERT_TRUE(h->until([&] { return h->text(path) == "0"; }, 10)) << h->text(path);
    EXPECT_LT(std::fabs(cc->velocity()), 0.15f);
}

TEST_F(Hud, KeyPlatesShowWhileAKeyboardDrivesAndHideForTouchPadOrAPortraitWindow) {
    start(1);
    ASSERT_TRUE(waitInput());
    h->frame();
    const int all = static_cast<int>(hud().keyHints.size());
    ASSERT_EQ(all, 8);
    EXPECT_EQ(hintsShown(), all) << "a desktop run starts on the keyboard";
    struct Step { const char* what; std::function<void()> act; bool shown; };
    const Step steps[] = {
        {"a touch", [&] { h->input().setLastInputTouch(true); }, false},
        {"a driving key", [&] { h->key(rb::Key::Up, true); }, true},
        {"a pad", [&] { h->input().setLastInputPad(); }, false},
        {"a key again", [&] { h->key(rb::Key::Space, true); }, true},
        {"a portrait window", [&] { rb::setScreenSize(720, 1280); }, false},
        {"landscape again", [&] { rb::setScreenSize(1024, 768); }, true},
    };
    for (const Step& s : steps) {
        s.act();
        h->frame();
        EXPECT_EQ(hintsShown(), s.shown ? all : 0) << s.what;
        h->key(rb::Key::Up, false);
        h->key(rb::Key::Space, false);
    }
    // The plates name the real bindings.
    EXPECT_EQ(h->text("/Canvas/HUD/BrakePedal/KeyHint/Key"), "SPACE");
    EXPECT_EQ(h->text("/Canvas/HUD/GearButton/KeyHint/Key"), "G");
    EXPECT_EQ(h->text("/Canvas/HUD/Accelerator/KeyHint/Key"), "W");
}

}  // namespace
}  // namespace gameplaytest
