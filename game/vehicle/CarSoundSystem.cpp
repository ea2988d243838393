#include "game/vehicle/CarSoundSystem.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/CarController.h"
#include "game/vehicle/CarDamage.h"
#include "game/vehicle/DriverInput.h"
#include "platform/car_ai.h"
#include "platform/engine/audio.h"
#include "platform/engine/time.h"

namespace {
// The player's vehicle is heard at full level wherever the camera is; traffic is placed.
bool playerVehicle(const CarController* cc) { return cc && !cc->node().get<rb::CarAIDriver>(); }
bool paused() { return rb::time().timeScale() == 0; }
}  // namespace

void CarSoundSystem::describe(rb::TypeBuilder<CarSoundSystem>& t) {
    t.field("CControl", &CarSoundSystem::CControl);
    t.field("RC", &CarSoundSystem::RC);
    t.field("accelerationSpeed", &CarSoundSystem::accelerationSpeed).range(0, 1e6);
    t.field("maxRPM", &CarSoundSystem::maxRPM).range(0, 1e6);
    t.field("idle", &CarSoundSystem::idle).range(0, 1e6);
    t.field("rpm", &CarSoundSystem::rpm);
    t.field("en", &CarSoundSystem::en);
    t.op("FinishDedect__OnFinishLine", &CarSoundSystem::FinishDedect__OnFinishLine);
}

void CarSoundSystem::onStart() {
    rpm = idle;
    if (!CControl || !RC) {
        rb::logError("vehicle", node().path() + ": CarSoundSystem needs CControl and RC");
        return;
    }
    RC->node().setActive(!CControl->garageMode);
}

void CarSoundSystem::onFrame() {
    if (!CControl || !RC) return;
    if (CControl->garageMode) {
        RC->node().setActive(false);
        return;
    }
    RC->hold = paused();
    // Each frame: a traffic driver may be added to a vehicle after it is spawned.
    RC->spatial = !playerVehicle(CControl);
    if (en) {
        rpm = std::fabs(CControl->carRpm()) * accelerationSpeed;
        if (!std::isfinite(rpm)) rpm = idle;  // a broken figure idles rather than shrieks
        if (rpm < idle) rpm = idle;
        else if (rpm > maxRPM) rpm = maxRPM;
        RC->engineRpm = rpm;
        // Load and reverse colour the same note; the rpm alone sets its pitch.
        RC->engineLoad = rb::clamp01(std::fabs(CControl->yAxis()));
        RC->reversing = CControl->velocity() < -0.5f && CControl->yAxis() < 0;
    } else {
        RC->engineRpm += (0 - RC->engineRpm) * rb::clamp01(rb::time().deltaTime());
        RC->engineLoad = 0;
    }
}

void CarDriveSounds::describe(rb::TypeBuilder<CarDriveSounds>& t) {
    t.field("CControl", &CarDriveSounds::CControl);
    t.field("skid", &CarDriveSounds::skid);
    t.field("rumble", &CarDriveSounds::rumble);
    t.field("knock", &CarDriveSounds::knock);
    t.field("impact", &CarDriveSounds::impact);
    t.field("gear", &CarDriveSounds::gear);
}

namespace {
void impactListener(void* self, float strength) { static_cast<CarDriveSounds*>(self)->onImpact(strength); }

// How loud and how high each ground kind sounds under a rolling tyre and a sliding one.
struct SurfaceSound { float rumble, rumblePitch, skid, skidPitch; };
SurfaceSound surfaceSound(rb::Surface s) {
    switch (s) {
        case rb::Surface::Mud: return {0.55f, 0.7f, 0.6f, 0.6f};
        case rb::Surface::Rock: return {1.0f, 1.15f, 0.9f, 0.95f};
        case rb::Surface::Tarmac: return {0.3f, 1.3f, 1.0f, 1.1f};
        default: return {0.8f, 1.0f, 0.8f, 0.8f};  // dirt: a scrub more than a squeal
    }
}
}  // namespace

