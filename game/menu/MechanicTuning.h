#pragma once
// Garage tuning of one vehicle: wheel radius, spring length, spring strength and wheel
// offset, each a setting from 0 to 1 stored under the vehicle's key prefix and applied to
// all its wheels when the vehicle is created. While it exists, a changed setting reaches
// the wheels on the next frame; only a radius change re-initialises them.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/wheel_physics.h"

// Key prefix and default settings of one vehicle.
struct MechanicDefault {
    std::string KEY;
    float wheelRadius = 0.5f;
    float wheelOfset = 0;
    float springLength = 0.5f;
    float springStrength = 0.5f;
    static void describe(rb::RecordBuilder<MechanicDefault>& b);
};

class MechanicTuning : public rb::Component {
public:
    MechanicDefault MDefault;
    std::vector<rb::Wheel*> Wc;      ///< the vehicle's wheels, in order

    float wheelRadius = 0.5f;        ///< settings, 0..1
    float minRadius = 0.3f;          ///< m at setting 0
    float maxRadius = 0.2f;          ///< m added per unit of setting (a span, not an end)
    float springLength = 0.5f;
    float minSpringLength = 0.2f;    ///< m
    float maxSpringLength = 0.2f;    ///< m per unit
    float springStrength = 0.5f;
    float minSpringStrength = 20000; ///< N
    float maxSpringStrength = 20000; ///< N per unit
    float wheelOfset = 0;
    float maxOffset = 0.1f;          ///< m per unit (no minimum)
    float diff = 0;

    // The settings last pushed to the wheels.
    float tempRadius = 0, tempSpringLength = 0, tempSpringStrength = 0, tempWheelOffse = 0;

    void onCreate() override;
    void onFrame() override;

    void SaveSetting();
    void SetDefaults();
    float CurrentRadius() const { return minRadius + wheelRadius * maxRadius; }
    float CurrentSpringLength() const { return minSpringLength + springLength * maxSpringLength; }
    float CurrentSpringStrength() const { return minSpringStrength + springStrength * maxSpringStrength; }
    float CurrentOffset() const { return wheelOfset * maxOffset; }

    // Whether the settings differ from the stored ones (the garage shows it).
    bool unsaved();

    // The four keys: KEY + "wheelRadius" / "springLength" / "springStrength" / "wheelOfset".
    std::string key(const char* suffix) const { return MDefault.KEY + suffix; }

    static void describe(rb::TypeBuilder<MechanicTuning>& t);

private:
    float stored(const char* suffix, float def);
    void applyRadius(bool reinit);
};
