#pragma once
// Wheel physics: one Wheel component per wheel of a vehicle body. Each physics step,
// after the components' physics step and before the world step, every wheel casts a
// sphere of its radius along its suspension, pushes the body up with a spring and
// damper, integrates its own spin from motor, brake and ground torque, and applies
// slip-based tyre forces. Below walking pace the sideways curve force gives way to a
// velocity constraint bounded by grip, and with the brake held (or no input) the rolling
// one too: that holds a parked vehicle still on a slope instead of letting it creep.
//
// Conventions:
// - The wheel's node is the suspension mount (hard point). Its -up is the suspension
//   direction, +forward the rolling direction at zero steer, +right the axle.
// - Suspension length s runs from 0 (wheel centre at the mount, full compression) to
//   springMaxLength (full extension). Spring travel = springMaxLength - s: 0 at full
//   extension, growing with compression.
// - Bottomed out: travel at its maximum (s = 0, the ground at or above the mount's
//   reach). Over-extended: no ground within reach while the spring is at full extension.
// - Spring stiffness k = springMaxForce / springMaxLength: the spring force at full
//   compression is springMaxForce, so a tuned spring keeps its end-stop force.
// - Torques in N·m, forces in N, lengths in world units (metres), angles in degrees
//   unless named otherwise, rpm signed (positive rolling forward).
#include <cstdint>
#include <string>

#include "platform/engine/physics.h"
#include "platform/engine/scene.h"
#include "platform/record_fields.h"

namespace rb {

// Tyre friction against slip: from (0, 0) up to (extremumSlip, extremumValue) with zero
// slope there, down to (asymptoteSlip, asymptoteValue) with zero slope, flat beyond.
// The result is multiplied by stiffness. Slip is |kappa| (longitudinal, a ratio) or
// |alpha| in radians (lateral).
struct FrictionCurve {
    float extremumSlip = 0.12f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.75f;
    float stiffness = 1.0f;

    float evaluate(float slip) const;
    float peak() const { return extremumValue * stiffness; }
    // False with a message when the knots are not in order or a value is negative.
    bool valid(std::string* why = nullptr) const;
    static void describe(RecordBuilder<FrictionCurve>& b);
};

// What a wheel touches this step.
struct WheelHit {
    Vec3 point;                 ///< contact point, world
    Vec3 normal;                ///< ground normal, world
    Vec3 forwardDir;            ///< longitudinal tyre direction on the ground
    Vec3 sidewaysDir;           ///< lateral tyre direction on the ground
    float forwardSlip = 0;      ///< kappa
    float sidewaysSlip = 0;     ///< alpha, radians
    float force = 0;            ///< normal load N
    Collider* collider = nullptr;
    RigidBody* body = nullptr;  ///< the ground's body, null for static ground
    Surface surface = Surface::Dirt;
};

// A sphere swept along the suspension.
struct WheelCast {
    Vec3 origin;                ///< sphere centre at the start
    Vec3 direction;             ///< unit, along the suspension (down)
    float length = 0;           ///< sweep length
    float radius = 0;
    const RigidBody* ignore = nullptr;   ///< the wheel's own body
    // Touches whose normal has less than this along -direction are passed over (a tyre
    // brushing a wall or another car's side still finds the ground below it).
    float minNormalUp = -1;
};

struct GroundContact {
    float distance = 0;         ///< sphere centre travel along the direction at contact
    Vec3 point;
    Vec3 normal{0, 1, 0};
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    Surface surface = Surface::Dirt;
};

// Where the wheels find the ground. The default casts into the physics world; tests and
// tools may hand a wheel another (a flat plane) to take the world's colliders out of a
// measurement.
class GroundQuery {
public:
    virtual ~GroundQuery() = default;
    virtual bool cast(const WheelCast& c, GroundContact& out) const = 0;
};
const GroundQuery& worldGround();

// An endless plane: y = height with the given normal (a tilted plane is a slope).
class FlatGround final : public GroundQuery {
public:
    Vec3 pointOnPlane{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Surface surface = Surface::Dirt;
    bool cast(const WheelCast& c, GroundContact& out) const override;
};

// What a wheel is: scene data, and what garage tuning changes at run time. The defaults
// here are the only ones; the field table gives the names and ranges the loader checks,
// and validate() adds what a range cannot say.
struct WheelSettings {
    float radius = 0.4f;              ///< m
    float mass = 20;                  ///< kg; spin inertia I = 0.5·mass·radius²
    float springMaxLength = 0.3f;     ///< m, suspension travel
    float springMaxForce = 35000;     ///< N at full compression
    float damper = 3500;              ///< N·s/m while compressing
    float reboundDamper = 4500;       ///< N·s/m while extending
    float rimOffset = 0;              ///< m, moves the mount outward along the axle
    float maxSlopeAngle = 60;         ///< degrees; steeper ground is no ground
    float rollingResistance = 0.015f; ///< fraction of the load resisting a free roll
    float spinDamping = 0.05f;        ///< N·m·s, bearing drag on the wheel's spin
    float forceAppPoint = 0.3f;       ///< 0: tyre forces at the contact, 1: at the centre-of-mass height
    FrictionCurve forwardFriction;    ///< the curve's own defaults
    FrictionCurve sidewaysFriction{0.14f, 1.0f, 0.6f, 0.8f, 1.0f};
    float gripDirt = 1.0f, gripMud = 0.45f, gripRock = 0.9f, gripTarmac = 1.1f;  ///< surface multipliers

