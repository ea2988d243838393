/*
 * Runs one driving session from scene start to payout. onCreate restores the player's settings,
 * then builds either a level or the checkpoint run around a spawned car, and the camera, lighting
 * and ads steps that follow rely on that car. Each frame merges keyboard, wheel, tilt and button
 * steering into one smoothed value, while button texts pass through a command table that refuses
 * pause and resume after the run has ended. Pausing and scene changes are delayed calls, so the
 * pause steps check again whether the run is over. A win or a failure starts a timed sequence; the
 * winning one works out the bonuses, counts them up and pays them.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/ads/AdsManager.h"
#include "game/cameras/CameraFollow.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/LevelData.h"
#include "game/flow/NumberFormat.h"
#include "game/flow/PanelPop.h"
#include "game/flow/SaveData.h"
#include "game/rewards/RewardPay.h"
#include "game/menu/MainMenu.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/CarDamage.h"
#include "platform/analytics.h"
#include "platform/camera_rig.h"
#include "platform/car_ai.h"
#include "platform/engine/physics.h"

namespace {
// Most of the nodes passed in are optional scene fields, so a null one is skipped instead of being
// checked at each call.
void show(rb::Node* n, bool on) {
    if (n) n->setActive(on);
}
// Looks at the whole hierarchy: a node that is itself on but sits under a switched-off parent
// counts as hidden, and so does a null one.
bool shown(const rb::Node* n) { return n && n->activeInHierarchy(); }
AdsManager* ads() { return AdsManager::Instance; }

// "level_start" / "level_complete" followed by the mode digit.
void sendLevelEvent(const char* name) {
    // With Mode_Selected at 1, "level_start" is logged as "level_start1"; the level number travels
    // as a parameter and is not part of the name.
    std::string event = std::string(name) + std::to_string(SaveData::Mode_Selected);
    rb::analytics().logEvent(event, "level_index", SaveData::Level_Selected);
}
}  // namespace

GameManager::GameManager() = default;

GameManager::~GameManager() { release(); }

// Called from both onDestroy and the destructor. The globals are cleared only while they still
// point here, so a manager that has already registered itself in their place keeps its
// registration.
void GameManager::release() {
    if (Instance == this) Instance = nullptr;
    if (DriverInput::current == this) DriverInput::current = nullptr;
    drop(this);
}

// Binds members to text names. The text is separate from the C++ identifier, so renaming a member
// leaves its registered name as it was, while editing the string changes the name that data has to
// use.
void GameManager::describe(rb::TypeBuilder<GameManager>& t) {
    t.field("isMobile", &GameManager::isMobile);
    t.field("HUD", &GameManager::HUD);
    t.field("level_pause", &GameManager::level_pause);
    t.field("level_complete", &GameManager::level_complete);
    t.field("level_fail", &GameManager::level_fail);
    t.field("loading_screen", &GameManager::loading_screen);
    t.field("RewadPanel", &GameManager::RewadPanel);
    t.field("Damage", &GameManager::Damage);
    t.field("GameOver_Text", &GameManager::GameOver_Text);
    t.field("OnCompleteModeText", &GameManager::OnCompleteModeText);
    t.field("Levels", &GameManager::Levels).require();
    t.field("Vehicles", &GameManager::Vehicles).require();
    t.field("car", &GameManager::car);
    t.field("arrow", &GameManager::arrow);
    t.field("isLR", &GameManager::isLR);
    t.field("isRace", &GameManager::isRace);
    t.field("isBrake", &GameManager::isBrake);
    t.field("_gear_status", &GameManager::_gear_status);
    t.field("gears", &GameManager::gears);
    t.field("Camera", &GameManager::Camera);
    t.field("_floor_textures", &GameManager::_floor_textures);
    t.field("_floor_material", &GameManager::_floor_material);
    t.field("dayColors", &GameManager::dayColors);
    t.field("nightColors", &GameManager::nightColors);
    t.field("directional_light", &GameManager::directional_light);
    t.field("missionCompleteHeaderText", &GameManager::missionCompleteHeaderText);
    t.field("LevelCompleteCoinText", &GameManager::LevelCompleteCoinText);
    t.field("TotalMainCoinText", &GameManager::TotalMainCoinText);
    t.field("TotalCurrentCoins", &GameManager::TotalCurrentCoins);
    t.field("DamageCoinText", &GameManager::DamageCoinText);
    t.field("adButton", &GameManager::adButton);
    t.field("rateUsPanel", &GameManager::rateUsPanel);
    t.field("LR", &GameManager::LR);
    t.field("isButton", &GameManager::isButton);
    t.field("isSteering", &GameManager::isSteering);
    t.field("isTilt", &GameManager::isTilt);
    t.field("steeringWheel", &GameManager::steeringWheel);
    t.field("ButtonsControl", &GameManager::ButtonsControl);
    t.field("steeringWheelContol", &GameManager::steeringWheelContol);
    t.field("tiltControl", &GameManager::tiltControl);
    t.field("buttonOptions", &GameManager::buttonOptions);
    t.field("steeringOptions", &GameManager::steeringOptions);
    t.field("tiltOptions", &GameManager::tiltOptions);
    t.field("audioMixer", &GameManager::audioMixer);
    t.field("soundToggle", &GameManager::soundToggle);
    t.field("musicToggle", &GameManager::musicToggle);
    t.field("_floor_material2", &GameManager::_floor_material2);
    t.field("mode2Environment", &GameManager::mode2Environment).require();
    t.field("mode2Checkpoint", &GameManager::mode2Checkpoint).require();
    t.field("timerForMode2", &GameManager::timerForMode2).require();
    t.field("timerForMode2Text", &GameManager::timerForMode2Text).require();
    t.field("AICars", &GameManager::AICars).require().atLeast(6);
    t.field("levelNO", &GameManager::levelNO);
    t.field("levelTitle", &GameManager::levelTitle);
    t.field("MiniMap", &GameManager::MiniMap);
    t.field("minimapView", &GameManager::minimapView);
    t.field("level", &GameManager::level);
    t.field("cashClip", &GameManager::cashClip);
    t.field("rateUrl", &GameManager::rateUrl);

    t.op("Controls", &GameManager::Controls);
    t.op("soundsMixer", &GameManager::soundsMixer);
    t.op("musicMixer", &GameManager::musicMixer);
    t.op("OnButtonPress", &GameManager::OnButtonPress);
    t.op("Race", &GameManager::Race);
    t.op("Brake", &GameManager::Brake);
    t.op("LeftRight", &GameManager::LeftRight);
    t.op("Gear", &GameManager::Gear);
    t.op("ResetCar", &GameManager::ResetCar);
    t.op("Next", &GameManager::Next);
    t.op("_change_scene", &GameManager::_change_scene);
    t.op("LoadScene", &GameManager::LoadScene);
    t.op("ShowLevelText", &GameManager::ShowLevelText);
    t.op("HideLevelText", &GameManager::HideLevelText);
    t.op("GamePaused", &GameManager::GamePaused);
    t.op("GamePausedScale0", &GameManager::GamePausedScale0);
    t.op("GameWin", &GameManager::GameWin);
    t.op("GameFailed", &GameManager::GameFailed);
    t.op("rateUs", &GameManager::rateUs);
    t.op("Reward1", &GameManager::Reward1);
    t.op("Reward2", &GameManager::Reward2);
}

// ---- set-up ----

void GameManager::onCreate() {
    // GamePausedScale0 leaves the scale at 0 and retryCommand reloads the scene without restoring
    // it, so a retry from the pause panel depends on this line.
    rb::time().setTimeScale(1);
    Instance = this;
    DriverInput::current = this;
    live(this);
    SaveData::resetValue();
    if (GameOver_Text) GameOver_Text->text.reserve(32);  // run-end captions land without allocating

    // With nothing stored the buttons scheme, 0, applies. Exactly one flag is set for 0, 1 or 2;
    // another number would set none, and showScheme would then hide all three control sets.
    int scheme = rb::store().getInt("control", 0);
    isButton = scheme == 0;
    isSteering = scheme == 1;
    isTilt = scheme == 2;
    showScheme();

    // Both settings are stored as mixer levels, not as booleans: 0 means audible and the mixer
    // methods store -80 for muted. With nothing stored, both are therefore on.
    float sounds = rb::store().getFloat("sounds", 0);
    float musics = rb::store().getFloat("musics", 0);
    isSound = sounds == 0;
    isMusic = musics == 0;
    if (audioMixer) {
        audioMixer->setFloat("sounds", sounds);
        // Music sits 15 below its stored level: a stored 0 is applied as -15, a stored -80 as -95.
        // The store keeps the value without the offset, so it does not add up from run to run.
        audioMixer->setFloat("musics", musics - 15);
    }
    if (soundToggle) soundToggle->setIsOn(isSound);
    if (musicToggle) musicToggle->setIsOn(isMusic);

    // Traffic drives itself: its damage, triggers and health bar are the player's alone.
    for (rb::Node* ai : AICars)
        if (ai)
            if (auto* d = ai->get<CarDamage>()) d->setEnabled(false);
    // This has to come before the camera, chase view and lighting steps, because it spawns the car
    // they use. Either set-up can return early after asking the application to quit; onCreate
    // still runs on from there, so those steps test car for null.
    if (SaveData::Mode_Selected != 0) setupCheckpointMode();
    else setupLevelMode();

    if (Camera && car)
        if (auto* rig = Camera->get<rb::FollowCameraRig>()) rig->setTarget(car);
    // The chase view follows the same vehicle; the scene cannot name a spawned one.
    if (car) {
        std::vector<CameraFollow*> chase;
        rb::findComponents(chase, true);
        for (CameraFollow* c : chase)
            if (!c->target) c->target = car;
    }

    lightScene();

    // The same banner switch as resumeCommand: the banners put up by the pause and result panels
    // go, and the gameplay banner returns. A retry started from one of those panels needs it.
    if (AdsManager* a = ads()) {
        a->HideSmallBanner();
        a->HideSmallBanner2();
        a->HideLargeBanner();
        a->SmallBannerShowGamePlay(rb::AdPosition::Top);
    }
    sendLevelEvent("level_start");
}

// The vehicle the run asked for, or -1 when a launch option names none (the run quits).
int GameManager::vehicleToSpawn() {
    // A launch option of 0 or more wins over the stored choice; a negative one means that none was
    // given.
    int v = LaunchOptions::vehicle >= 0 ? LaunchOptions::vehicle : SaveData::Vehicle_Selected();
    if (v < 0 || v >= static_cast<int>(Vehicles.size()) || !Vehicles[static_cast<std::size_t>(v)]) {
        // An explicit request that cannot be met ends the run with an error, so that another
        // vehicle is not driven in its place unnoticed. A bad stored choice is only logged and
        // replaced by 0.
        if (LaunchOptions::vehicle >= 0) {
            LaunchOptions::error = "no vehicle " + std::to_string(v) + " (there are " + std::to_string(Vehicles.size()) + ")";
            rb::logError("gameplay", LaunchOptions::error);
            rb::app().quit();
            return -1;
        }
        rb::logError("gameplay", "stored vehicle " + std::to_string(v) + " does not exist; spawning vehicle 0");
        // Slot 0 is not checked here: with an empty Vehicles list this still returns 0. Both
        // callers therefore test the range and the slot again before they spawn.
        v = 0;
    }
    return v;
}

// Builds the run around the checkpoint object instead of a level layout: the car starts 5 units
// above it with its rotation, and the floor texture is drawn at random. Without the checkpoint
// there is no starting place, so the run quits before anything is spawned.
void GameManager::setupCheckpointMode() {
    if (!mode2Checkpoint) {
        LaunchOptions::error = "the scene has no checkpoint object (mode2Checkpoint)";
        rb::logError("gameplay", LaunchOptions::error);
        rb::app().quit();
        return;
    }
    int v = vehicleToSpawn();
    if (v < 0) return;
    if (static_cast<std::size_t>(v) < Vehicles.size() && Vehicles[static_cast<std::size_t>(v)])
        car = rb::spawn(*Vehicles[static_cast<std::size_t>(v)], mode2Checkpoint->position() + rb::Vec3{0, 5, 0},
                        mode2Checkpoint->rotation());
    else
        rb::logError("gameplay", "the scene has no vehicle " + std::to_string(v));
    if (car)
        if (auto* body = car->get<rb::RigidBody>()) body->setDrag(0.1f);
    show(timerForMode2, true);

    // The arrow is parented to the car's first child and so moves with the car. Its offset comes
    // from the vehicle's CarDamage; without that component it keeps the position it was spawned
    // with.
    if (car && arrow && car->child(0)) {
        spawnedArrow = rb::spawn(*arrow, car->child(0));
        if (auto* dmg = car->get<CarDamage>()) spawnedArrow->setLocalPosition(dmg->arrowPos);
    }
    if (!_floor_textures.empty() && _floor_material2)
        _floor_material2->mainTexture =
            _floor_textures[static_cast<std::size_t>(rb::random().range(0, static_cast<int>(_floor_textures.size())))];

    show(mode2Environment, true);
    // Each checkpoint counted here is worth 50 coins in WinPanelDisplayWait, so a new run has to
    // start from zero.
    totalCP = 0;
    if (minimapView && car) minimapView->setTarget(car);
    show(MiniMap, true);
    show(mode2Checkpoint, true);
    // No level number in this mode.
    if (levelNO) show(&levelNO->node(), false);

    if (LaunchOptions::autodrive && car) {
        // The checkpoint bot: straight for the checkpoint, wherever it is placed next.
        auto& driver = car->add<rb::CarAIDriver>();
        driver.mode = static_cast<int>(rb::CarAIDriver::Mode::Seek);
        driver.cruiseSpeed = 16;
        driver.cornerSpeed = 6;
        driver.reachRadius = 2;
        driver.setGoal(mode2Checkpoint);
    }
}

// Loads the chosen layout, spawns it, then places the car at the layout's spawn point. The floor
// texture wraps around the list: level 5 has index 4, and with 3 textures it takes 4 % 3 = 1.
void GameManager::setupLevelMode() {
    // Levels are numbered from 1 and the list from 0, so level 1 reads slot 0 and a level number
    // of 0 gives -1, which the range test rejects.
    int index = SaveData::Level_Selected - 1;
    if (index < 0 || index >= static_cast<int>(Levels.size()) || Levels[static_cast<std::size_t>(index)].empty()) {
        // The menu only offers existing levels; a bad number here is a broken launch.
        LaunchOptions::error = "no level " + std::to_string(SaveData::Level_Selected) + " (there are " +
                               std::to_string(Levels.size()) + ")";
        rb::logError("gameplay", LaunchOptions::error);
        rb::app().quit();
        return;
    }
    // Only the layout played is read; a field it gets wrong keeps its default, as in a
    // scene, but a file that yields no layout ends the run.
    std::string loadErr;
    rb::Template* layout = Levels[static_cast<std::size_t>(index)].load(loadErr);
    if (!layout) {
        LaunchOptions::error = "level " + std::to_string(SaveData::Level_Selected) + " cannot be played: " + loadErr;
        rb::logError("gameplay", LaunchOptions::error);
        rb::app().quit();
        return;
    }
    if (!loadErr.empty()) rb::logError("gameplay", loadErr);
    // The level has to exist before the car, since the spawn point is a node inside this spawned
    // copy and its world position is read from there.
    level = rb::spawn(*layout);
    level->setActive(true);

    // The layout's hierarchy is a contract: the first child of its first child marks the start.
    // Reordering those children moves the start, and a missing one leaves the run without a newly
    // spawned car.
    rb::Node* spawnPoint = level->child(0) ? level->child(0)->child(0) : nullptr;
    int v = vehicleToSpawn();
    if (v < 0) return;
    SaveData::Vehicle_index = v;  // the per-vehicle keys (paint) name the vehicle driven
    if (!spawnPoint)
        rb::logError("gameplay", "level layout has no spawn point (first child of its first child)");
    else if (static_cast<std::size_t>(v) < Vehicles.size() && Vehicles[static_cast<std::size_t>(v)])
        car = rb::spawn(*Vehicles[static_cast<std::size_t>(v)], spawnPoint->position() + rb::Vec3{0, 1.5f, 0},
                        spawnPoint->rotation());
    else
        rb::logError("gameplay", "the scene has no vehicle " + std::to_string(v));

    // The ground follows the level, not the run: a retry looks like the first try.
    if (!_floor_textures.empty() && _floor_material)
        _floor_material->mainTexture = _floor_textures[static_cast<std::size_t>(index) % _floor_textures.size()];

    if (levelNO) levelNO->text = "LEVEL - " + std::to_string(SaveData::Level_Selected);
    // The title comes from LevelData on the root of the spawned level; a layout without that
    // component leaves the label as it was.
    if (levelTitle)
        if (auto* data = level->get<LevelData>()) levelTitle->text = data->title;

    if (LaunchOptions::autodrive && car) {
        auto& driver = car->add<rb::CarAIDriver>();
        if (auto* data = level->get<LevelData>()) driver.setRoute(data->route);
    }
}

// Runs after the set-up, because it searches the scene for lights that a spawned level or car may
// have brought and, at night, needs the car for its headlights.
void GameManager::lightScene() {
    // Every third level is played at night, so 3, 6 and 9 are dark while 4 and 5 are not. Mode 1
    // is in daylight whatever level number is selected.
    night_ = SaveData::Level_Selected % 3 == 0 && SaveData::Mode_Selected != 1;
    const std::vector<rb::Color>& c = night_ ? nightColors : dayColors;
    rb::RenderSettings& rs = rb::renderSettings();
    // A palette holds sky, equator, ground and sun colours in that order. One with fewer than four
    // entries is ignored as a whole, so the scene keeps its own lighting and c[3] is never read
    // out of range.
    if (c.size() >= 4) {
        rs.ambientSkyColor = c[0];
        rs.ambientEquatorColor = c[1];
        rs.ambientGroundColor = c[2];
        if (directional_light) directional_light->color = c[3];
    }
    // Written for day as well as night, so an exposure of 0.1 left on the material by a night run
    // does not darken a day run.
    if (rs.skybox) rs.skybox->setFloat("_Exposure", night_ ? 0.1f : 1.0f);
    if (!night_) {
        std::vector<rb::Light*> lights;
        rb::findComponents(lights);
        // By day the whole node of each active point light is switched off, not just the light, so
        // anything else on that node or below it goes with it.
        for (rb::Light* l : lights)
            if (l->type() == rb::LightType::Point && l->node().activeSelf()) l->node().setActive(false);
    } else if (car) {
        if (auto* cc = car->get<CarController>(); cc && cc->Headlights) cc->Headlights->setActive(true);
    }
}

// Each scheme owns two nodes, its options and its driving controls. Both follow the same flag, so
// the settings and the controls on screen cannot disagree.
void GameManager::showScheme() {
    show(buttonOptions, isButton);
    show(steeringOptions, isSteering);
    show(tiltOptions, isTilt);
    show(ButtonsControl, isButton);
    show(steeringWheelContol, isSteering);
    show(tiltControl, isTilt);
}

// ---- each frame ----

void GameManager::onFrame() {
    rb::Input& in = rb::input();
    // The arrows drive while the HUD is up; on the panels they move between buttons.
    rb::ui().setNavigation(!shown(HUD));
    // The raw axis only tells whether a key or stick is being used at all. The value that steers
    // comes from the smoothed axis below, so a press does not jump straight to full lock.
    float raw = in.axisRaw("Horizontal");
    // On desktop the relay follows the last input: a driving key or stick hands the
    // vehicle back to the keyboard axes; touches and on-screen controls take it here.
    if (in.lastInputWasTouch() || (steeringWheel && steeringWheel->held())) isMobile = true;
    else if (raw != 0 || in.axisRaw("Vertical") != 0 || in.key(rb::Key::Space)) isMobile = false;

    // Once the key is let go the scheme's own value comes back, not the key's last.
    if (raw != 0) isLR = in.axis("Horizontal");
    else if (isSteering && steeringWheel) isLR = steeringWheel->axisValue();
    else if (isTilt) isLR = in.acceleration().x;
    else isLR = buttonLR_;
    // The steering wheel may move LR by a full 1 per frame, as the wheel is already an analogue
    // input. The other schemes move at 5 per second: 0 to 1 takes 0.2 s, or about 0.083 a frame at
    // 60 frames per second.
    float step = isSteering ? 1.0f : 5.0f * rb::time().deltaTime();
    LR = rb::moveTowards(LR, isLR, step);

    // Once the run is over, Escape, G and R do nothing, so the car cannot be reset while the
    // result is on its way.
    if (SaveData::IsGameCompleted || SaveData::IsGameFailed) return;
    // Sent as the same command text the buttons use, so the key follows the same table and the
    // same end-of-run guard.
    if (in.keyDown(rb::Key::Escape)) OnButtonPress(shown(level_pause) ? "Resume" : "Pause");
    // Keys for the on-screen gear and reset buttons (a pad's X and Back send them).
    if (shown(HUD) && in.keyDown(rb::Key::G)) Gear();
    if (shown(HUD) && in.keyDown(rb::Key::R)) ResetCar();
}

void GameManager::onDestroy() { release(); }

void GameManager::onFocus(bool focused) {
    // A hidden HUD means a pause is already on its way (or the run is over).
    if (focused || shown(level_pause) || (HUD && !shown(HUD))) return;
    // The HUD stays up during the delay before a result panel, so losing focus can get here after
    // the run has ended; OnButtonPress then refuses the command.
    OnButtonPress("Pause");
}

// ---- controls and settings ----

void GameManager::Controls(int value) {
    // Stored at once, because onCreate reads the scheme back from here on the next scene load.
    rb::store().setInt("control", value);
    isButton = value == 0;
    isSteering = value == 1;
    isTilt = value == 2;
    showScheme();
}

void GameManager::soundsMixer() {
    float v = soundToggle && soundToggle->isOn ? -80.0f : 0.0f;
    rb::store().setFloat("sounds", v);
    if (audioMixer) audioMixer->setFloat("sounds", v);
    isSound = v == 0;
}

void GameManager::musicMixer() {
    float v = musicToggle && musicToggle->isOn ? -80.0f : 0.0f;
    rb::store().setFloat("musics", v);
    // The stored level as it is: the -15 dB offset comes back with the next set-up.
    if (audioMixer) audioMixer->setFloat("musics", v);
    isMusic = v == 0;
}

// Pressing an on-screen control also claims the driving relay through isMobile; onFrame hands it
// back as soon as a driving key or stick is used without touch input.
void GameManager::Race(bool held) {
    isRace = held;
    isMobile = true;
}

void GameManager::Brake(bool held) {
    isBrake = held;
    isMobile = true;
}

void GameManager::LeftRight(float value) {
    isLR = value;
    // Kept apart from isLR because onFrame overwrites isLR while a steering key is held. When the
    // key is let go, the button's value is taken from this copy.
    buttonLR_ = value;
    isMobile = true;
}

// The two gear nodes are alternatives: the first shows while _gear_status is false, the second
// while it is true. A list with fewer entries still toggles the status.
void GameManager::Gear() {
    _gear_status = !_gear_status;
    if (gears.size() > 0) show(gears[0], !_gear_status);
    if (gears.size() > 1) show(gears[1], _gear_status);
}

namespace {
// Height of the ground under a point, looking down from lookAbove over it and passing
// through the car's own colliders; false when there is none.
bool groundBelow(rb::Vec3 at, float lookAbove, const rb::RigidBody* self, float& y) {
    rb::Vec3 from = at + rb::Vec3{0, lookAbove, 0};
    // The ray ends 100 units below the given point however high it starts: a lookAbove of 10 gives
    // 110 units in all, one of 1000 gives 1100.
    float left = lookAbove + 100.0f;
    // The cap of 16 casts bounds the work when a car has many colliders stacked under the ray;
    // running out of casts counts as finding no ground.
    for (int i = 0; i < 16 && left > 0; ++i) {
        rb::RaycastHit hit;
        if (!rb::physics().raycast(from, {0, -1, 0}, left, hit)) return false;
        if (!self || hit.body != self) {
            y = hit.point.y;
            return true;
        }
        // After hitting the car itself, the next cast starts 0.01 below that hit so as not to find
        // the same point again. The remaining length shrinks by the same amount, which keeps the
        // lower end fixed: a hit at 8.5 of 110 leaves 101.49.
        float moved = hit.distance + 0.01f;
        from.y -= moved;
        left -= moved;
    }
    return false;
}
}  // namespace

// Lifts the car, finds the ground beneath it, and sets it upright there facing the same way. It
// serves both the on-screen button and the R key, and does nothing without a car.
void GameManager::ResetCar() {
    if (!car) return;
    auto* body = car->get<rb::RigidBody>();
    // A kinematic body is not moved by forces or gravity. It stays that way until both its
    // position and its rotation have been written, and is then handed back to the simulation.
    if (body) body->setKinematic(true);
    // Two units up in the world, not along the car's own up: on its roof that points into
    // the ground. Never lower than two units over the ground where it stands.
    rb::Vec3 pos = car->position() + rb::Vec3{0, kResetRise, 0};
    // Looked for just over the car first (so an overhang above it is not taken for the
    // ground), then from high up, for a car that has sunk through.
    float ground = 0;
    // The second, higher look runs only if the first finds nothing. Take ground at 0 and a rise of
    // 2: a car sunk to -30 is first looked for from -20, already under the surface, then from 970,
    // which finds 0. The lifted -28 is then raised to 2. A car standing at 1 simply goes to 3.
    if (groundBelow(car->position(), 10.0f, body, ground) || groundBelow(car->position(), 1000.0f, body, ground))
        pos.y = std::max(pos.y, ground + kResetRise);
    // Only the heading survives; pitch and roll are dropped, which is what turns an overturned car
    // back onto its wheels.
    rb::Quat upright = rb::Quat::euler(0, car->eulerAngles().y, 0);
    // A car with a rigid body is moved through that body, not through its node, so that physics
    // and the scene agree on the pose.
    if (body) {
        body->setPosition(pos);
        body->setRotation(upright);
        body->setKinematic(false);
    } else {
        car->setPosition(pos);
        car->setRotation(upright);
    }
}

// ---- commands ----

void GameManager::OnButtonPress(const std::string& command) {
    // The buttons' command texts; any other text does nothing. Guarded commands are
    // refused once the run has ended.
    struct Command {
        std::string_view text;
        bool guarded;
        void (GameManager::*run)();
    };
    // The match is exact, including case: "Pause" and "Resume" are capitalised, the others are
    // not. Only those two are guarded, since retry, home and next have to work from the result
    // panels.
    static constexpr Command kCommands[] = {
        {"Pause", true, &GameManager::pauseCommand},
        {"Resume", true, &GameManager::resumeCommand},
        {"retry", false, &GameManager::retryCommand},
        {"home", false, &GameManager::homeCommand},
        {"next", false, &GameManager::nextCommand},
        {"skip", false, &GameManager::skipCommand},
        {"rate", false, &GameManager::rateCommand},
    };
    for (const Command& c : kCommands) {
        if (c.text != command) continue;
        if (c.guarded && runEnded()) return;
        (this->*c.run)();
        return;
    }
}

// The HUD goes at once, but the panel and the freeze follow later through GamePaused. The hidden
// HUD marks the pause as pending in the meantime, which is how onFocus avoids asking for a second
// one.
void GameManager::pauseCommand() {
    show(HUD, false);
    invoke<&GameManager::GamePaused>(0.25f);
    if (AdsManager* a = ads()) {
        a->HideSmallBannerGamePlay();
        a->SmallBannerShow(rb::AdPosition::TopLeft);
        a->SmallBannerShow2(rb::AdPosition::BottomLeft);
        a->LargeBannerShow();
        a->ShowInterstitialAd();
    }
}

// Undoes each part of a pause: time scale, banners, panel and HUD. Leaving out the time scale
// would bring the HUD back over a frozen game.
void GameManager::resumeCommand() {
    rb::time().setTimeScale(1);
    if (AdsManager* a = ads()) {
        a->HideSmallBanner();
        a->HideSmallBanner2();
        a->HideLargeBanner();
        a->SmallBannerShowGamePlay(rb::AdPosition::Top);
    }
    show(level_pause, false);
    show(HUD, true);
}

void GameManager::retryCommand() {
    show(loading_screen, true);
    rb::scenes().load(rb::scenes().activePosition());
}

void GameManager::homeCommand() {
    show(loading_screen, true);
    // The menu is addressed by position, so its scene has to stay directly before this one in the
    // scene order.
    rb::scenes().load(rb::scenes().activePosition() - 1);
}

void GameManager::nextCommand() {
    // A level reward run does not move the level on; LoadScene sees the same flag and goes to the
    // menu.
    if (!MainMenu::isLevelReward) SaveData::Level_Selected += 1;
    rb::time().setTimeScale(1);
    show(loading_screen, true);
    _change_scene();
}

void GameManager::skipCommand() {
    if (AdsManager* a = ads()) a->ShowRewardedVideo(0);
}

// The "rate" mark is stored and the panel closed even when no address is set and nothing opens.
void GameManager::rateCommand() {
    if (!rateUrl.empty()) rb::app().openUrl(rateUrl);
    rb::store().setInt("rate", 1);
    show(rateUsPanel, false);
}

void GameManager::Next() { _change_scene(); }

void GameManager::_change_scene() { invoke<&GameManager::LoadScene>(1.0f); }

// Chooses between replaying this scene with the newly selected level and leaving for the menu.
// With 10 layouts, going on from level 9 selects 10, which is still played; going on from 10
// selects 11, which leads to the menu.
void GameManager::LoadScene() {
    // Past the last layout back to the menu; the last layout itself is played.
    if (SaveData::Level_Selected > static_cast<int>(Levels.size()) || MainMenu::isLevelReward) {
        rb::time().setTimeScale(1);
        rb::scenes().load(rb::scenes().activePosition() - 1);
    } else {
        rb::scenes().load(rb::scenes().activePosition());
    }
}

bool GameManager::runEnded() { return SaveData::IsGameCompleted || SaveData::IsGameFailed; }

// A pause asked for just before the run ended is dropped: opened now, at time scale 0,
// it could never be resumed (Resume is refused after the run), and the result would
// never come.
void GameManager::dropPause() { show(HUD, true); }

// The first of two delayed steps: the freeze comes 0.25 + 0.015 = 0.265 s after the command. The
// run can end within either wait, so both steps check for it.
void GameManager::GamePaused() {
    if (runEnded()) return dropPause();
    invoke<&GameManager::GamePausedScale0>(0.015f);
}

void GameManager::GamePausedScale0() {
    if (runEnded()) return dropPause();
    // The panel is switched on before time stops, so the game is not left frozen without a visible
    // way to resume.
    show(level_pause, true);
    rb::time().setTimeScale(0);
}

void GameManager::ShowLevelText(const std::string& text) {
    if (!GameOver_Text) return;
    GameOver_Text->node().setActive(true);
    GameOver_Text->text = text;
}

void GameManager::HideLevelText(const std::string& text) {
    if (!GameOver_Text) return;
    GameOver_Text->node().setActive(false);
    GameOver_Text->text = text;
}

void GameManager::rateUs() { show(rateUsPanel, true); }

// ---- run end ----

void GameManager::resultBanners() {
    if (AdsManager* a = ads()) {
        a->HideSmallBannerGamePlay();
        a->SmallBannerShow(rb::AdPosition::TopLeft);
        a->SmallBannerShow2(rb::AdPosition::BottomLeft);
        a->LargeBannerShow();
    }
}

// The sequence waits before it opens the panel, whereas the banners change without that wait.
void GameManager::GameWin(float time) {
    startSequence(WinPanelDisplayWait(time));
    resultBanners();
}

void GameManager::GameFailed(float time) {
    startSequence(FailedPanelDisplayWait(time));
    resultBanners();
}

// Works in stages: wait, open the panel, work out both bonuses, count them up on screen, then pay.
// No coins are paid until both counters are done, and runCredited_ tells Reward2 whether that
// point has been reached.
rb::Sequence GameManager::WinPanelDisplayWait(float time) {
    co_await rb::seconds(time);
    HideLevelText("");
    show(level_complete, true);
    show(HUD, false);

    if (SaveData::Mode_Selected == 1) {
        if (OnCompleteModeText)
            OnCompleteModeText->text = "TOTAL CHECKPOINTS - x <color=green>" + std::to_string(totalCP) + "</color>";
    } else {
        if (OnCompleteModeText) OnCompleteModeText->text = "LEVEL COMPLETE";
        if (missionCompleteHeaderText) missionCompleteHeaderText->text = "MISSION COMPLETED";
    }
    char buf[48];
    // Shows the balance from before this run; the same label is written again once the coins have
    // been paid.
    if (TotalMainCoinText) TotalMainCoinText->text.assign(buf, formatGrouped(SaveData::CASH(), buf, sizeof buf));

    // The clamp keeps the bonus between 0 and 500 whatever damage was recorded. Fractions are cut
    // before multiplying: damage of 37.4 leaves 62.6, cut to 62, which pays 310.
    float d = std::clamp(CarDamage::carDamage, 0.0f, 100.0f);
    float damage_bonus = 5.0f * std::trunc(100.0f - d);
    int _level_complete_bonus;
    // Seven checkpoints pay 350. In level mode, a level above the saved progress pays 100 times
    // its number, so level 4 pays 400, while a replay or a level reward run pays a flat 25.
    if (SaveData::Mode_Selected == 1) {
        _level_complete_bonus = 50 * totalCP;
    } else if (SaveData::level() < SaveData::Level_Selected && !MainMenu::isLevelReward) {
        _level_complete_bonus = 100 * SaveData::Level_Selected;
        // Saved progress is raised only after the bonus has been chosen, because the test above
        // compares against the old value. The last level is not stored, which keeps the saved
        // number below the size of the list.
        if (SaveData::Level_Selected < static_cast<int>(Levels.size())) SaveData::level(SaveData::Level_Selected);
    } else {
        _level_complete_bonus = 25;
    }

    co_await rb::seconds(1);
    rb::AudioSource* audio = node().get<rb::AudioSource>();
    if (audio) {
        audio->clip = cashClip;
        audio->loop = true;
        audio->pitch = 2;
    }
    float temp = 0;

    // The counters run until the number they show reaches the target; each target's
    // text is made once, for the final write.
    long long counted = 0;
    char target[48];
    formatGrouped(_level_complete_bonus, target, sizeof target);
    // A bonus of zero equals the starting count, so the loop is skipped, as it is without a label.
    // Otherwise it ends because moveTowards stops exactly on the target and does not overshoot.
    while (LevelCompleteCoinText && counted != _level_complete_bonus) {
        // The count waits while the rating panel covers the screen, looking again every quarter of
        // a second.
        if (!shown(rateUsPanel)) {
            if (audio && !audio->isPlaying()) audio->play();
            // The step is half the bonus per second, so a count takes about two seconds whatever
            // its size: 400 coins rise by 200 a second.
            temp = rb::moveTowards(temp, float(_level_complete_bonus),
                                   _level_complete_bonus * 0.5f * rb::time().deltaTime());
            // temp keeps the fraction between frames. Stepping the whole number instead would lose
            // it, and a small bonus whose step is under 1 would never advance.
            counted = static_cast<long long>(temp);
            LevelCompleteCoinText->text.assign(buf, formatGrouped(counted, buf, sizeof buf));
            co_await rb::nextFrame();
        } else {
            co_await rb::seconds(0.25f);
        }
    }
    if (LevelCompleteCoinText) LevelCompleteCoinText->text = target;
    if (audio) audio->stop();
    co_await rb::seconds(0.25f);

    temp = 0;
    counted = 0;
    // Reuses the buffer of the first counter, whose final text has already been written to its
    // label.
    formatGrouped(static_cast<long long>(damage_bonus), target, sizeof target);
    while (DamageCoinText && counted != static_cast<long long>(damage_bonus)) {
        if (audio && !audio->isPlaying()) audio->play();
        temp = rb::moveTowards(temp, damage_bonus, damage_bonus * 0.5f * rb::time().deltaTime());
        counted = static_cast<long long>(temp);
        DamageCoinText->text.assign(buf, formatGrouped(counted, buf, sizeof buf));
        co_await rb::nextFrame();
    }

    // The clip looped at double pitch during the counting; it now plays once at normal pitch to
    // mark the total.
    if (audio) {
        audio->pitch = 1;
        audio->loop = false;
        audio->play();
    }
    if (level_complete)
        if (auto* pop = level_complete->get<PanelPop>()) pop->setEnabled(true);
    int total = static_cast<int>(damage_bonus) + _level_complete_bonus;
    // Kept as a number for Reward2, and set before runCredited_ so that a reward never works from
    // an unset total.
    runTotal_ = total;
    if (TotalCurrentCoins) TotalCurrentCoins->text.assign(buf, formatPlain(total, buf, sizeof buf));
    // Pays before the balance label is refreshed below, so that the label shows the new amount.
    // With 400 for the level and 310 for little damage, 710 is paid.
    rewards::payCoins(total);
    if (DamageCoinText) DamageCoinText->text = target;
    if (TotalMainCoinText) TotalMainCoinText->text.assign(buf, formatGrouped(SaveData::CASH(), buf, sizeof buf));
    sendLevelEvent("level_complete");
    // From here on Reward2 acts at once instead of being put off, so the total and the payment
    // have to be in place first.
    runCredited_ = true;
    // A double reward watched during the count-up is paid now that the total is known.
    if (doublePending_) {
        // Cleared before the call, so one pending reward is handled once.
        doublePending_ = false;
        Reward2();
    }
}

// The losing counterpart only swaps the HUD for the panel after the wait: it pays no coins and
// leaves the saved progress alone.
rb::Sequence GameManager::FailedPanelDisplayWait(float time) {
    co_await rb::seconds(time);
    HideLevelText("");
    show(level_fail, true);
    show(HUD, false);
}

// Raises the saved progress under the same bounds as a win, then moves on through the "next"
// command without paying a level bonus.
void GameManager::Reward1() {
    if (SaveData::level() < SaveData::Level_Selected && SaveData::Level_Selected < static_cast<int>(Levels.size()))
        SaveData::level(SaveData::Level_Selected);
    OnButtonPress("next");
}

void GameManager::Reward2() {
    // Hidden before anything else, so the button cannot be pressed again while the reward is still
    // pending.
    show(adButton, false);
    // The total does not exist until the count-up has finished. The request is only remembered
    // here, and WinPanelDisplayWait calls this method again at its end.
    if (!runCredited_) {
        doublePending_ = true;
        return;
    }
    // From the run total itself: a label is for the player, and may be missing or styled.
    int t = rewards::addCoins(runTotal_, runTotal_);
    runTotal_ = t;
    char buf[48];
    if (TotalCurrentCoins) TotalCurrentCoins->text.assign(buf, formatPlain(t, buf, sizeof buf));
    rewards::payCoins(t);
    if (TotalMainCoinText) TotalMainCoinText->text.assign(buf, formatPlain(SaveData::CASH(), buf, sizeof buf));
}
