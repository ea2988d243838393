#pragma once
// The driving component of every vehicle: turns the driver's steering, throttle and
// brake into each wheel's motor torque, brake torque and steer angle, works out the
// engine-speed figure the engine sound follows, and applies the anti-roll bars.
#include <vector>

#include "platform/engine.h"
#include "platform/engine/physics.h"
#include "platform/wheel_physics.h"

// One wheel of the vehicle's configuration.
struct _Wheel {
    rb::Wheel* wc = nullptr;
    bool steer = false;   ///< turns with the steering
    bool power = false;   ///< driven by the motor
    static void describe(rb::RecordBuilder<_Wheel>& b);
};

class CarController : public rb::Component {
public:
    bool garageMode = false;            ///< the garage exhibit: no driving, X and Z frozen
    rb::Node* Headlights = nullptr;     ///< shown on night levels by the gameplay controller
    bool vehicleIsActive = false;       ///< takes driving input; false: anti-roll bar only
    std::vector<_Wheel> wheels;         ///< in axle pairs: 0-1 first axle, 2-3 second, ...
    float xAxis = 0;                    ///< steering of this step, -1..1
    float yAxis = 0;                    ///< throttle of this step, -1..1, eased
    float velocity = 0;                 ///< forward speed, units/s, negative rolling back
    float maxSteeringAngle = 35;        ///< degrees at standstill
    float minSteeringAngle = 20;        ///< degrees at 20 units/s and above
    float maxMotorTorque = 0;           ///< N·m per driven wheel at full throttle
    float maxBrakeTorque = 0;           ///< N·m per wheel
    float antiRollBarForce = 0;         ///< N per unit of travel difference across an axle
    float carRpm = 0;                   ///< engine figure for the engine sound
    float wheelRpm = 0;                 ///< mean rpm of the grounded wheels
    rb::RigidBody* rb = nullptr;        ///< looked up on the first frame
    rb::Node* FrontLeftWheelCollider = nullptr;  ///< read by the car-AI driver
    float gasInput = 0;                 ///< throttle target written by the car-AI driver
    float steerInput = 0;               ///< steering written by the car-AI driver
    float brakeInput = 0;               ///< 0..1 brake written by the car-AI driver
    float speed = 0;                    ///< read by the car-AI driver; never written here
    float direction = 0;                ///< read by the car-AI driver; never written here

    float GetLR();
    float GetSpeed();
    bool GetBrake();
    void ApplyAntirollBar();
    void Active(bool state) { vehicleIsActive = state; }
    void FinishDedect__OnFinishLine();
    void MissionGUI__OnEndMissions();

    // The full-lock steer angle at a forward speed, degrees.
    float steerLimit(float forwardSpeed) const;

    void onStart() override;
    void onPhysicsStep() override;
    static void describe(rb::TypeBuilder<CarController>& t);

private:
    bool aiDriven() const;
};
