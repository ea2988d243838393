#pragma once
// Follow-camera rig: a smoothed chase view whose target the game sets. The rig's node
// carries the camera (on itself or a child); the rig moves and turns that node once per
// frame, after the frame steps, so it sees where the target ended up this frame.
#include "platform/engine/scene.h"

namespace rb {

class FollowCameraRig : public Component {
public:
    Node* target = nullptr;
    float distance = 7;          ///< world units behind the target, horizontally
    float height = 2.8f;         ///< world units above the target
    float lookHeight = 1.0f;     ///< the view aims this far above the target
    float lookAhead = 2.0f;      ///< and this far ahead of it, along its heading
    float followRate = 5;        ///< 1/s: how fast the position closes on its goal
    float turnRate = 3;          ///< 1/s: how fast the heading follows the target's

    // Points the rig at a node (null stops it); the next frame places it at once
    // instead of sweeping in from wherever it was.
    void setTarget(Node* t);

    void onEnable() override;
    void onAfterFrame() override;
    static void describe(TypeBuilder<FollowCameraRig>& t);

private:
    bool snap_ = true;
    Vec3 heading_{0, 0, 1};      // smoothed horizontal heading of the target
};

void registerCameraRigTypes();

}  // namespace rb
