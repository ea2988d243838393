#pragma once
// Car-AI driver: drives a vehicle by writing its controller's AI inputs each physics
// step. The vehicle's controller implements AiVehicle; the driver finds it among the
// components of its own node, so the package needs nothing from the game. A vehicle
// whose node carries an enabled driver is AI-driven; a traffic vehicle is recognised by
// its driver (`isTraffic()`).
//
// Modes:
// - Route: follows a route of waypoints once (or in a loop) and stops at the end. A
//   route is a node whose children, in order, are the waypoints; a waypoint may carry a
//   Waypoint component with a speed cap for the stretch that ends there.
// - Traffic: loops its route for ever, keeps its distance from whatever is ahead (rays
//   against colliders: the car in front, the player), brakes and steers round an
//   obstacle, and puts itself back on the road when it is flipped, stuck, out of the
//   arena or falling.
// - Seek: drives straight for the world position of `goal`, following it as it moves
//   (the checkpoint bot), backing off and retrying when stuck.
//
// Activation: switching the vehicle's node off parks it; switching it on again resumes
// from the nearest point of its route.
#include "platform/engine/scene.h"

namespace rb {

// What a vehicle gives its AI driver. The brake is normalised (0 none, 1 full); the
// vehicle scales it by its own brake torque.
class AiVehicle {
public:
    virtual ~AiVehicle() = default;
    virtual void setAiInputs(float steer, float gas, float brake) = 0;
    virtual float aiSpeed() const = 0;           ///< configured cruising speed, units/s; 0: the driver's own
    virtual float aiDirection() const = 0;       ///< 1: may drive forward; anything else: throttle off
    virtual Node* aiFrontWheel() const = 0;      ///< front-left wheel: the nose of the vehicle for its rays
    // Whether the vehicle drives on the inputs now (false: held by the game, e.g. the
    // run is over); a held vehicle is not stuck.
    virtual bool aiInControl() const { return true; }
};

class Waypoint : public Component {
public:
    float speed = 0;             ///< cap in world units/s on the way to this point; 0: none
    static void describe(TypeBuilder<Waypoint>& t);
};

class CarAIDriver : public Component {
public:
    enum class Mode : int { Route = 0, Traffic = 1, Seek = 2 };

    int mode = 0;                ///< a Mode
    Node* route = nullptr;
    Node* goal = nullptr;        ///< Seek: where to go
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
    // Traffic.
    float safeGap = 8;           ///< world units kept to whatever is ahead
    float senseRange = 30;       ///< how far ahead the rays look
    float arenaHalfSize = 380;   ///< a vehicle beyond ±this in x or z is put back on its road
    float respawnAfter = 4;      ///< seconds flipped or stuck before being put back on the road

    void setRoute(Node* r);
    void setGoal(Node* g) { goal = g; }
    int nextWaypoint() const { return next_; }
    int waypointCount() const;
    bool finished() const { return finished_; }
    bool isTraffic() const { return mode == static_cast<int>(Mode::Traffic); }
    // The values written this step (also when no vehicle takes them).
    float steer() const { return steer_; }
    float gas() const { return gas_; }
    float brake() const { return brake_; }
    float speed() const { return speed_; }
    float obstacleDistance() const { return obstacle_; }  ///< nearest thing ahead, or senseRange
    int respawns() const { return respawns_; }            ///< times put back on the road
    float stuckSeconds() const { return stuckFor_; }
    // Whether a component on the node is an AiVehicle.
    bool connected() const { return vehicle_ != nullptr; }

    // Places the vehicle upright on its route at the waypoint nearest to where it is,
    // facing along the route, at rest.
    void respawnOnRoute();

    void onEnable() override;
    void onStart() override;
    void onPhysicsStep() override;
    static void describe(TypeBuilder<CarAIDriver>& t);

private:
    void connect();
    float capAt(int i) const;
    void routeStep(float dt, Vec3 pos, float& steer, float& gas, float& brake);
    void seekStep(float dt, Vec3 pos, float& steer, float& gas, float& brake);
    float senseAhead(Vec3 pos, float& steerAway) const;
    bool needsRescue(float dt, Vec3 pos);
    int nearestWaypoint(Vec3 pos) const;
    void output();

    AiVehicle* vehicle_ = nullptr;
    int next_ = 0;
    bool finished_ = false;
    bool havePos_ = false;
    Vec3 lastPos_{};
    float speed_ = 0;
    float steer_ = 0, gas_ = 0, brake_ = 0;
    float stuckFor_ = 0;
    float reverseFor_ = 0;
    float bestDist_ = 0;
    float obstacle_ = 0;
    float troubleFor_ = 0;       // seconds flipped, or not moving while it wants to
    float waitedFor_ = 0;        // seconds at rest behind something
    float passFor_ = 0;          // seconds left of pulling out past it
    float passSide_ = 1;         // +1 right, -1 left
    Vec3 passTarget_{};
    int respawns_ = 0;
};

void registerCarAiTypes();

}  // namespace rb
