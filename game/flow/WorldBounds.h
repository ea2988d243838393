#pragma once
#include "platform/engine.h"

// Holds the player's vehicle to the level: a vehicle below the world or outside the
// playable area is wrecked, so the run ends as any wreck does (caption, fail panel)
// instead of falling for ever. Each level layout carries one, sized to its terrain.
class WorldBounds : public rb::Component {
public:
    rb::Vec2 halfSize{130, 130};  ///< world units: |x| and |z| the vehicle may reach
    float floor = -10;            ///< world y below which the vehicle has left the world

    // Whether a position is inside the world.
    bool contains(rb::Vec3 p) const;

    void onPhysicsStep() override;
    static void describe(rb::TypeBuilder<WorldBounds>& t);
};
