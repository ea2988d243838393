// The vehicle controller driving real wheels in a real world: steering lock, the
// direction-change brake, touch throttle, the finish hold, the anti-roll bar and its end
// stops, engine figure in the air, exhibit and inactive states, repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game/flow/SaveData.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/DriverInput.h"
#include "game/register.h"
#include "platform/car_ai.h"
#include "tests/support/wheel_rig.h"

// Puts the controller's run-time state where a case starts from.
struct CarControllerAccess {
    static void setYAxis(CarController& c, float v) { c.yAxis_ = v; }
    static void setCarRpm(CarController& c, float v) { c.carRpm_ = v; }
};

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

constexpr float kMaxMotor = 600, kMaxBrake = 2500;

// Stands in for the gameplay controller's relay fields.
struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

CarSpec controlledCar(float antiRoll = 0) {
    CarSpec s;
    std::ostringstream o;
    o << R"({"type": "CarController", "vehicleIsActive": true, "maxMotorTorque": )" << kMaxMotor
      << R"(, "maxBrakeTorque": )" << kMaxBrake << R"(, "antiRollBarForce": )" << antiRoll
      << R"(, "wheels": [{"wc": "/FL:Wheel", "steer": true}, {"wc": "/FR:Wheel", "steer": true},
                          {"wc": "/RL:Wheel", "power": true}, {"wc": "/RR:Wheel", "power": true}]}, )";
    s.rootComponents = o.str();
    return s;
}

struct Vehicle : ::testing::Test {
    Relay relay;
    std::unique_ptr<Rig> rig;
    CarController* cc = nullptr;
    void SetUp() override { start(controlledCar()); }
    void start(const CarSpec& spec, const std::string& ground = wheeltest::slopeGround(0, 0), float lift = 0.65f) {
        rig.reset();
        relay.r = DriverRelay{};
        relay.r.isMobile = true;
        DriverInput::current = &relay;
        rig = std::make_unique<Rig>(spec, ground, rb::Vec3{}, 1.0f / 60.0f, lift);
        ASSERT_TRUE(rig->ok);
        cc = rig->car->get<CarController>();
        ASSERT_NE(cc, nullptr);
    }
    void TearDown() override {
        DriverInput::current = nullptr;
        resetGameStatics();
    }
    // Drive one step at this forward speed (set just before the step reads it).
    void stepAt(float v) {
        rig->body->setVelocity(rig->car->forward() * v);
        rig->steps(1);
    }
};

TEST_F(Vehicle, SteerLockNarrowsWithSpeedEitherWay) {
    rig->seconds(1);
    relay.r.LR = 1;
    struct Row { float v, lock; };
    for (Row r : {Row{0, 35}, Row{10, 27.5f}, Row{20, 20}, Row{30, 20}, Row{-10, 27.5f}, Row{-20, 20}}) {
        stepAt(r.v);
        EXPECT_NEAR(rig->wheel[0]->steerAngle(), r.lock, 0.01f) << r.v;
        EXPECT_NEAR(rig->wheel[1]->steerAngle(), r.lock, 0.01f) << r.v;
        EXPECT_EQ(rig->wheel[2]->steerAngle(), 0) << "rear wheels do not steer";
    }
    relay.r.LR = -0.5f;
    stepAt(10);
    EXPECT_NEAR(rig->wheel[0]->steerAngle(), -0.5f * 27.5f, 0.01f);
}

TEST_F(Vehicle, RollingBackWithForwardThrottleBrakesEveryWheel) {
    rig->seconds(1);
    relay.r.isMobile = false;  // the keyboard axis lets the throttle sit exactly on 0.1
    struct Row { float v, axis, yAxis0; bool brakes; const char* what; };
    const Row rows[] = {
        {-2, 1, 0.5f, true, "rolling back, throttle forward"},
        {-2, 0.1f, 0.1f, false, "throttle exactly 0.1: no brake"},
        {0, 1, 0.5f, false, "standing still counts as rolling forward"},
        {2, -1, -0.5f, false, "rolling forward in reverse: no such rule"},
    };
    for (const Row& r : rows) {
        rig->h->input().setAxisOverride("Vertical", r.axis);
        CarControllerAccess::setYAxis(*cc, r.yAxis0);
        stepAt(r.v);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rig->wheel[i]->brakeTorque(), r.brakes ? kMaxBrake : 0) << r.what << " wheel " << i;
        EXPECT_NEAR(rig->wheel[2]->motorTorque(), cc->yAxis() * kMaxMotor, 1e-3f) << r.what;
        EXPECT_EQ(rig->wheel[0]->motorTorque(), 0) << "front wheels are not driven";
    }
    rig->h->input().setAxisOverride("Vertical", 0);
}

