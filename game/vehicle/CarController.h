#pragma once
// The driving component of every vehicle: turns the driver's steering, throttle and
// brake into each wheel's motor torque, brake torque and steer angle, works out the
// engine-speed figure the engine sound follows, and applies the anti-roll bars.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/car_ai.h"
#include "platform/engine/physics.h"
#include "platform/record_fields.h"
#include "platform/wheel_physics.h"

// One wheel of the vehicle's configuration.
struct _Wheel {
    rb::Wheel* wc = nullptr;
    bool steer = false;   ///< turns with the steering
    bool power = false;   ///< driven by the motor
    static void describe(rb::RecordBuilder<_Wheel>& b);
};

// How the vehicle is built and driven: from its template. The controller reads it;
// only `Active` changes it at run time. Zero means "not configured" where the
// template must give a value.
struct CarSettings {
    bool vehicleIsActive = false;       ///< takes driving input; false: anti-roll bar only
    std::vector<_Wheel> wheels;         ///< in axle pairs: 0-1 first axle, 2-3 second, ...
    float maxSteeringAngle = 35;        ///< degrees at standstill
    float minSteeringAngle = 20;        ///< degrees at 20 units/s and above
    float maxMotorTorque = 0;           ///< N·m per driven wheel at full throttle
    float maxBrakeTorque = 0;           ///< N·m per wheel
    float antiRollBarForce = 0;         ///< N per unit of travel difference across an axle
    rb::Node* FrontLeftWheelCollider = nullptr;  ///< read by the car-AI driver
    float speed = 0;                    ///< read by the car-AI driver; never written here
    float direction = 0;                ///< read by the car-AI driver; never written here

    static void describe(rb::RecordBuilder<CarSettings>& b);
    // The first fault as "field: message" (a number out of range, a wheel entry without
    // its wheel); empty when the vehicle can drive on these.
    std::string validate() const;
};

class CarController : public rb::Component, public rb::AiVehicle {
public:
    // Set and read by other parts of the game directly.
    bool garageMode = false;            ///< the garage exhibit: no driving, X and Z frozen
    rb::Node* Headlights = nullptr;     ///< shown on night levels by the gameplay controller

    const CarSettings& settings() const { return settings_; }
    const std::vector<_Wheel>& wheels() const { return settings_.wheels; }
    bool vehicleIsActive() const { return settings_.vehicleIsActive; }
    rb::Node* FrontLeftWheelCollider() const { return settings_.FrontLeftWheelCollider; }
    float speed() const { return settings_.speed; }
    float direction() const { return settings_.direction; }

    // The car-AI driver's inputs and readings (rb::AiVehicle). The brake is 0..1 of
    // maxBrakeTorque.
    void setAiInputs(float steer, float gas, float brake) override {
        steerInput_ = steer, gasInput_ = gas, brakeInput_ = brake;
    }
    float aiSpeed() const override { return settings_.speed; }
    float aiDirection() const override { return settings_.direction; }
    rb::Node* aiFrontWheel() const override { return settings_.FrontLeftWheelCollider; }
    bool aiInControl() const override;
    float steerInput() const { return steerInput_; }
    float gasInput() const { return gasInput_; }
    float brakeInput() const { return brakeInput_; }

    // Readings of the last physics step.
    float xAxis() const { return xAxis_; }        ///< steering, -1..1
    float yAxis() const { return yAxis_; }        ///< throttle, -1..1, eased
    float velocity() const { return velocity_; }  ///< forward speed, units/s, negative rolling back
    float carRpm() const { return carRpm_; }      ///< engine figure for the engine sound
    float wheelRpm() const { return wheelRpm_; }  ///< mean rpm of the grounded wheels
    rb::RigidBody* body() const { return rb_; }   ///< looked up on the first frame

    float GetLR();
    float GetSpeed();
    bool GetBrake();
    void ApplyAntirollBar();
    void Active(bool state) { settings_.vehicleIsActive = state; }
    void FinishDedect__OnFinishLine();
    void MissionGUI__OnEndMissions();

    // The full-lock steer angle at a forward speed, degrees.
    float steerLimit(float forwardSpeed) const;

    void onStart() override;
    void onPhysicsStep() override;
    static void describe(rb::TypeBuilder<CarController>& t);
    // Reported when the data is loaded: no wheels at all, else the settings' first fault.
    std::string validate() const {
        return settings_.wheels.empty() ? "wheels: a vehicle needs at least one wheel" : settings_.validate();
    }

private:
    bool aiDriven() const;

    CarSettings settings_;
    float gasInput_ = 0, steerInput_ = 0, brakeInput_ = 0;
    float xAxis_ = 0, yAxis_ = 0, velocity_ = 0, carRpm_ = 0, wheelRpm_ = 0;
    rb::RigidBody* rb_ = nullptr;
    friend struct CarControllerAccess;  // tests start a step from a given state
};
