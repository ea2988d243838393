#pragma once
#include "platform/engine.h"

// Chase camera: behind and above the target along a smoothed copy of its heading, with
// an extra turn toward the target's new heading when it swings away.
class CameraFollow : public rb::Component {
public:
    rb::Node* target = nullptr;
    float distance = 0;             ///< units behind, along the smoothed forward
    float height = 0;               ///< units above, world vertical
    float targetUpOffset = 0;       ///< look-at point above the target
    float targetForwardOffset = 0;  ///< look-at point ahead of the target
    float angle = 0;                ///< degrees from target forward to camera→target
    float angleFollowStrength = 0;  ///< fraction of angle turned back each frame
    rb::Vec3 targetForward{};       ///< smoothed forward; not normalised

    // Degrees from first to second about axis, -180..180.
    static float AngleSigned(rb::Vec3 first, rb::Vec3 second, rb::Vec3 axis);

    void onAfterFrame() override;
    static void describe(rb::TypeBuilder<CameraFollow>& t);
};
