#include "game/vehicle/CarController.h"

#include <cmath>

#include "game/flow/SaveData.h"
#include "game/vehicle/DriverInput.h"
#include "platform/car_ai.h"

void _Wheel::describe(rb::RecordBuilder<_Wheel>& b) {
    b.field("wc", &_Wheel::wc);
    b.field("steer", &_Wheel::steer);
    b.field("power", &_Wheel::power);
}

void CarController::describe(rb::TypeBuilder<CarController>& t) {
    t.field("garageMode", &CarController::garageMode);
    t.field("Headlights", &CarController::Headlights);
    t.field("vehicleIsActive", &CarController::vehicleIsActive);
    t.field("wheels", &CarController::wheels);
    t.field("xAxis", &CarController::xAxis);
    t.field("yAxis", &CarController::yAxis);
    t.field("velocity", &CarController::velocity);
    t.field("maxSteeringAngle", &CarController::maxSteeringAngle).range(0, 90);
    t.field("minSteeringAngle", &CarController::minSteeringAngle).range(0, 90);
    t.field("maxMotorTorque", &CarController::maxMotorTorque).range(0, 1e6);
    t.field("maxBrakeTorque", &CarController::maxBrakeTorque).range(0, 1e6);
    t.field("antiRollBarForce", &CarController::antiRollBarForce).range(0, 1e7);
    t.field("carRpm", &CarController::carRpm);
    t.field("wheelRpm", &CarController::wheelRpm);
    t.field("rb", &CarController::rb);
    t.field("FrontLeftWheelCollider", &CarController::FrontLeftWheelCollider);
    t.field("gasInput", &CarController::gasInput);
    t.field("steerInput", &CarController::steerInput);
    t.field("brakeInput", &CarController::brakeInput);
    t.field("speed", &CarController::speed);
    t.field("direction", &CarController::direction);
    t.op("ApplyAntirollBar", &CarController::ApplyAntirollBar);
    t.op("Active", &CarController::Active);
    t.op("FinishDedect__OnFinishLine", &CarController::FinishDedect__OnFinishLine);
    t.op("MissionGUI__OnEndMissions", &CarController::MissionGUI__OnEndMissions);
}

void CarController::onStart() {
    rb = node().get<rb::RigidBody>();
    if (!rb) rb::logError("vehicle", node().path() + ": CarController needs a RigidBody on its node");
    // The exhibit settles on its springs but cannot roll off its spot.
    if (garageMode && rb) rb->setFreezePosition(true, false, true);
}

bool CarController::aiDriven() const {
    auto* ai = node().get<rb::CarAIDriver>();
    return ai && ai->isActiveAndEnabled();
}

namespace {
// Without a gameplay controller the keyboard drives (a test rig, a tool scene).
DriverRelay relayNow() { return DriverInput::current ? DriverInput::current->relay() : DriverRelay{}; }
}  // namespace

float CarController::GetLR() {
    DriverRelay r = relayNow();
    return r.isMobile ? r.LR : rb::input().axis("Horizontal");
}

float CarController::GetSpeed() {
    DriverRelay r = relayNow();
    if (!r.isMobile) return rb::input().axis("Vertical");
    if (!r.isRace) return 0;
    return r._gear_status ? -1.0f : 1.0f;
}

bool CarController::GetBrake() {
    DriverRelay r = relayNow();
    return r.isMobile ? r.isBrake : rb::input().key(rb::Key::Space);
}

float CarController::steerLimit(float v) const {
    return maxSteeringAngle + std::min(std::fabs(v) * 0.05f, 1.0f) * (minSteeringAngle - maxSteeringAngle);
}

void CarController::onPhysicsStep() {
    if (garageMode) return;
    if (SaveData::IsGameCompleted) {
        // The run is over: hold the vehicle; torques and steering keep their last values.
        for (_Wheel& w : wheels)
            if (w.wc) w.wc->setBrakeTorque(maxBrakeTorque * 100);
        return;
    }
    if (!vehicleIsActive) {
        ApplyAntirollBar();
        return;
    }
    const float dt = rb::time().deltaTime();
    const bool ai = aiDriven();
    float target;
    if (ai) {
        xAxis = steerInput;
        target = gasInput;
    } else {
        xAxis = GetLR();
        target = GetSpeed();
    }
    yAxis = yAxis + (target - yAxis) * rb::clamp01(4 * dt);

    velocity = rb ? rb->inverseTransformDirection(rb->velocity()).z : 0;
    const bool braking = ai ? false : GetBrake();
    const float lock = steerLimit(velocity);
    for (_Wheel& w : wheels) {
        if (!w.wc) continue;
        float brake = ai ? brakeInput : (braking ? maxBrakeTorque : 0);
        // Rolling back with forward throttle: brake first (0 counts as rolling forward).
        if (velocity < 0 && yAxis > 0.1f) brake = maxBrakeTorque;
        w.wc->setBrakeTorque(brake);
        if (w.power) w.wc->setMotorTorque(yAxis * maxMotorTorque);
        if (w.steer) w.wc->setSteerAngle(xAxis * lock);
    }

    int grounded = 0;
    float sum = 0;
    for (_Wheel& w : wheels) {
        if (w.wc && w.wc->isGrounded()) {
            ++grounded;
            sum += w.wc->rpm();
        }
    }
    // In the air the engine winds down from its last figure.
    wheelRpm = grounded > 0 ? sum / static_cast<float>(grounded) : carRpm + (0 - carRpm) * rb::clamp01(1.5f * dt);
    carRpm = 100 * (rb ? rb->velocity().length() : 0) + 0.25f * wheelRpm;
    ApplyAntirollBar();
}

void CarController::ApplyAntirollBar() {
    for (std::size_t i = 0; i + 1 < wheels.size(); i += 2) {
        rb::Wheel* a = wheels[i].wc;
        rb::Wheel* b = wheels[i + 1].wc;
        if (!a || !b) continue;
        if (a->isOverExtended() || a->isBottomedOut() || b->isOverExtended() || b->isBottomedOut()) continue;
        // The bar works on extension (full length minus compression): the more compressed
        // side is pushed up, the other pulled down, which resists the roll.
        float extA = a->springMaxLength - a->springTravel();
        float extB = b->springMaxLength - b->springTravel();
        float f = (extA - extB) * antiRollBarForce;
        if (a->hasHit())
            if (rb::RigidBody* body = a->parentBody()) body->addForceAt(a->worldUp() * -f, a->worldPosition());
        if (b->hasHit())
            if (rb::RigidBody* body = b->parentBody()) body->addForceAt(b->worldUp() * f, b->worldPosition());
    }
}

void CarController::FinishDedect__OnFinishLine() {
    carRpm = 0;
    SaveData::IsGameCompleted = true;
    rb::logInfo("vehicle", "Car Finish");
}

void CarController::MissionGUI__OnEndMissions() {
    carRpm = 0;
    SaveData::IsGameCompleted = true;
}
