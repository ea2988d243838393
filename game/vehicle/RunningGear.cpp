/*
 * Each frame, three components fit a mesh between two nodes: they measure the distance between the
 * nodes' world positions, turn it into a scale and aim their own node at the far end. A missing
 * end node skips the whole update, while the other links are optional. The distance is measured
 * afresh each time.
 */
#include "game/vehicle/RunningGear.h"

void Differential::describe(rb::TypeBuilder<Differential>& t) {
    t.field("LEFT", &Differential::LEFT);
    t.field("RIGHT", &Differential::RIGHT);
    t.field("SPRING", &Differential::SPRING);
    t.field("CENTER", &Differential::CENTER);
}

void Differential::onAfterFrame() {
    if (!LEFT || !RIGHT) return;
    const rb::Vec3 left = LEFT->position(), right = RIGHT->position();
    node().setPosition(left);
    const float d = rb::distance(left, right);
    // A span of 0.994 gives scale 2, since the mesh is 0.497 long.
    if (SPRING) SPRING->setLocalScale({d / kRunningGearMeshLength, 1, 1});
    // Local Z points at RIGHT after lookAt, so a span of 1.5 puts the housing at 0.75.
    if (CENTER) CENTER->setLocalPosition({0, 0, 0.5f * d});
    if (SPRING) SPRING->setPosition(left);
    node().lookAt(right, rb::Vec3::up());
}

void CenterDifferential::describe(rb::TypeBuilder<CenterDifferential>& t) {
    t.field("CENTER", &CenterDifferential::CENTER);
    t.field("DIFF", &CenterDifferential::DIFF);
    t.field("SHAFT", &CenterDifferential::SHAFT);
    t.field("ConnectPoint", &CenterDifferential::ConnectPoint);
}

void CenterDifferential::onAfterFrame() {
    if (!CENTER || !DIFF) return;
    // Moved first, because lookAt aims from the node's own position.
    if (ConnectPoint) node().setPosition(ConnectPoint->position());
    const rb::Vec3 c = CENTER->position(), diff = DIFF->position();
    const float d = rb::distance(c, diff);
    if (SHAFT) {
        SHAFT->setLocalScale({1, 1, d / kRunningGearMeshLength});
        SHAFT->setPosition(c);
    }
    node().lookAt(diff, rb::Vec3::up());
}

void SuspensionSystem::describe(rb::TypeBuilder<SuspensionSystem>& t) {
    t.field("UP", &SuspensionSystem::UP);
    t.field("DOWN", &SuspensionSystem::DOWN);
    t.field("SPRING", &SuspensionSystem::SPRING);
    t.field("ConnectPoint", &SuspensionSystem::ConnectPoint);
}

void SuspensionSystem::onAfterFrame() {
    if (!UP || !DOWN) return;
    if (ConnectPoint) node().setPosition(ConnectPoint->position());
    const rb::Vec3 up = UP->position(), down = DOWN->position();
    const float d = rb::distance(up, down);
    if (SPRING) {
        SPRING->setLocalScale({1, d / kRunningGearMeshLength, 1});
        // Set in world space, since the node itself may sit at ConnectPoint instead of DOWN.
        SPRING->setPosition(down);
    }
    node().lookAt(up, rb::Vec3::up());
}
