#pragma once
#include "platform/engine.h"

// Shakes a camera node after each damaging impact, for as many seconds as the impact's
// value.
class CameraShake : public rb::Component {
public:
    rb::Node* camTransform = nullptr;  ///< the shaken node; its own node when unset
    float shakeDuration = 0;           ///< seconds of shaking left
    float shakeAmount = 0.7f;          ///< radius of the random offset, units
    float decreaseFactor = 1.0f;       ///< seconds of shaking used per second
    rb::Vec3 originalPos{};            ///< rest position, local to the parent

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;
    void onDestroy() override;
    void CarDamage__OnDamage(float damage);
    static void describe(rb::TypeBuilder<CameraShake>& t);
};