void CarDriveSounds::onEnable() {
    // Only the player's vehicle takes damage, so only its sounds hear the notification.
    if (CControl && CControl->node().get<CarDamage>()) {
        CarDamage::_OnDamage.subscribe(this, impactListener);
        listening_ = true;
    }
}

void CarDriveSounds::onDisable() {
    if (listening_) CarDamage::_OnDamage.unsubscribe(this);
    listening_ = false;
}

void CarDriveSounds::onStart() {
    if (!CControl) rb::logError("vehicle", node().path() + ": CarDriveSounds needs CControl");
    if (skid && !skid->playOnAwake) rb::logWarn("vehicle", node().path() + ": the skid loop is not set to play on awake");
    if (rumble && !rumble->playOnAwake) rb::logWarn("vehicle", node().path() + ": the rumble loop is not set to play on awake");
}

void CarDriveSounds::silence() {
    skidLevel_ = rumbleLevel_ = 0;
    if (skid) skid->volume = 0;
    if (rumble) rumble->volume = 0;
}

void CarDriveSounds::onFrame() {
    if (!CControl || CControl->garageMode || paused()) {
        silence();
        return;
    }
    const bool placed = !playerVehicle(CControl);
    for (rb::AudioSource* s : {skid, rumble, knock, impact, gear})
        if (s) s->spatial = placed;
    // The gear lever is the player's: the gameplay controller relays it.
    if (!placed && DriverInput::current) {
        int reverse = DriverInput::current->relay()._gear_status ? 1 : 0;
        if (gear && reverseGear_ >= 0 && reverse != reverseGear_) gear->play();
        reverseGear_ = reverse;
    }
    const float dt = rb::time().deltaTime();
    float skidMax = 0;
    int grounded = 0;
    SurfaceSound ground{0, 1, 0, 1};
    rb::WheelHit hit;
    const auto& wheels = CControl->wheels();
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        rb::Wheel* w = wheels[i].wc;
        if (!w) continue;
        bool bottomed = w->isBottomedOut();
        if (i < kMaxWheels) {
            if (bottomed && !bottomed_[i] && knock && knockCooldown_ <= 0) {
                knock->volume = 0.8f;
                knock->play();
                knockCooldown_ = 0.15f;
            }
            bottomed_[i] = bottomed;
        }
        if (!w->getGroundHit(hit)) continue;
        ++grounded;
        SurfaceSound s = surfaceSound(hit.surface);
        if (w->skid() >= skidMax) {
            skidMax = w->skid();
            ground.skid = s.skid;
            ground.skidPitch = s.skidPitch;
        }
        if (s.rumble > ground.rumble) {  // the loudest ground under the vehicle sets the rumble
            ground.rumble = s.rumble;
            ground.rumblePitch = s.rumblePitch;
        }
    }
    knockCooldown_ -= dt;

    // The loops follow their targets quickly but never jump (a jump clicks).
    const float ease = rb::clamp01(12 * dt);
    float skidTarget = rb::clamp01(1.6f * skidMax) * ground.skid;
    skidLevel_ += (skidTarget - skidLevel_) * ease;
    const float speed = std::fabs(CControl->velocity());
    float rumbleTarget = wheels.empty() ? 0 : rb::clamp01(speed / 20) * ground.rumble * grounded / wheels.size();
    rumbleLevel_ += (rumbleTarget - rumbleLevel_) * ease;
    if (skid) {
        skid->volume = skidLevel_;
        skid->pitch = ground.skidPitch * (0.9f + 0.2f * skidMax);
    }
    if (rumble) {
        rumble->volume = 0.7f * rumbleLevel_;
        rumble->pitch = ground.rumblePitch * (0.7f + 0.6f * rb::clamp01(speed / 30));
    }
}

void CarDriveSounds::onImpact(float strength) {
    if (!impact || !std::isfinite(strength) || strength < 4) return;
    // A 4 is a knock, 30 and more a crash at full level, lower in pitch.
    impact->volume = rb::clamp01(0.35f + strength / 40);
    impact->pitch = 1.1f - 0.3f * rb::clamp01(strength / 40);
    impact->play();
}
