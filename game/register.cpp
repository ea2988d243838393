#include "game/register.h"

#include "game/ads/AdsManager.h"
#include "game/cameras/BonnetCam.h"
#include "game/cameras/CamSelecter.h"
#include "game/cameras/CameraFollow.h"
#include "game/cameras/CameraShake.h"
#include "game/flow/BootScreen.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/Mode2.h"
#include "game/flow/gameplay_probes.h"
#include "game/flow/PanelPop.h"
#include "game/flow/introLoader.h"
#include "game/vehicle/CarDamage.h"
#include "game/menu/MainMenu.h"
#include "game/menu/PanelSwitch.h"
#include "game/menu/garageOrbit.h"
#include "game/menu/menu_probes.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/RunningGear.h"
#include "platform/engine.h"

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    rb::registerComponent<introLoader>("introLoader");
    rb::registerComponent<BootScreen>("BootScreen");
    rb::registerComponent<MainMenu>("MainMenu");
    rb::registerComponent<PanelSwitch>("PanelSwitch");
    rb::registerComponent<garageOrbit>("garageOrbit");
    rb::registerComponent<PinchZoom>("PinchZoom");
    registerMenuProbes();
    rb::registerComponent<CarController>("CarController");
    rb::registerComponent<Differential>("Differential");
    rb::registerComponent<CenterDifferential>("CenterDifferential");
    rb::registerComponent<SuspensionSystem>("SuspensionSystem");
    rb::registerComponent<GameManager>("GameManager");
    rb::registerComponent<CarDamage>("CarDamage");
    rb::registerComponent<Mode2>("Mode2");
    rb::registerComponent<LevelData>("LevelData");
    rb::registerComponent<PanelPop>("PanelPop");
    rb::registerComponent<CameraFollow>("CameraFollow");
    rb::registerComponent<CamSelecter>("CamSelecter");
    rb::registerComponent<BonnetCam>("BonnetCam");
    rb::registerComponent<CameraShake>("CameraShake");
    registerGameplayProbes();
    rb::registerComponent<AdsManager>("AdsManager");
}
