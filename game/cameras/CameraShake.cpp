/*
 * A damage event sets the time left, and onFrame spends it on random offsets from the rest
 * position taken in onEnable. onCreate has to settle camTransform first, since onEnable
 * dereferences it.
 */
#include "game/cameras/CameraShake.h"

#include "game/vehicle/CarDamage.h"

namespace {
void onDamage(void* self, float damage) { static_cast<CameraShake*>(self)->CarDamage__OnDamage(damage); }

// Redraws from the enclosing cube until a point lands in the sphere, about every second try, which
// keeps the spread even.
rb::Vec3 insideUnitSphere() {
    for (;;) {
        rb::Vec3 p{rb::random().range(-1.0f, 1.0f), rb::random().range(-1.0f, 1.0f), rb::random().range(-1.0f, 1.0f)};
        if (p.lengthSq() <= 1.0f) return p;
    }
}
}  // namespace

void CameraShake::onCreate() {
    if (!camTransform) camTransform = &node();
}

void CameraShake::onEnable() {
    shakeDuration = 0;
    CarDamage::_OnDamage.subscribe(this, &onDamage);
    originalPos = camTransform->localPosition();
}

void CameraShake::onDestroy() { CarDamage::_OnDamage.unsubscribe(this); }

// The newest impact replaces the time left, even with a shorter one.
void CameraShake::CarDamage__OnDamage(float damage) { shakeDuration = damage; }

void CameraShake::onFrame() {
    if (shakeDuration > 0) {
        // Offset from the rest position, not the current one, so shakes don't add up to a drift.
        camTransform->setLocalPosition(originalPos + insideUnitSphere() * shakeAmount);
        shakeDuration -= rb::time().deltaTime() * decreaseFactor;
    } else {
        shakeDuration = 0;
        camTransform->setLocalPosition(originalPos);
    }
}

void CameraShake::describe(rb::TypeBuilder<CameraShake>& t) {
    t.field("camTransform", &CameraShake::camTransform);
    t.field("shakeDuration", &CameraShake::shakeDuration).range(0, 1000);
    t.field("shakeAmount", &CameraShake::shakeAmount).range(0, 100);
    t.field("decreaseFactor", &CameraShake::decreaseFactor).range(0, 100);
    t.field("originalPos", &CameraShake::originalPos);
}
