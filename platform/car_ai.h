#pragma once
// Car-AI driver: follows a route of waypoints by writing a vehicle controller's AI
// input fields. It finds those fields by name in the field table of a component on its
// own node ("steerInput", "gasInput", "brakeInput", all floats), so it needs nothing
// from the game; a vehicle controller treats a vehicle that carries an enabled driver
// as AI-driven and reads those fields instead of the player's input.
//
// A route is a node whose children, in order, are the waypoints. A waypoint may carry a
// Waypoint component with a speed cap for the stretch that ends there.
#include "platform/engine/scene.h"

namespace rb {

class Waypoint : public Component {
public:
    float speed = 0;             ///< cap in world units/s on the way to this point; 0: none
    static void describe(TypeBuilder<Waypoint>& t);
};

class CarAIDriver : public Component {
public:
    Node* route = nullptr;
    float cruiseSpeed = 9;       ///< world units/s on straights
    float cornerSpeed = 3.5f;    ///< world units/s through a right-angle turn
    float maxSteerAngle = 30;    ///< degrees of heading error that give full steering
    float lookAhead = 4;         ///< world units: the aim point runs this far ahead
    float reachRadius = 3;       ///< world units: a waypoint within this is passed
    float throttleGain = 0.5f;   ///< throttle per unit/s of speed shortfall
    float stuckTime = 2.5f;      ///< seconds without progress before backing off
    float reverseTime = 1.5f;    ///< seconds spent backing off
    bool loop = false;           ///< start over after the last waypoint
    bool stopAtEnd = true;       ///< come to rest on the last waypoint

    void setRoute(Node* r);
    int nextWaypoint() const { return next_; }
    int waypointCount() const;
    bool finished() const { return finished_; }
    // The values written this step (also when no controller takes them).
    float steer() const { return steer_; }
    float gas() const { return gas_; }
    float brake() const { return brake_; }
    float speed() const { return speed_; }
    // Whether a component on the node exposes the three input fields.
    bool connected() const { return steerOut_ != nullptr; }

    void onEnable() override;
    void onStart() override;
    void onPhysicsStep() override;
    static void describe(TypeBuilder<CarAIDriver>& t);

private:
    void connect();
    float capAt(int i) const;

    float* steerOut_ = nullptr;
    float* gasOut_ = nullptr;
    float* brakeOut_ = nullptr;
    int next_ = 0;
    bool finished_ = false;
    bool havePos_ = false;
    Vec3 lastPos_{};
    float speed_ = 0;
    float steer_ = 0, gas_ = 0, brake_ = 0;
    float stuckFor_ = 0;
    float reverseFor_ = 0;
    float bestDist_ = 0;
};

void registerCarAiTypes();

}  // namespace rb
