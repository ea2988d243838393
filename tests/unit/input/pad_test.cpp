// Game pads through SDL's virtual joystick: a mapping from the player's file makes an
// unknown stick a pad; its buttons and triggers reach the game as keys and the driving
// axis, and a pulled pad lets go of everything. Then the real menu and level 1 played
// with the pad alone: d-pad and A from PLAY to level 1, the right trigger drives, Start
// pauses and A on the selected Resume resumes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "game/flow/GameManager.h"
#include "runtime/input/input_state.h"
#include "runtime/input/sdl_input.h"
#include "runtime/ui/ui_system.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kButtons = SDL_CONTROLLER_BUTTON_MAX, kAxes = SDL_CONTROLLER_AXIS_MAX;
constexpr Sint16 kTriggerUp = -32768;

// A stick SDL knows nothing about, made a pad by a mapping line in the player's file:
// buttons in SDL's own order, axes likewise.
struct VirtualPad {
    SDL_Joystick* joy = nullptr;
    int index = -1;
    bool attach() {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, kAxes, kButtons, 0);
        if (index < 0) return false;
        joy = SDL_JoystickOpen(index);
        if (!joy) return false;
        // A trigger's raw axis rests at its low end.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerUp);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerUp);
        return true;
    }
    void detach() {
        if (joy) SDL_JoystickClose(joy);
        joy = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        index = -1;
    }
    ~VirtualPad() { detach(); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joy, a, v); }
};

// The mapping line for the virtual stick, found by attaching it once.
std::string mappingLine() {
    VirtualPad probe;
    if (!probe.attach()) return {};
    char guid[64];
    SDL_JoystickGUID g = SDL_JoystickGetGUID(probe.joy);
    g.data[2] = g.data[3] = 0;  // the name's checksum: database lines leave it out
    SDL_JoystickGetGUIDString(g, guid, sizeof guid);
    probe.detach();
    std::string line = std::string(guid) + ",Test Pad,";
    for (int b = 0; b < kButtons; ++b)
        line += std::string(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b))) + ":b" +
                std::to_string(b) + ",";
    for (int a = 0; a < kAxes; ++a)
        line += std::string(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a))) + ":a" +
                std::to_string(a) + ",";
    return line + "platform:Linux,\n";
}

struct Pad : ::testing::Test {
    rbtest::TempDir dir;
    VirtualPad pad;
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        pad.detach();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // Writes the player's mapping file, loads it and plugs the pad in.
    void plugIn(rb::SdlInput& sdl) {
        const std::string file = dir.file("gamecontrollerdb.txt"), line = mappingLine();
        ASSERT_FALSE(line.empty()) << SDL_GetError();
        std::ofstream(file) << "# the player's pads\n" << line;
        std::string err;
        ASSERT_TRUE(sdl.loadPadMappings(file, err)) << err;
        ASSERT_TRUE(pad.attach()) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(pad.index)) << "the mapping file made it a pad";
    }
};

TEST_F(Pad, ButtonsAreGameKeysTriggersDriveAndPullingThePadLetsGo) {
    rbtest::Harness h;  // the axes settle in the frame
    rb::InputState& in = h.input();
    rb::SdlInput sdl(in);
    plugIn(sdl);
    auto poll = [&](int, int, int, int) {
        sdl.poll(640, 360, 640, 360);
        h.frame();
    };
    poll(640, 360, 640, 360);  // hot-plug: the pad opens
    struct Case {
        SDL_GameControllerButton button;
        rb::Key key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, rb::Key::Return},     {SDL_CONTROLLER_BUTTON_B, rb::Key::Escape},
        {SDL_CONTROLLER_BUTTON_START, rb::Key::Escape}, {SDL_CONTROLLER_BUTTON_X, rb::Key::G},
        {SDL_CONTROLLER_BUTTON_Y, rb::Key::C},          {SDL_CONTROLLER_BUTTON_BACK, rb::Key::R},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, rb::Key::Up},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, rb::Key::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rb::keyName(c.key));
        pad.button(c.button, true);
        poll(640, 360, 640, 360);
        EXPECT_TRUE(in.key(c.key));
        pad.button(c.button, false);
        poll(640, 360, 640, 360);
        EXPECT_FALSE(in.key(c.key));
    }
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 0.0f) << "triggers at rest";
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    poll(640, 360, 640, 360);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 1.0f);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);  // both full: they cancel
    poll(640, 360, 640, 360);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);  // the stick drives only when they do
    poll(640, 360, 640, 360);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 1.0f);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerUp);
    poll(640, 360, 640, 360);
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), -1.0f) << "the left trigger brakes";

    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    poll(640, 360, 640, 360);
    ASSERT_TRUE(in.key(rb::Key::G));
    pad.detach();
    poll(640, 360, 640, 360);
    EXPECT_FALSE(in.key(rb::Key::G)) << "a pulled pad holds no button";
    EXPECT_FLOAT_EQ(in.axisRaw("Vertical"), 0.0f);
}

