// The HUD's readouts in the real gameplay scene: the speedometer follows the vehicle in
// whole km/h, and the key plates on the driving buttons show only while a keyboard drives
// in a landscape window and name the keys the player's remap puts on the controls. The
// win panel pops as its total lands.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/flow/DriveHud.h"
#include "game/flow/PanelPop.h"
#include "game/vehicle/CarController.h"
#include "gameplay_fixture.h"
#include "runtime/input/key_map.h"
#include "runtime/input/sdl_input.h"
#include "runtime/render/registry.h"
#include "runtime/ui/ui_system.h"

namespace gameplaytest {
namespace {

TEST(DriveHudSpeed, WholeKmhOfTheForwardSpeedEitherWay) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { float mps; int kmh; } cases[] = {
        {0, 0}, {0.13f, 0}, {0.14f, 1}, {10, 36}, {13.9f, 50}, {-5, 18}, {nan, 0}, {inf, 0}, {1000, 999},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveHud::shownSpeed(c.mps), c.kmh) << c.mps;
}

struct Sdl {
    Sdl() { ok = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0; }
    ~Sdl() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    bool ok = false;
};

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

// keys.json moves the throttle to I, the brake to K, gear onto W, the camera to the left
// shift, and escape away to P (so no key pauses any more).
TEST_F(Hud, KeyPlatesNameTheKeysThePlayersRemapPutsOnTheControls) {
    rb::KeyMap keys;
    std::vector<rb::LoadError> errors;
    keys.load(std::string(RB_TEST_FIXTURES) + "/gameplay/keys.json", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].str();
    start(1, [&] { h->input().setKeyMap(keys); });
    ASSERT_TRUE(waitInput());
    h->frame();
    struct Plate { const char* button; const char* text; bool shown; };
    const Plate plates[] = {
        {"Accelerator", "I", true}, {"BrakePedal", "K", true}, {"GearButton", "W", true},
        {"CameraButton", "LSHIFT", true}, {"ButtonsControl/Left", "A", true}, {"ResetButton", "R", true},
        {"PauseButton", "ESC", false},
    };
    for (const Plate& p : plates) {
        SCOPED_TRACE(p.button);
        const std::string path = std::string("/Canvas/HUD/") + p.button + "/KeyHint";
        EXPECT_EQ(h->active(path), p.shown);
        if (!p.shown) continue;
        EXPECT_EQ(h->text(path + "/Key"), p.text);
        // The plate holds its caption: 20 units a character and a margin.
        const float w = h->node(path)->get<rb::RectTransform>()->size.x;
        EXPECT_GE(w, 24.0f + 20.0f * float(std::string(p.text).size()));
    }

    // The key the plate names is the one that drives: I through the window's key reader.
    Sdl sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    rb::SdlInput reader(h->input());
    auto physical = [&](SDL_Scancode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = k;
        SDL_PushEvent(&e);
        reader.poll(1280, 720, 1280, 720);
    };
    auto* cc = gm()->car->get<CarController>();
    physical(SDL_SCANCODE_I, true);
    h->seconds(2);
    physical(SDL_SCANCODE_I, false);
    EXPECT_GT(cc->velocity(), 2.0f) << "I drives the throttle";
    physical(SDL_SCANCODE_K, true);
    ASSERT_TRUE(h->until([&] { return std::fabs(cc->velocity()) < 0.15f; }, 8)) << "K brakes";
    physical(SDL_SCANCODE_K, false);
    physical(SDL_SCANCODE_ESCAPE, true);
    h->frame(2);
    physical(SDL_SCANCODE_ESCAPE, false);
    EXPECT_FALSE(h->active("/Canvas/level_pause")) << "escape no longer pauses: its plate is right to hide";

    // Back to the default bindings: the plates follow at once.
    h->input().setKeyMap(rb::KeyMap{});
    h->frame();
    EXPECT_EQ(h->text("/Canvas/HUD/Accelerator/KeyHint/Key"), "W");
    EXPECT_EQ(h->text("/Canvas/HUD/CameraButton/KeyHint/Key"), "C");
    EXPECT_TRUE(h->active("/Canvas/HUD/PauseButton/KeyHint"));
    EXPECT_EQ(h->text("/Canvas/HUD/PauseButton/KeyHint/Key"), "ESC");
}

// The pop scales the whole panel about its centre, children with it, as drawn and as hit:
// from under its size to over it, settling exactly at rest.
TEST_F(Hud, TheWinPanelPopsAsItsTotalLands) {
    winLevelFourWithDamageThirty();
    rb::Node* panel = h->node("/Canvas/level_complete");
    auto* pop = panel->get<PanelPop>();
    ASSERT_NE(pop, nullptr);
    rb::Node& next = *h->node("/Canvas/level_complete/Next");
    rb::UiSystem& ui = h->runtime().uiSystem();
    ASSERT_TRUE(h->until([&] { return pop->enabled(); }, 15)) << "the pop never starts";
    const float k = panel->parent()->get<rb::Canvas>()->scaleFactor();
    // Small from the frame it starts: never drawn at rest first and then shrunk.
    std::vector<float> widths{ui.screenRect(next).w};
    EXPECT_LT(widths[0], 210 * k * 0.95f);
    int frames = 0;
    bool hitAsDrawn = true;
    while (pop->enabled() && frames < 600) {
        h->frame();
        ++frames;
        const rb::Rect r = ui.screenRect(next);
        widths.push_back(r.w);
        // The label's glyphs and the button's image share one scale: the label stays inside.
        const rb::Rect label = ui.screenRect(*h->node("/Canvas/level_complete/Next/Label"));
        EXPECT_NEAR(label.w, r.w, 0.01);
        rb::Node* hit = ui.hitTest(r.center());
        hitAsDrawn = hitAsDrawn && hit && (hit == &next || hit->parent() == &next);
    }
    EXPECT_FALSE(pop->enabled()) << "still popping after " << frames << " frames";
    ASSERT_GE(widths.size(), 3u);
    // At rest the panel has its own scale again, and the button its laid-out size.
    EXPECT_EQ(panel->localScale(), (rb::Vec3{1, 1, 1}));
    const float rest = ui.screenRect(next).w;
    EXPECT_NEAR(rest, 210 * k, 0.01);
    EXPECT_LT(*std::min_element(widths.begin(), widths.end()), rest * 0.95f);
    EXPECT_GT(*std::max_element(widths.begin(), widths.end()), rest * 1.04f);
    EXPECT_TRUE(hitAsDrawn);

    // A panel closed part-way through its pop keeps its own size for the next showing.
    pop->setEnabled(true);
    h->frame();
    EXPECT_NE(panel->localScale(), (rb::Vec3{1, 1, 1}));
    panel->setActive(false);
    EXPECT_EQ(panel->localScale(), (rb::Vec3{1, 1, 1}));
}

}  // namespace
}  // namespace gameplaytest
