/*
 * Runs the time trial with a single object that is moved from place to place. onStart takes the
 * arrow and the countdown text from GameManager and places the first checkpoint; every later
 * SpawnCheckPoint call adds time, moves the object and tops up the traffic. onFrame updates
 * marker, displays and clock, and when time runs out it schedules CompleteDelay, which hands the
 * end of the run to GameManager. SaveData::IsGameCompleted stops both the clock and further
 * placements, while GameManager::totalCP sets the difficulty.
 */
#include "game/flow/Mode2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/ads/AdsManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/SaveData.h"
#include "game/vehicle/CarDamage.h"
#include "platform/car_ai.h"
#include "platform/minimap.h"

namespace {
// Which traffic vehicles each difficulty brings in (indices into AICars).
constexpr int kTraffic[3][5] = {{0, 5, -1, -1, -1}, {0, 1, 2, -1, -1}, {0, 1, 2, 3, 4}};

void writeNumber(rb::Text* t, long value, const char* suffix) {
    if (!t) return;
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%ld%s", value, suffix);
    // snprintf returns the length it wanted, not what fitted, so number and suffix together must
    // stay under 32 characters; a 64-bit value with " MILES" needs at most 26. An error return
    // gives an empty text.
    t->text.assign(buf, static_cast<std::size_t>(std::max(0, n)));
}

// Whole number as the display shows it: halves to even.
long whole(float v) { return static_cast<long>(std::nearbyint(v)); }
}  // namespace

void Mode2::describe(rb::TypeBuilder<Mode2>& t) {
    t.field("difficultyLevel", &Mode2::difficultyLevel).range(0, 2);
    t.field("CheckPoint", &Mode2::CheckPoint);
    t.field("miles", &Mode2::miles).require();
    t.field("timer", &Mode2::timer);
    t.field("timeLeft", &Mode2::timeLeft).range(0, 100000);
    t.field("arrow", &Mode2::arrow);
    t.op("SpawnCheckPoint", &Mode2::SpawnCheckPoint);
    t.op("CompleteDelay", &Mode2::CompleteDelay);
}

void Mode2::onStart() {
    GameManager* gm = GameManager::Instance;
    if (gm) arrow = gm->spawnedArrow;
    CheckPoint = node().child(1);
    if (!CheckPoint) rb::logError("checkpoint", node().path() + ": the checkpoint has no marker (second child)");
    SpawnCheckPoint();
    // Set after the first placement, so that bonus does not count: the run starts at 60 s, not 75.
    timeLeft = 60;
    if (gm) timer = gm->timerForMode2Text;
}

void Mode2::SpawnCheckPoint() {
    if (SaveData::IsGameCompleted) return;
    GameManager* gm = GameManager::Instance;
    int n = GameManager::totalCP;
    if (n == 0) {
        if (gm)
            for (rb::Node* car : gm->AICars)
                if (car) car->setActive(false);
    } else {
        // n counts the checkpoints placed before this one: the sixth sees 5 and is the first at
        // medium, worth 25 s.
        difficultyLevel = n < 5 ? 0 : n < 10 ? 1 : 2;
    }
    int d = std::clamp(difficultyLevel, 0, 2);
    timeLeft += kBonus[d];
    int R = kRange[d];
    float x = static_cast<float>(rb::random().range(-R, R));
    float z = static_cast<float>(rb::random().range(-R, R));
    node().setPosition({x, 15, z});
    GameManager::totalCP += 1;
    traffic();
}

void Mode2::traffic() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    for (int i : kTraffic[std::clamp(difficultyLevel, 0, 2)]) {
        // -1 pads the shorter rows. Nothing is switched off here, so vehicle 5 from easy stays on
        // at medium beside 0, 1 and 2.
        if (i < 0 || static_cast<std::size_t>(i) >= gm->AICars.size() || !gm->AICars[static_cast<std::size_t>(i)]) continue;
        rb::Node* car = gm->AICars[static_cast<std::size_t>(i)];
        if (!car->activeSelf()) car->setActive(true);
        if (auto* icon = car->get<rb::MinimapIcon>()) icon->setEnabled(true);
    }
}

void Mode2::onFrame() {
    GameManager* gm = GameManager::Instance;
    rb::Node* car = gm ? gm->car : nullptr;
    float dt = rb::time().deltaTime();
    if (car) {
        rb::Vec3 here = node().position();
        rb::Vec3 there = car->position();
        float distance = (there - here).length();

        rb::Vec3 look = there - here;
        look.y = 0;
        if (look.lengthSq() > 1e-6f)
            node().setRotation(rb::slerp(node().rotation(), rb::Quat::lookRotation(look), 2 * dt));

        // The target height follows the distance: 100 away gives 15, 50 gives 10, anything under
        // 30 gives 6.
        float hover = std::clamp(distance / 5, 6.0f, 15.0f);
        here.y = rb::moveTowards(here.y, hover, 4 * dt);
        node().setPosition(here);

        float s = std::clamp(distance / 500, 0.025f, 0.25f);
        if (CheckPoint) CheckPoint->setLocalScale({s, s, s});

        // Measured to a point 15 above the object, less 10: a vehicle 21 units from that point
        // reads 11.
        float D = std::clamp((there - (here + rb::Vec3{0, 15, 0})).length() - 10, 0.0f, 10000.0f);
        writeNumber(miles, whole(D), " MILES");
    }

    if (!SaveData::IsGameCompleted) {
        timeLeft -= dt;
        writeNumber(timer, whole(timeLeft), " sec");
    }
    if (timeLeft <= 0 && !SaveData::IsGameCompleted) {
        // Raised at once so this block runs a single time, although CompleteDelay is still to
        // come.
        SaveData::IsGameCompleted = true;
        if (gm) gm->ShowLevelText("TIME OVER");
        invoke("CompleteDelay", 0.75f);
        if (car)
            if (auto* dmg = car->get<CarDamage>(); dmg && dmg->CarSoundSystem) dmg->CarSoundSystem->setActive(false);
        if (gm && gm->missionCompleteHeaderText) gm->missionCompleteHeaderText->text = "TIME OVER";
    }

    if (arrow && CheckPoint) {
        rb::Vec3 to = CheckPoint->position() - arrow->position();
        if (to.lengthSq() > 1e-6f) arrow->setRotation(rb::Quat::lookRotation(to));
    }
}

void Mode2::CompleteDelay() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    gm->isRace = false;
    gm->isBrake = true;
    gm->GameWin(0.25f);
    if (AdsManager::Instance) AdsManager::Instance->Show_Interstitial_Ad();
}
