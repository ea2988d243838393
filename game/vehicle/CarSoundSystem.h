#pragma once
// The sounds of a vehicle: its engine note (CarSoundSystem, on the engine-sound object
// that the run's end deactivates) and what its tyres, springs and body make as it drives
// (CarDriveSounds, which outlives the engine so a wreck's crash is heard out).
#include "platform/engine.h"
#include "platform/engine_sound.h"

class CarController;

class CarSoundSystem : public rb::Component {
public:
    CarController* CControl = nullptr;
    rb::EngineSoundPlayer* RC = nullptr;  ///< only its inputs are written here
    float accelerationSpeed = 1000;       ///< engine rpm per unit of carRpm
    float maxRPM = 7000;
    float idle = 900;
    float rpm = 0;                        ///< the engine rpm last handed to RC
    bool en = true;                       ///< false: RC's rpm winds down to 0

    void FinishDedect__OnFinishLine() { en = false; }

    void onStart() override;
    void onFrame() override;
    static void describe(rb::TypeBuilder<CarSoundSystem>& t);
};

class CarDriveSounds : public rb::Component {
public:
    CarController* CControl = nullptr;
    rb::AudioSource* skid = nullptr;    ///< looping tyre squeal, louder with the wheels' skid
    rb::AudioSource* rumble = nullptr;  ///< looping ground noise, by speed and ground kind
    rb::AudioSource* knock = nullptr;   ///< one-shot: a spring reaching its stop
    rb::AudioSource* impact = nullptr;  ///< one-shot: a damaging impact (the player's vehicle)
    rb::AudioSource* gear = nullptr;    ///< one-shot: the player's reverse gear going in or out

    // What the loops are set to this frame, 0..1.
    float skidLevel() const { return skidLevel_; }
    float rumbleLevel() const { return rumbleLevel_; }
    // The impact rule on its own: strength as the damage notification gives it.
    void onImpact(float strength);

    void onEnable() override;
    void onStart() override;
    void onFrame() override;
    void onDisable() override;
    static void describe(rb::TypeBuilder<CarDriveSounds>& t);

private:
    void silence();
    float skidLevel_ = 0, rumbleLevel_ = 0;
    float knockCooldown_ = 0;
    static constexpr int kMaxWheels = 8;
    bool bottomed_[kMaxWheels] = {};
    bool listening_ = false;
    int reverseGear_ = -1;  // the player's gear as last seen; -1 before the first frame
};
