/*
 * Connects the game to the engine: registers the component types under their string names, adds
 * the probes and hands over the reset function. The remaining functions write static state shared
 * across the game: resetGameStatics puts it back, while setLaunchChoices and chooseLevel fill
 * parts of it. The reset overwrites the launch options, so launch choices have to be set after it
 * has run.
 */
#include "game/register.h"

#include "game/ads/AdsManager.h"
#include "game/cameras/BonnetCam.h"
#include "game/cameras/CamSelecter.h"
#include "game/cameras/CameraFollow.h"
#include "game/cameras/CameraShake.h"
#include "game/flow/BootScreen.h"
#include "game/flow/DriveHud.h"
#include "game/flow/GameManager.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/SaveData.h"
#include "game/flow/LevelData.h"
#include "game/flow/Mode2.h"
#include "game/flow/gameplay_probes.h"
#include "game/flow/PanelPop.h"
#include "game/flow/WorldBounds.h"
#include "game/flow/introLoader.h"
#include "game/fx/FxOptions.h"
#include "game/fx/register_fx.h"
#include "game/vehicle/CarDamage.h"
#include "game/menu/CarColorPalet.h"
#include "game/menu/MainMenu.h"
#include "game/menu/MechanicTuning.h"
#include "game/menu/TuningPanel.h"
#include "game/menu/PanelSwitch.h"
#include "game/menu/garageOrbit.h"
#include "game/menu/menu_probes.h"
#include "game/rewards/InHouse_Ads.h"
#include "game/rewards/ShareApp.h"
#include "game/rewards/oneDayReward.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/RunningGear.h"
#include "game/vehicle/CarSoundSystem.h"
#include "platform/engine.h"

// The static flag makes repeat calls return at once, so no type or probe is registered twice. It
// is a plain bool, so calls must not overlap on different threads.
void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // This only hands over the address; nothing is reset by this call.
    rb::setGameStateReset(&resetGameStatics);
    // The strings match the class names letter for letter. Where stored data names a type by its
    // string, renaming the class must leave the string alone.
    rb::registerComponent<introLoader>("introLoader");
    rb::registerComponent<BootScreen>("BootScreen");
    rb::registerComponent<MainMenu>("MainMenu");
    rb::registerComponent<PanelSwitch>("PanelSwitch");
    rb::registerComponent<garageOrbit>("garageOrbit");
    rb::registerComponent<PinchZoom>("PinchZoom");
    rb::registerComponent<CarColorPalet>("CarColorPalet");
    rb::registerComponent<CarColor>("CarColor");
    rb::registerComponent<MechanicTuning>("MechanicTuning");
    rb::registerComponent<TuningPanel>("TuningPanel");
    // The menu probes look up their objects at the moment they are printed, so registering them
    // needs no loaded scene.
    registerMenuProbes();
    rb::registerComponent<CarController>("CarController");
    rb::registerComponent<Differential>("Differential");
    rb::registerComponent<CenterDifferential>("CenterDifferential");
    rb::registerComponent<SuspensionSystem>("SuspensionSystem");
    rb::registerComponent<GameManager>("GameManager");
    rb::registerComponent<DriveHud>("DriveHud");
    rb::registerComponent<CarDamage>("CarDamage");
    rb::registerComponent<CarSoundSystem>("CarSoundSystem");
    rb::registerComponent<CarDriveSounds>("CarDriveSounds");
    rb::registerComponent<Mode2>("Mode2");
    rb::registerComponent<LevelData>("LevelData");
    rb::registerComponent<WorldBounds>("WorldBounds");
    rb::registerComponent<PanelPop>("PanelPop");
    rb::registerComponent<CameraFollow>("CameraFollow");
    rb::registerComponent<CamSelecter>("CamSelecter");
    rb::registerComponent<BonnetCam>("BonnetCam");
    rb::registerComponent<CameraShake>("CameraShake");
    registerGameplayProbes();
    rb::registerComponent<AdsManager>("AdsManager");
    rb::registerComponent<oneDayReward>("oneDayReward");
    rb::registerComponent<ShareApp>("ShareApp");
    rb::registerComponent<InHouse_Ads>("InHouse_Ads");
    registerFxTypes();
}

// Static state added to the game that must not carry over into a fresh start needs a line here,
// with the same value as its initial one.
void resetGameStatics() {
    SaveData::resetMemory();
    MainMenu::isLevelReward = false;
    CarColor::Instance = nullptr;
    GameManager::totalCP = 0;
    CarDamage::carDamage = 0;
    AdsManager::CanShowRewardedInterstitialAd = false;
    // The value is -1 rather than 0 because 0 is itself a vehicle index.
    LaunchOptions::vehicle = -1;
    LaunchOptions::autodrive = false;
    LaunchOptions::error.clear();
    // The readout flag lives in FxOptions although setLaunchChoices sets it, so it needs its own
    // line beside the launch options.
    FxOptions::showFps = false;
}

// Stores the values unchecked and overwrites all three each time: leaving showFps out switches the
// flag off, even if an earlier call had set it.
void setLaunchChoices(int vehicle, bool autodrive, bool showFps) {
    LaunchOptions::vehicle = vehicle;
    LaunchOptions::autodrive = autodrive;
    FxOptions::showFps = showFps;
}

// Neither value is checked here, so the caller must pass a level and mode that exist.
void chooseLevel(int level, int mode) {
    SaveData::Level_Selected = level;
    SaveData::Mode_Selected = mode;
}