    static void describe(RecordBuilder<WheelSettings>& b);
    // The first fault as "field: message" (non-finite, out of range, curve knots out of
    // order); empty when the wheel can run on these.
    std::string validate() const;
};

class Wheel : public Component {
public:
    // ---- settings (in the component's field table) ----
    const WheelSettings& settings() const { return settings_; }
    // Replaces every setting and re-derives (resetSettings).
    void setSettings(const WheelSettings& s);
    float radius() const { return settings_.radius; }
    float springMaxLength() const { return settings_.springMaxLength; }
    float springMaxForce() const { return settings_.springMaxForce; }
    float rimOffset() const { return settings_.rimOffset; }
    Node* visual = nullptr;           ///< placed at the wheel's pose every frame, if set

    // ---- inputs, held until changed ----
    // A non-finite input is taken as 0 (logged once per wheel): nothing non-finite
    // reaches the physics world.
    float motorTorque() const { return motorTorque_; }  ///< N·m, signed
    float brakeTorque() const { return brakeTorque_; }  ///< N·m, >= 0 (negative is taken as 0)
    float steerAngle() const { return steerAngle_; }    ///< degrees about the suspension axis, + turns right

    // ---- readings ----
    float rpm() const { return omega_ * 9.5492966f; }
    float angularVelocity() const { return omega_; }   ///< rad/s
    bool isGrounded() const { return grounded_; }
    bool hasHit() const { return grounded_; }
    // The hit of this step; false (hit untouched) when airborne.
    bool getGroundHit(WheelHit& out) const;
    float springTravel() const { return travel_; }      ///< m
    bool isBottomedOut() const { return bottomed_; }
    bool isOverExtended() const { return overExtended_; }
    float normalForce() const { return load_; }        ///< N
    float forwardForce() const { return fx_; }
    float sidewaysForce() const { return fy_; }
    float skid() const { return skid_; }               ///< 0..1 for sound and marks
    bool inLowSpeedMode() const { return lowSpeed_; }
    float sprungMass() const { return sprungMass_; }   ///< kg of the body this wheel carries
    float stiffness() const;                           ///< N/m
    float inertia() const { return inertia_; }         ///< kg·m²
    // Wheel centre and orientation (steer and spin included) for the visuals.
    void worldPose(Vec3& position, Quat& rotation) const;
    Vec3 worldPosition() const;
    Vec3 worldUp() const;
    RigidBody* parentBody() const { return body_; }
    Node* parentNode() const { return body_ ? &body_->node() : nullptr; }

    // ---- operations ----
    void setMotorTorque(float t) { motorTorque_ = t; }
    void setBrakeTorque(float t) { brakeTorque_ = t; }
    void setSteerAngle(float deg) { steerAngle_ = deg; }
    // Garage tuning. A value that is not finite or outside the setting's range is
    // refused with a logged message; the wheel keeps the one it had.
    void setRadius(float r);
    void setSpringMaxLength(float l);
    void setSpringMaxForce(float f);
    void setRimOffset(float o);
    // Recomputes what derives from the settings (inertia, reach, sprung mass); a setting
    // that is not finite or out of range goes back to its default, with a logged message.
    void resetSettings();
    // Back to rest: spin stopped, suspension state cleared.
    void restart();
    // nullptr: the physics world.
    void setGroundQuery(const GroundQuery* q) { ground_ = q; }

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    static void describe(TypeBuilder<Wheel>& t);

    // The step, called by the wheel package's listener in three stages (see
    // runtime/packages/wheel).
    void stepPrepare(float dt);
    void stepForces(float dt);
    void stepSolve(float dt, int iteration);

private:
    float gripOf(Surface s) const;
    void computeSprungMass();
    void tune(float& setting, float value, const char* name);

    WheelSettings settings_;
    float motorTorque_ = 0, brakeTorque_ = 0, steerAngle_ = 0;

    const GroundQuery* ground_ = nullptr;
    RigidBody* body_ = nullptr;
    // Derived settings.
    float inertia_ = 1.6f;
    float sprungMass_ = 0;
    bool sprungDirty_ = true;
    // Step state.
    bool grounded_ = false, bottomed_ = false, overExtended_ = true, lowSpeed_ = false, locked_ = false;
    bool sideHold_ = false;  // slow: sideways by constraint even while driven
    GroundContact contact_;
    Vec3 mount_, down_{0, -1, 0}, up_{0, 1, 0}, fwd_{0, 0, 1}, axle_{1, 0, 0};
    Vec3 lon_{0, 0, 1}, lat_{1, 0, 0};
    float length_ = 0.3f, travel_ = 0, penetration_ = 0;
    float load_ = 0, fx_ = 0, fy_ = 0, kappa_ = 0, alpha_ = 0, skid_ = 0;
    float omega_ = 0, spin_ = 0;
    float lastVy_ = 0;  // sideways slip of the step before
    float jx_ = 0, jy_ = 0, jn_ = 0, jxMax_ = 0, jyMax_ = 0;
    Vec3 applyPoint_;
    Vec3 contactVel_;  // body less ground at the contact, from stepPrepare for stepForces
    bool warnedNonFinite_ = false;
    // Kept while their inputs' bits hold: the steer's half-angle sine and cosine (those of
    // a straight wheel to start), and the cosine of the steepest ground.
    std::uint32_t steerKey_ = 0, slopeKey_ = 0;
    float steerSin_ = 0, steerCos_ = 1, minUp_ = 0;
    bool slopeCached_ = false;
    // Logs the first non-finite value this wheel meets (once per wheel); returns false.
    bool rejectNonFinite(const char* what);
    friend struct WheelAccess;
};

void registerWheelTypes();

}  // namespace rb
