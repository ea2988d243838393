// The controller's configuration record and its field table: settings in, step state
// out, the car-AI driver's inputs reachable by name as it finds them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/register.h"
#include "game/vehicle/CarController.h"

namespace {

TEST(CarSettings, ValidateNamesTheFirstFault) {
    rb::Wheel wheel;
    struct Row { void (*spoil)(CarSettings&); const char* starts; };
    const Row rows[] = {
        {[](CarSettings&) {}, ""},
        {[](CarSettings& s) { s.maxMotorTorque = std::numeric_limits<float>::quiet_NaN(); }, "maxMotorTorque: not a finite number"},
        {[](CarSettings& s) { s.maxSteeringAngle = 120; }, "maxSteeringAngle: value 120 out of range"},
        {[](CarSettings& s) { s.maxBrakeTorque = -1; }, "maxBrakeTorque: value -1 out of range"},
        {[](CarSettings& s) { s.speed = std::numeric_limits<float>::infinity(); }, "speed: not a finite number"},
        {[](CarSettings& s) { s.wheels.resize(2); }, "wheels/0: no wheel component"},
    };
    for (const Row& r : rows) {
        CarSettings s;
        r.spoil(s);
        const std::string why = s.validate();
        if (*r.starts == 0) EXPECT_EQ(why, "");
        else EXPECT_EQ(why.rfind(r.starts, 0), 0u) << "got: " << why;
    }
    CarSettings s;
    s.wheels = {{&wheel, true, false}, {&wheel, false, true}};
    EXPECT_EQ(s.validate(), "");
}

TEST(CarControllerFieldTable, HoldsSettingsAndTheAiInputsNotTheStepState) {
    registerGameTypes();
    const rb::TypeInfo& t = rb::typeOf<CarController>();
    for (const char* setting : {"garageMode", "Headlights", "vehicleIsActive", "wheels", "maxSteeringAngle", "minSteeringAngle",
                                "maxMotorTorque", "maxBrakeTorque", "antiRollBarForce", "FrontLeftWheelCollider", "speed",
                                "direction"})
        EXPECT_NE(t.findField(setting), nullptr) << setting;
    for (const char* state : {"xAxis", "yAxis", "velocity", "carRpm", "wheelRpm", "rb"})
        EXPECT_EQ(t.findField(state), nullptr) << state;
    // The three AI inputs stay in the table (scene data and probes reach them by name).
    CarController cc;
    const char* names[] = {"steerInput", "gasInput", "brakeInput"};
    const float values[] = {-0.5f, 0.75f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        const rb::FieldInfo* f = t.findField(names[i]);
        ASSERT_NE(f, nullptr) << names[i];
        ASSERT_EQ(f->kind, rb::FieldKind::Float);
        *static_cast<float*>(f->access->slot(t.toDerived(&cc))) = values[i];
    }
    EXPECT_EQ(cc.steerInput(), -0.5f);
    EXPECT_EQ(cc.gasInput(), 0.75f);
    EXPECT_EQ(cc.brakeInput(), 0.25f);
    // A setting written through the table lands in the record.
    *static_cast<float*>(t.findField("maxMotorTorque")->access->slot(t.toDerived(&cc))) = 420;
    EXPECT_EQ(cc.settings().maxMotorTorque, 420);
}

}  // namespace
