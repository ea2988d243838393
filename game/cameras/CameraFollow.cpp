/*
 * Eases a stored heading toward the target's, places the camera behind along it and aims, then
 * adds a turn about the vertical from the angle measured before the move.
 */
#include "game/cameras/CameraFollow.h"

#include <cmath>

// atan2 keeps the sign: from +z to +x about +y gives +90.
float CameraFollow::AngleSigned(rb::Vec3 first, rb::Vec3 second, rb::Vec3 axis) {
    return std::atan2(rb::dot(axis, rb::cross(first, second)), rb::dot(first, second)) * 57.29578f;
}

void CameraFollow::onAfterFrame() {
    if (!target) return;
    const rb::Vec3 up = rb::Vec3::up();
    float t = rb::clamp01(rb::time().deltaTime());
    rb::Vec3 fwd = target->forward();
    // A 0.02 s frame closes 2% of the gap; the clamp stops long frames overshooting.
    targetForward = targetForward + (fwd - targetForward) * t;

    rb::Node& cam = node();
    rb::Vec3 tp = target->position();
    angle = AngleSigned(fwd, tp - cam.position(), up);
    cam.setPosition(tp - targetForward * distance + up * height);
    cam.lookAt(tp + up * targetUpOffset + fwd * targetForwardOffset, up);
    // Has to follow lookAt, which sets the rotation anew; an angle of 10 at strength 0.5 turns by
    // -5.
    cam.setRotation(rb::Quat::angleAxis(-angleFollowStrength * angle, up) * cam.rotation());
}

void CameraFollow::describe(rb::TypeBuilder<CameraFollow>& t) {
    t.field("target", &CameraFollow::target);
    t.field("distance", &CameraFollow::distance);
    t.field("height", &CameraFollow::height);
    t.field("targetUpOffset", &CameraFollow::targetUpOffset);
    t.field("targetForwardOffset", &CameraFollow::targetForwardOffset);
    t.field("angle", &CameraFollow::angle);
    t.field("angleFollowStrength", &CameraFollow::angleFollowStrength);
    t.field("targetForward", &CameraFollow::targetForward);
}