TEST_F(Pad, AnUnreadableMappingFileIsReportedWithItsName) {
    rb::InputState in;
    rb::SdlInput sdl(in);
    std::string err;
    EXPECT_TRUE(sdl.loadPadMappings(dir.file("none.txt"), err)) << "no file of the player's is fine";
    const std::string bad = dir.file("gamecontrollerdb.txt");
    std::ofstream(bad) << "not,a,mapping\n";
    // SDL skips lines it cannot read; a file it cannot read at all is an error.
    std::filesystem::create_directories(dir.file("folder.txt"));
    EXPECT_FALSE(sdl.loadPadMappings(dir.file("folder.txt"), err));
    EXPECT_NE(err.find("folder.txt"), std::string::npos) << err;
}

// ---- the real game with the pad alone ----

struct PadPlay : Pad {
    std::unique_ptr<rbtest::Harness> h;
    std::unique_ptr<rb::SdlInput> sdl;
    void start() {
        rbtest::HarnessOptions o;
        o.frameDt = 1.0 / 30.0;
        h = std::make_unique<rbtest::Harness>(o);
        sdl = std::make_unique<rb::SdlInput>(h->input());
        plugIn(*sdl);
        ASSERT_TRUE(h->startAtMenu());
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            sdl->poll(1280, 720, 1280, 720);
            h->frame();
        }
    }
    void tap(SDL_GameControllerButton b) {
        pad.button(b, true);
        frame();
        pad.button(b, false);
        frame();
    }
    std::string selected() {
        rb::Node* n = rb::ui().selected();
        return n ? n->path() : "";
    }
    // Moves the selection with the d-pad toward the control at path, as a player looking
    // at the screen would, then presses A.
    void choose(const std::string& path) {
        rb::Node* target = h->node(path);
        ASSERT_NE(target, nullptr) << path;
        for (int i = 0; i < 30 && selected() != path; ++i) {
            SDL_GameControllerButton b = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
            if (rb::Node* from = rb::ui().selected(); from) {
                if (uiSystem()->selectionShown()) {
                    rb::Rect a = rb::ui().screenRect(*from), t = rb::ui().screenRect(*target);
                    float dx = (t.x + t.w / 2) - (a.x + a.w / 2), dy = (t.y + t.h / 2) - (a.y + a.h / 2);
                    if (std::fabs(dx) > std::fabs(dy)) b = dx > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT;
                    else b = dy > 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
                }
            }
            tap(b);
        }
        ASSERT_EQ(selected(), path) << "the d-pad does not reach " << path;
        EXPECT_TRUE(uiSystem()->selectionShown()) << "the selection is framed";
        tap(SDL_CONTROLLER_BUTTON_A);
    }
    rb::UiSystem* uiSystem() { return h->engine().system<rb::UiSystem>(); }
};

TEST_F(PadPlay, TheMenuToLevelOneThenTheTriggerDrivesStartPausesAndAResumes) {
    start();
    choose("/Canvas/menu_panel/PlayButton");
    frame(30);
    choose("/Canvas/garage_panel/BaseView/vehicle_unlock_Panel/SelectButton");
    frame(30);
    choose("/Canvas/mode_panel/LevelModeButton");
    frame(30);
    choose("/Canvas/levelSelection_panel/Scroll/level_panel/0");
    ASSERT_TRUE(h->until([&] { sdl->poll(1280, 720, 1280, 720); return rb::scenes().activeName() == "Gameplay" && GameManager::Instance; }, 30));
    frame(30);
    // The level-start interstitial takes every input while it is up.
    ASSERT_TRUE(h->until([&] { sdl->poll(1280, 720, 1280, 720); return !rb::ui().inputBlocked(); }, 10));
    GameManager* gm = GameManager::Instance;
    ASSERT_NE(gm->car, nullptr);
    EXPECT_FALSE(rb::ui().navigation()) << "in play the d-pad steers, not the buttons";

    auto travelled = [&](int frames) {
        const rb::Vec3 p0 = gm->car->position();
        frame(frames);
        const rb::Vec3 d = gm->car->position() - p0;
        return std::sqrt(d.x * d.x + d.z * d.z);
    };
    EXPECT_LT(travelled(60), 0.1f) << "the car stands still untouched";
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_GT(travelled(60), 0.5f) << "two seconds of throttle move the car";
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerUp);

    tap(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(h->until([&] { sdl->poll(1280, 720, 1280, 720); return h->active("/Canvas/level_pause"); }, 2));
    EXPECT_EQ(rb::time().timeScale(), 0);
    ASSERT_TRUE(h->until([&] { sdl->poll(1280, 720, 1280, 720); return !rb::ui().inputBlocked(); }, 10));  // the pause interstitial
    EXPECT_TRUE(rb::ui().navigation());
    choose("/Canvas/level_pause/Resume");
    frame();
    EXPECT_EQ(rb::time().timeScale(), 1);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
}

}  // namespace
