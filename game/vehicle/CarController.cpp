/*
 * Each physics step first settles whether the vehicle drives at all: a garage exhibit is left
 * alone, a finished run is braked, an inactive vehicle gets only its anti-roll bars. A driving
 * step takes its input from the values an active car-AI driver left through setAiInputs, or else
 * from the player's relay or keyboard. It eases the throttle, sets the wheels, and ends with the
 * engine figure and the bars. The end of the run is a flag in SaveData shared by all vehicles, so
 * raising it from one controller holds the others too.
 */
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

void CarSettings::describe(rb::RecordBuilder<CarSettings>& b) {
    b.field("vehicleIsActive", &CarSettings::vehicleIsActive);
    b.field("wheels", &CarSettings::wheels);
    b.field("maxSteeringAngle", &CarSettings::maxSteeringAngle).range(0, 90);
    b.field("minSteeringAngle", &CarSettings::minSteeringAngle).range(0, 90);
    b.field("maxMotorTorque", &CarSettings::maxMotorTorque).range(0, 1e6);
    b.field("maxBrakeTorque", &CarSettings::maxBrakeTorque).range(0, 1e6);
    b.field("antiRollBarForce", &CarSettings::antiRollBarForce).range(0, 1e7);
    b.field("FrontLeftWheelCollider", &CarSettings::FrontLeftWheelCollider);
    b.field("speed", &CarSettings::speed);
    b.field("direction", &CarSettings::direction);
}

// Ranges are checked before wheels, and the first fault ends the search. An empty wheel list
// passes here; the controller's own validate tests for that first.
std::string CarSettings::validate() const {
    if (std::string p = rb::rangeProblem(*this); !p.empty()) return p;
    for (std::size_t i = 0; i < wheels.size(); ++i)
        if (!wheels[i].wc) return "wheels/" + std::to_string(i) + ": no wheel component";
    return {};
}

void CarController::describe(rb::TypeBuilder<CarController>& t) {
    t.field("garageMode", &CarController::garageMode);
    t.field("Headlights", &CarController::Headlights);
    rb::recordFields(t, &CarController::settings_);
    t.field("gasInput", &CarController::gasInput_);
    t.field("steerInput", &CarController::steerInput_);
    t.field("brakeInput", &CarController::brakeInput_);
    t.op("ApplyAntirollBar", &CarController::ApplyAntirollBar);
    t.op("Active", &CarController::Active);
    t.op("FinishDedect__OnFinishLine", &CarController::FinishDedect__OnFinishLine);
    t.op("MissionGUI__OnEndMissions", &CarController::MissionGUI__OnEndMissions);
}

void CarController::onStart() {
    rb_ = node().get<rb::RigidBody>();
    // Faults are only logged, so the later code has to cope with them: a step without a body reads
    // speed 0, and wheel entries without a component are skipped.
    if (!rb_) rb::logError("vehicle", node().path() + ": CarController needs a RigidBody on its node");
    if (std::string why = settings_.validate(); !why.empty()) rb::logError("vehicle", node().path() + ": " + why);
    // The exhibit settles on its springs but cannot roll off its spot.
    if (garageMode && rb_) rb_->setFreezePosition(true, false, true);
}

// False in the same three states in which onPhysicsStep returns before reading any input; keep the
// two in step.
bool CarController::aiInControl() const {
    return !garageMode && !SaveData::IsGameCompleted && settings_.vehicleIsActive;
}

// A disabled driver component does not count, so switching it off hands the vehicle to the
// player's input on the next step.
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

// On mobile the throttle is all or nothing: 0 until the race is on, then full forward, or full
// reverse while _gear_status is set. The easing in onPhysicsStep smooths the jump.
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

// Blends linearly from the standstill angle to the fast one, reached at 20 units/s. With 35 and 20
// degrees, a speed of 10 gives 35 + 0.5 * (20 - 35) = 27.5. The sign is dropped, so reversing
// narrows the lock equally.
float CarController::steerLimit(float v) const {
    const CarSettings& s = settings_;
    return s.maxSteeringAngle + std::min(std::fabs(v) * 0.05f, 1.0f) * (s.minSteeringAngle - s.maxSteeringAngle);
}

