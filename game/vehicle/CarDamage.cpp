/*
 * Turns contacts and trigger volumes into damage and the end of the run. Hard hits on the body add
 * to the static carDamage, which drives the health bar; passing 100, or reaching the finish in
 * mode 0, raises a flag in SaveData, shows a caption and schedules WinDelay or FailedDelay 0.75 s
 * later. Those flags also block further impacts and finishes, so a run ends once.
 */
#include "game/vehicle/CarDamage.h"

#include <cmath>
#include <string>

#include "game/ads/AdsManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/Mode2.h"
#include "game/flow/SaveData.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"

namespace {

// Made before play: a caption longer than a short string would otherwise be built at the
// finish.
const std::string kMissionComplete = "MISSION COMPLETE";
constexpr rb::Color kRed{1, 0, 0, 1};
constexpr rb::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
constexpr rb::Color kGreen{0, 1, 0, 1};

// Fill and colour both follow carDamage: at 60 the bar is 0.4 full and yellow. The limits are
// exclusive, so exactly 75 is still yellow and exactly 50 still green.
void showHealth() {
    GameManager* gm = GameManager::Instance;
    if (!gm || !gm->Damage) return;
    gm->Damage->fillAmount = rb::clamp01(1 - CarDamage::carDamage / 100);
    float d = CarDamage::carDamage;
    gm->Damage->color = d > 75 ? kRed : d > 50 ? kYellow : kGreen;
}
}  // namespace

void CarDamage::describe(rb::TypeBuilder<CarDamage>& t) {
    t.field("CarSoundSystem", &CarDamage::CarSoundSystem);
    t.field("arrowPos", &CarDamage::arrowPos);
    t.op("WinDelay", &CarDamage::WinDelay);
    t.op("FailedDelay", &CarDamage::FailedDelay);
}

// The total is static and outlives the component, so a new run has to clear it.
void CarDamage::onStart() { carDamage = 0; }

void CarDamage::onDisable() {
    // A run left within the caption's 0.75 s must not reach its result panel.
    cancelInvoke();
    stopAllSequences();
}

void CarDamage::onContact(const rb::Contact& c) {
    // The point count is tested first because the next step reads points[0].
    if (SaveData::IsGameCompleted || c.pointCount == 0) return;
    // Only the body colliders take damage; wheels and other parts are named otherwise.
    rb::Collider* own = c.points[0].thisCollider;
    if (!own || own->node().name().find("collider") == std::string::npos) return;
    impact(c.relativeVelocity.length());
}

void CarDamage::impact(float relativeSpeed) {
    if (SaveData::IsGameFailed || SaveData::IsGameCompleted) return;
    // Ties to even under the default rounding mode: 3.5 -> 4, 4.5 -> 4, 2.5 -> 2.
    float value = std::nearbyint(relativeSpeed);
    if (value >= 4) {
        // A rounded impact of 10 adds 20 in mode 0 but 2.5 in the others. Five such hits in mode 0
        // make exactly 100, which is not yet a wreck; the sixth is.
        carDamage += SaveData::Mode_Selected == 0 ? value * 2 : value * 0.25f;
        showHealth();
        if (!_OnDamage.empty()) _OnDamage(value);
    }
    if (carDamage > 100) {
        GameManager* gm = GameManager::Instance;
        // Outside mode 0 a wreck counts as a completed run and takes the win path, only with its
        // own header text; in mode 0 it is a failure.
        if (SaveData::Mode_Selected != 0) {
            SaveData::IsGameCompleted = true;
            if (gm) gm->ShowLevelText("CAR TOTALED");
            invoke<&CarDamage::WinDelay>(0.75f);
            if (gm && gm->missionCompleteHeaderText) gm->missionCompleteHeaderText->text = "CAR TOTALED";
        } else {
            SaveData::IsGameFailed = true;
            if (gm) gm->ShowLevelText("MISSION FAILED");
            invoke<&CarDamage::FailedDelay>(0.75f);
        }
        if (CarSoundSystem) CarSoundSystem->setActive(false);
    }
}

void CarDamage::onTrigger(const rb::TriggerEvent& e) {
    if (e.triggerNode) trigger(*e.triggerNode);
}

void CarDamage::trigger(rb::Node& volume) {
    const std::string& name = volume.name();
    if (name == "finish") {
        if (SaveData::IsGameCompleted || SaveData::IsGameFailed || SaveData::Mode_Selected != 0) return;
        SaveData::IsGameCompleted = true;
        if (GameManager* gm = GameManager::Instance) gm->ShowLevelText(kMissionComplete);
        invoke<&CarDamage::WinDelay>(0.75f);
        if (CarSoundSystem) CarSoundSystem->setActive(false);
    } else if (name == "CheckPoint") {
        // The checkpoint moves itself on.
        if (auto* m = volume.get<Mode2>()) m->SpawnCheckPoint();
        // A checkpoint repairs the vehicle fully, so the damage limit applies to each stretch
        // between checkpoints.
        carDamage = 0;
        showHealth();
    }
}

void CarDamage::WinDelay() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    gm->isRace = false;
    gm->isBrake = true;
    // Asks on level numbers divisible by 5, such as 5 and 10, as long as the "rate" key reads 0.
    if (SaveData::Level_Selected % 5 == 0 && rb::store().getInt("rate", 0) == 0) gm->rateUs();
    gm->GameWin(0.25f);
    if (AdsManager::Instance) AdsManager::Instance->Show_Interstitial_Ad();
}

void CarDamage::FailedDelay() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    gm->isRace = false;
    gm->isBrake = true;
    gm->GameFailed(0.25f);
    if (AdsManager::Instance) AdsManager::Instance->ShowInterstitialAd();
}