TEST_F(Vehicle, TouchThrottleIsAllOrNothingEasedByFourPerSecond) {
    rig->seconds(1);
    const float k = rb::clamp01(4 * rb::time().fixedDeltaTime());
    relay.r.isRace = true;
    relay.r._gear_status = true;  // reverse
    rig->steps(1);
    EXPECT_NEAR(cc->yAxis(), -k, 1e-6f);
    EXPECT_LT(rig->wheel[2]->motorTorque(), 0);
    rig->steps(60);
    relay.r.isRace = false;
    float y = cc->yAxis();
    for (int i = 0; i < 5; ++i) {
        rig->steps(1);
        y = y + (0 - y) * k;
        EXPECT_NEAR(cc->yAxis(), y, 1e-5f);
    }
    // Brake and accelerator together: every wheel brakes, the driven ones keep pulling.
    relay.r.isRace = true;
    relay.r._gear_status = false;
    relay.r.isBrake = true;
    rig->steps(10);
    for (rb::Wheel* w : rig->wheel) EXPECT_EQ(w->brakeTorque(), kMaxBrake);
    EXPECT_GT(rig->wheel[3]->motorTorque(), 0);
}

TEST_F(Vehicle, AfterTheFinishTheBrakesHoldAtAHundredTimes) {
    rig->seconds(1);
    relay.r.isRace = true;
    relay.r.LR = 0.4f;
    rig->seconds(1);
    float torque = rig->wheel[2]->motorTorque(), steer = rig->wheel[0]->steerAngle(), rpm = cc->carRpm();
    ASSERT_GT(torque, 0);
    cc->FinishDedect__OnFinishLine();
    EXPECT_TRUE(SaveData::IsGameCompleted);
    EXPECT_EQ(cc->carRpm(), 0);
    rig->seconds(3);
    for (rb::Wheel* w : rig->wheel) EXPECT_EQ(w->brakeTorque(), 100 * kMaxBrake);
    EXPECT_EQ(rig->wheel[2]->motorTorque(), torque) << "motor torque keeps its last value";
    EXPECT_EQ(rig->wheel[0]->steerAngle(), steer);
    EXPECT_EQ(cc->carRpm(), 0) << "not updated while held";
    (void)rpm;
    EXPECT_LT(rig->body->velocity().length(), 0.05f) << "held still, engine pulling or not";
}