void CarController::onPhysicsStep() {
    if (garageMode) return;
    if (SaveData::IsGameCompleted) {
        // The run is over: hold the vehicle; torques and steering keep their last values.
        for (_Wheel& w : settings_.wheels)
            if (w.wc) w.wc->setBrakeTorque(settings_.maxBrakeTorque * 100);
        return;
    }
    if (!settings_.vehicleIsActive) {
        ApplyAntirollBar();
        return;
    }
    const float dt = rb::time().deltaTime();
    const bool ai = aiDriven();
    float target;
    if (ai) {
        xAxis_ = steerInput_;
        target = gasInput_;
    } else {
        xAxis_ = GetLR();
        target = GetSpeed();
    }
    // Covers a share of the remaining gap each step: at dt 0.02 that is 0.08, so full throttle
    // from rest reads 0.08, then about 0.154. The clamp keeps a long step from overshooting the
    // target.
    yAxis_ = yAxis_ + (target - yAxis_) * rb::clamp01(4 * dt);

    // Turned into the body's own axes, so z holds the forward part and sideways sliding does not
    // count.
    velocity_ = rb_ ? rb_->inverseTransformDirection(rb_->velocity()).z : 0;
    const bool braking = ai ? false : GetBrake();
    const float lock = steerLimit(velocity_);
    for (_Wheel& w : settings_.wheels) {
        if (!w.wc) continue;
        // The driver's brake is a fraction: taken as newton-metres it would barely slow a car.
        float brake = ai ? rb::clamp01(brakeInput_) * settings_.maxBrakeTorque : (braking ? settings_.maxBrakeTorque : 0);
        // Rolling back with forward throttle: brake first (0 counts as rolling forward).
        if (velocity_ < 0 && yAxis_ > 0.1f) brake = settings_.maxBrakeTorque;
        // Written on each driving step, 0 included, because the wheel would otherwise keep the
        // torque of an earlier step.
        w.wc->setBrakeTorque(brake);
        if (w.power) w.wc->setMotorTorque(yAxis_ * settings_.maxMotorTorque);
        if (w.steer) w.wc->setSteerAngle(xAxis_ * lock);
    }

    int grounded = 0;
    float sum = 0;
    for (_Wheel& w : settings_.wheels) {
        if (w.wc && w.wc->isGrounded()) {
            ++grounded;
            sum += w.wc->rpm();
        }
    }
    // In the air the engine winds down from its last figure.
    wheelRpm_ = grounded > 0 ? sum / static_cast<float>(grounded) : carRpm_ + (0 - carRpm_) * rb::clamp01(1.5f * dt);
    // Speed dominates the figure: 10 units/s with wheels at 400 rpm gives 1000 + 100 = 1100. It
    // must follow the wheelRpm_ line, which in the air starts from the previous step's carRpm_.
    carRpm_ = 100 * (rb_ ? rb_->velocity().length() : 0) + 0.25f * wheelRpm_;
    ApplyAntirollBar();
}

void CarController::ApplyAntirollBar() {
    // Neighbours in the list form an axle, so the order of the wheels matters. With an odd count
    // the last wheel has no partner and gets no bar.
    for (std::size_t i = 0; i + 1 < settings_.wheels.size(); i += 2) {
        rb::Wheel* a = settings_.wheels[i].wc;
        rb::Wheel* b = settings_.wheels[i + 1].wc;
        if (!a || !b) continue;
        // A spring at either end of its travel gives no usable difference, so the whole axle is
        // left out for this step.
        if (a->isOverExtended() || a->isBottomedOut() || b->isOverExtended() || b->isBottomedOut()) continue;
        // The bar works on extension (full length minus compression): the more compressed
        // side is pushed up, the other pulled down, which resists the roll.
        float extA = a->springMaxLength() - a->springTravel();
        float extB = b->springMaxLength() - b->springTravel();
        // With extensions 0.1 and 0.3 and a force of 5000, f is about -1000: a is pushed up by
        // 1000 and b pulled down by as much. A wheel without a hit takes no force, though its
        // partner still does.
        float f = (extA - extB) * settings_.antiRollBarForce;
        if (a->hasHit())
            if (rb::RigidBody* pb = a->parentBody()) pb->addForceAt(a->worldUp() * -f, a->worldPosition());
        if (b->hasHit())
            if (rb::RigidBody* pb = b->parentBody()) pb->addForceAt(b->worldUp() * f, b->worldPosition());
    }
}

// The 0 stays, because with the flag raised onPhysicsStep returns before it works out the figure
// again.
void CarController::FinishDedect__OnFinishLine() {
    carRpm_ = 0;
    SaveData::IsGameCompleted = true;
    rb::logInfo("vehicle", "Car Finish");
}

void CarController::MissionGUI__OnEndMissions() {
    carRpm_ = 0;
    SaveData::IsGameCompleted = true;
}
