/*
 * Trails a target node from behind and above, moving the node this component sits on. Each frame,
 * after the target's flattened forward direction is found, the stored heading eases toward it, the
 * position eases toward a goal built on that heading, and the node turns to look at the target. A
 * new target or a re-enable sets a snap flag, and the next update with a usable target then jumps
 * straight into place.
 */
#include "platform/camera_rig.h"

#include <cmath>

#include "platform/engine/time.h"

namespace rb {

void FollowCameraRig::describe(TypeBuilder<FollowCameraRig>& t) {
    t.field("target", &FollowCameraRig::target);
    t.field("distance", &FollowCameraRig::distance).range(0, 1000);
    t.field("height", &FollowCameraRig::height).range(-1000, 1000);
    t.field("lookHeight", &FollowCameraRig::lookHeight).range(-100, 100);
    t.field("lookAhead", &FollowCameraRig::lookAhead).range(-100, 100);
    t.field("followRate", &FollowCameraRig::followRate).range(0, 100);
    t.field("turnRate", &FollowCameraRig::turnRate).range(0, 100);
}

void registerCameraRigTypes() { registerComponent<FollowCameraRig>("FollowCameraRig"); }

void FollowCameraRig::setTarget(Node* t) {
    target = t;
    snap_ = true;
}

void FollowCameraRig::onEnable() { snap_ = true; }

void FollowCameraRig::onAfterFrame() {
    if (!target || target->destroying()) return;
    float dt = time().deltaTime();
    Vec3 fwd = target->forward();
    Vec3 flatFwd{fwd.x, 0, fwd.z};
    // Looking straight down or up the target has no heading: keep the last one.
    if (flatFwd.lengthSq() > 1e-4f) flatFwd = flatFwd.normalized();
    else flatFwd = heading_;
    if (snap_) {
        heading_ = flatFwd;
    } else {
        // Exponential smoothing, the same at any frame rate.
        float k = 1 - std::exp(-turnRate * dt);
        Vec3 h = heading_ + (flatFwd - heading_) * k;
        // Blending toward a nearly opposite direction can cancel to almost zero length, which has
        // no direction to normalize, so the target's own heading is taken.
        heading_ = h.lengthSq() > 1e-6f ? h.normalized() : flatFwd;
    }
    Vec3 tp = target->position();
    Vec3 goal = tp - heading_ * distance + Vec3::up() * height;
    Node& n = node();
    if (snap_) {
        n.setPosition(goal);
        snap_ = false;
    } else {
        float k = 1 - std::exp(-followRate * dt);
        n.setPosition(n.position() + (goal - n.position()) * k);
    }
    // The look point uses the unsmoothed heading, so with lookAhead set the view turns before the
    // position has swung round.
    n.lookAt(tp + Vec3::up() * lookHeight + flatFwd * lookAhead);
}

}  // namespace rb