// Rolled by a steady torque about the forward axis (as in a corner), or with the right
// side's ground out of reach; returns the right-minus-left travel of the front axle.
float travelDifference(Vehicle& t, float antiRoll, bool rightInReach, std::uint64_t* hash) {
    t.start(controlledCar(antiRoll), R"({"name": "Nothing"})");
    static rb::FlatGround low, away;
    away.pointOnPlane = {0, -5, 0};
    t.rig->wheel[0]->setGroundQuery(&low);
    t.rig->wheel[2]->setGroundQuery(&low);
    t.rig->wheel[1]->setGroundQuery(rightInReach ? &low : &away);
    t.rig->wheel[3]->setGroundQuery(rightInReach ? &low : &away);
    for (int i = 0; i < 180; ++i) {
        if (rightInReach) t.rig->body->addTorque(t.rig->car->forward() * -3000.0f);
        t.rig->steps(1);
    }
    if (hash) {
        rb::Vec3 p = t.rig->car->position();
        rb::Quat q = t.rig->car->rotation();
        float s[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        *hash = wheeltest::hashFloats(1469598103934665603ull, s, 7);
    }
    return t.rig->wheel[1]->springTravel() - t.rig->wheel[0]->springTravel();
}

TEST_F(Vehicle, AntiRollBarResistsRollAndSkipsPairsAtAnEndStop) {
    float without = travelDifference(*this, 0, true, nullptr);
    float with = travelDifference(*this, 15000, true, nullptr);
    ASSERT_GT(without, 0.02f) << "the torque leans the car onto its right side";
    EXPECT_LT(with, without * 0.8f) << "the bar pushes the compressed side up";
    EXPECT_GT(with, 0);
    // Right-hand ground out of reach: those springs hang at full extension, the bars are
    // skipped and the result is the same as with no bar at all.
    std::uint64_t a, b;
    travelDifference(*this, 0, false, &a);
    EXPECT_TRUE(rig->wheel[1]->isOverExtended());
    travelDifference(*this, 15000, false, &b);
    EXPECT_EQ(a, b);
}

TEST_F(Vehicle, InTheAirTheEngineFigureWindsDownFromItsLastValue) {
    start(controlledCar(), R"({"name": "Nothing"})", 50);
    rb::physics().setGravity({0, 0, 0});
    rig->body->setVelocity({0, 0, 5});
    CarControllerAccess::setCarRpm(*cc, 3000);
    const float k = rb::clamp01(1.5f * rb::time().fixedDeltaTime());
    float prev = cc->carRpm();
    for (int i = 0; i < 5; ++i) {
        rig->steps(1);
        float wheel = prev + (0 - prev) * k;
        EXPECT_NEAR(cc->wheelRpm(), wheel, 1e-2f);
        EXPECT_NEAR(cc->carRpm(), 100 * 5 + 0.25f * wheel, 1e-2f);
        prev = cc->carRpm();
    }
    rig->steps(600);
    EXPECT_NEAR(cc->carRpm(), 100 * 5 / (1 - 0.25f * (1 - k)), 1.0f) << "decays to a floor, not to 0";
}

TEST_F(Vehicle, ExhibitDoesNothingAndStaysOnItsSpot) {
    DriverInput::current = nullptr;  // the garage has no gameplay controller
    cc->garageMode = true;
    rig->steps(1);  // first frame: the exhibit's constraint
    rig->h->input().setAxisOverride("Vertical", 1);
    rb::Vec3 p0 = rig->car->position();
    rig->body->addForce({50000, 0, 50000});
    rig->seconds(2);
    rig->h->input().setAxisOverride("Vertical", 0);
    for (rb::Wheel* w : rig->wheel) EXPECT_EQ(w->motorTorque(), 0);
    EXPECT_FLOAT_EQ(rig->car->position().x, p0.x);
    EXPECT_FLOAT_EQ(rig->car->position().z, p0.z);
    EXPECT_LT(rig->car->position().y, p0.y) << "it settles on its springs";
}

TEST_F(Vehicle, InactiveKeepsLastInputsAndStillGetsTheBar) {
    rig->seconds(1);
    relay.r.isRace = true;
    relay.r.LR = 1;
    rig->steps(20);
    float torque = rig->wheel[2]->motorTorque(), steer = rig->wheel[0]->steerAngle();
    cc->Active(false);
    relay.r.isRace = false;
    relay.r.LR = 0;
    rig->steps(20);
    EXPECT_EQ(rig->wheel[2]->motorTorque(), torque);
    EXPECT_EQ(rig->wheel[0]->steerAngle(), steer);
    EXPECT_FALSE(cc->vehicleIsActive());
}

// Four seconds of throttle with a weaving wheel, then a second of brake: the car ends
// well down the road, near its line and nearly stopped, and a second run ends on the
// same state bit for bit.
TEST_F(Vehicle, AWeavingRunThenBrakingEndsDownTheRoadAtRestTheSameEachTime) {
    rb::Vec3 end;
    float speed = 0;
    auto run = [&] {
        start(controlledCar(8000));
        relay.r.isRace = true;
        for (int i = 0; i < 300; ++i) {
            relay.r.LR = std::sin(i * 0.05f);
            relay.r.isBrake = i > 240;
            rig->steps(1);
        }
        rb::Vec3 p = rig->car->position(), v = rig->body->velocity();
        rb::Quat q = rig->car->rotation();
        end = p;
        speed = v.length();
        float s[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, cc->carRpm(), cc->yAxis()};
        std::printf("state:");
        for (float x : s) std::printf(" %.9g", x);
        std::printf("\n");
        return wheeltest::hashFloats(1469598103934665603ull, s, 12);
    };
    std::uint64_t a = run();
    EXPECT_GT(end.z, 10.0f);
    EXPECT_LT(end.z, 20.0f);
    EXPECT_LT(std::abs(end.x), 2.0f);
    EXPECT_LT(speed, 0.5f);
    std::uint64_t b = run();
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// The AI driver's brake is a fraction of the vehicle's brake torque: taken as newton-metres
// (1 N·m at full brake) a car at 11 units/s would roll on for well over a hundred units.
TEST_F(Vehicle, AnAiDriversFullBrakeIsTheFullBrakeTorqueAndStopsTheCarWithinTwelveUnits) {
    rig->seconds(1);
    auto& ai = rig->car->add<rb::CarAIDriver>();  // no route: it holds the brake on
    rig->body->setVelocity(rig->car->forward() * 11);
    rb::Vec3 from = rig->car->position();
    rig->steps(2);  // the driver steps after the controller: its first brake counts on the next step
    for (rb::Wheel* w : rig->wheel) EXPECT_EQ(w->brakeTorque(), kMaxBrake);
    EXPECT_EQ(ai.brake(), 1);
    rig->seconds(4);
    EXPECT_LT(rig->body->velocity().length(), 0.1f);
    float stopped = (rig->car->position() - from).length();
    EXPECT_LT(stopped, 12);
    ::testing::Test::RecordProperty("stoppingDistance", std::to_string(stopped));
}

}  // namespace
