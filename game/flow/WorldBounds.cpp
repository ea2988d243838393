#include "game/flow/WorldBounds.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameManager.h"
#include "game/flow/SaveData.h"
#include "game/vehicle/CarDamage.h"
#include "platform/engine/physics.h"

void WorldBounds::describe(rb::TypeBuilder<WorldBounds>& t) {
    t.field("halfSize", &WorldBounds::halfSize);
    t.field("floor", &WorldBounds::floor).range(-10000, 10000);
}

bool WorldBounds::contains(rb::Vec3 p) const {
    // NaN fails every comparison: a vehicle whose position is lost has left the world.
    return p.y >= floor && std::abs(p.x) <= halfSize.x && std::abs(p.z) <= halfSize.y;
}

void WorldBounds::onPhysicsStep() {
    if (SaveData::IsGameCompleted || SaveData::IsGameFailed) return;
    GameManager* gm = GameManager::Instance;
    if (!gm || !gm->car) return;
    if (contains(gm->car->position())) return;
    auto* damage = gm->car->get<CarDamage>();
    if (!damage) return;
    // The wreck path itself: damage past the limit, then an impact too small to add any,
    // which ends the run exactly as a crash does.
    CarDamage::carDamage = std::max(CarDamage::carDamage, 100.0f) + 1;
    damage->impact(0);
    // Held where it left, rather than falling on under the fail panel.
    if (auto* body = gm->car->get<rb::RigidBody>()) {
        body->setVelocity({});
        body->setAngularVelocity({});
        body->setKinematic(true);
    }
}
