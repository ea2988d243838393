/*
 * Enters the scene utilities' component types in the engine's registry, each under a text name
 * equal to its class name. ExecuteOnMainThread, Gui and FpsGui form one inheritance chain and each
 * has its own entry, while PostEffectsBase, the base of UBNightVisionsPE, has none.
 */
#include "game/fx/register_fx.h"

#include "game/fx/ExecuteOnMainThread.h"
#include "game/fx/FpsGui.h"
#include "game/fx/FxToggles.h"
#include "game/fx/SceneUtils.h"
#include "game/fx/UBNightVisionsPE.h"

void registerFxTypes() {
    rb::registerComponent<UBNightVisionsPE>("UBNightVisionsPE");
    rb::registerComponent<ExecuteOnMainThread>("ExecuteOnMainThread");
    rb::registerComponent<Gui>("Gui");
    rb::registerComponent<FpsGui>("FpsGui");
    rb::registerComponent<Static_Batching>("Static_Batching");
    rb::registerComponent<ProbeRef>("ProbeRef");
    rb::registerComponent<SimpleRotater>("SimpleRotater");
    rb::registerComponent<StoredPlacement>("StoredPlacement");
    rb::registerComponent<LightMatHolders>("LightMatHolders");
    rb::registerComponent<ArSceneElement>("ArSceneElement");
    rb::registerComponent<NightVisionToggle>("NightVisionToggle");
    rb::registerComponent<ShowFpsToggle>("ShowFpsToggle");
}
