#pragma once
// The visible axles, drive shafts and coil springs: each places its node at an anchor,
// turns it to face a second point and stretches a mesh to span the distance. Pure
// geometry, after the frame steps so the wheels have moved this frame.
#include "platform/engine.h"

// Length of the stretched meshes at scale 1 along their stretch axis.
constexpr float kRunningGearMeshLength = 0.497f;

class Differential : public rb::Component {
public:
    rb::Node* LEFT = nullptr;     ///< moves with the left hub
    rb::Node* RIGHT = nullptr;    ///< moves with the right hub
    rb::Node* SPRING = nullptr;   ///< axle mesh, stretched along local X
    rb::Node* CENTER = nullptr;   ///< housing, a child of this node, kept mid-axle
    void onAfterFrame() override;
    static void describe(rb::TypeBuilder<Differential>& t);
};

class CenterDifferential : public rb::Component {
public:
    rb::Node* CENTER = nullptr;        ///< shaft start, chassis side
    rb::Node* DIFF = nullptr;          ///< shaft end, the axle's housing
    rb::Node* SHAFT = nullptr;         ///< shaft mesh, stretched along local Z
    rb::Node* ConnectPoint = nullptr;  ///< chassis anchor this node follows
    void onAfterFrame() override;
    static void describe(rb::TypeBuilder<CenterDifferential>& t);
};

class SuspensionSystem : public rb::Component {
public:
    rb::Node* UP = nullptr;            ///< upper mount, chassis side
    rb::Node* DOWN = nullptr;          ///< lower mount, wheel side
    rb::Node* SPRING = nullptr;        ///< coil mesh, stretched along local Y
    rb::Node* ConnectPoint = nullptr;  ///< anchor this node follows
    void onAfterFrame() override;
    static void describe(rb::TypeBuilder<SuspensionSystem>& t);
};
