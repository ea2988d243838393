// The wheel's settings record: one table for loading, range checks and repair; the
// garage tuning setters; what a scene writes lands in the record and bad values are
// refused at load with the file and field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/runtime.h"
#include "tests/support/wheel_rig.h"

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

// NaN compares false with every number, itself included, so a check of the form "below the minimum
// or above the maximum" would let it through. The tests therefore expect a message of its own for
// it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row spoils one thing in a default record and gives the start of the message it must
// produce. The first row spoils nothing, so the defaults themselves must pass.
TEST(WheelSettings, ValidateNamesTheFirstFault) {
    struct Row { void (*spoil)(rb::WheelSettings&); const char* starts; };
    // In the last row 0.05 is a finite slip; the fault lies only in its relation to the curve's
    // default extremumSlip, which is why the message names the curve and not one field.
    const Row rows[] = {
        {[](rb::WheelSettings&) {}, ""},
        {[](rb::WheelSettings& s) { s.radius = kNaN; }, "radius: not a finite number"},
        {[](rb::WheelSettings& s) { s.radius = -0.3f; }, "radius: value -0.3 out of range"},
        {[](rb::WheelSettings& s) { s.springMaxLength = 0; }, "springMaxLength: value 0 out of range"},
        {[](rb::WheelSettings& s) { s.springMaxForce = kInf; }, "springMaxForce: not a finite number"},
        {[](rb::WheelSettings& s) { s.gripMud = -1; }, "gripMud: value -1 out of range"},
        {[](rb::WheelSettings& s) { s.sidewaysFriction.stiffness = kNaN; }, "sidewaysFriction/stiffness: not a finite number"},
        {[](rb::WheelSettings& s) { s.forwardFriction.asymptoteSlip = 0.05f; },
         "forwardFriction: asymptoteSlip must be above extremumSlip"},
    };
    for (const Row& r : rows) {
        rb::WheelSettings s;
        r.spoil(s);
        const std::string why = s.validate();
        // An empty prefix would match any message, so the clean row is compared whole. For the
        // others, rfind from position 0 can match only at the start, and text after the prefix is
        // left free.
        if (*r.starts == 0) EXPECT_EQ(why, "");
        else EXPECT_EQ(why.rfind(r.starts, 0), 0u) << "got: " << why;
    }
}

TEST(WheelSettings, SceneFieldsLoadIntoTheRecordAndResetRepairsOnlyTheBadOnes) {
    CarSpec car;
    // The trailing comma belongs to the fragment: it is spliced into the wheel's JSON ahead of
    // other fields.
    car.extra = R"("gripMud": 0.3, "rimOffset": 0.05, "sidewaysFriction": {"extremumSlip": 0.2, "asymptoteSlip": 0.7}, )";
    Rig rig(car, wheeltest::slopeGround(0, 0));
    ASSERT_TRUE(rig.ok);
    rb::Wheel& w = *rig.wheel[0];
    EXPECT_FLOAT_EQ(w.radius(), car.radius);
    EXPECT_FLOAT_EQ(w.springMaxForce(), car.springMaxForce);
    EXPECT_FLOAT_EQ(w.settings().damper, 2400);
    EXPECT_FLOAT_EQ(w.settings().gripMud, 0.3f);
    EXPECT_FLOAT_EQ(w.rimOffset(), 0.05f);
    EXPECT_FLOAT_EQ(w.settings().sidewaysFriction.extremumSlip, 0.2f);
    EXPECT_FLOAT_EQ(w.settings().sidewaysFriction.extremumValue, 1.0f) << "unnamed knots keep their defaults";
    EXPECT_FLOAT_EQ(w.settings().maxSlopeAngle, rb::WheelSettings{}.maxSlopeAngle);

    // This is a copy, so the wheel keeps its loaded values until setSettings takes the whole
    // record, with two bad values and one good one.
    rb::WheelSettings s = w.settings();
    s.radius = kNaN;
    s.mass = 33;
    s.forwardFriction.asymptoteSlip = 0.01f;  // before the peak
    w.setSettings(s);
    // The fallback is the record's default, not the radius the scene loaded.
    EXPECT_EQ(w.radius(), rb::WheelSettings{}.radius);
    EXPECT_FLOAT_EQ(w.settings().mass, 33);
    // Half m r squared, with the new mass of 33 and the repaired radius: worked out from the NaN,
    // it would be NaN too.
    EXPECT_FLOAT_EQ(w.inertia(), 0.5f * 33 * w.radius() * w.radius());
    EXPECT_EQ(w.settings().forwardFriction.asymptoteSlip, rb::FrictionCurve{}.asymptoteSlip);
    EXPECT_FLOAT_EQ(w.settings().sidewaysFriction.extremumSlip, 0.2f) << "the good curve stays";
    EXPECT_EQ(w.settings().validate(), "");
}

// Unlike setSettings, which puts a default in place of a bad value, a refused setter leaves the
// current value alone.
TEST(WheelTuning, SettersRefuseWhatTheWheelCannotRunOn) {
    Rig rig(CarSpec{}, wheeltest::slopeGround(0, 0));
    ASSERT_TRUE(rig.ok);
    rb::Wheel& w = *rig.wheel[1];
    // A copy, not a reference: otherwise the checks below would compare the record with itself.
    const rb::WheelSettings before = w.settings();
    w.setRadius(kNaN);
    w.setRadius(-0.5f);
    w.setSpringMaxLength(0);
    w.setSpringMaxForce(kInf);
    w.setRimOffset(kNaN);
    EXPECT_EQ(w.radius(), before.radius);
    EXPECT_EQ(w.springMaxLength(), before.springMaxLength);
    EXPECT_EQ(w.springMaxForce(), before.springMaxForce);
    EXPECT_EQ(w.rimOffset(), before.rimOffset);
    w.setRadius(0.42f);
    w.setSpringMaxLength(0.25f);
    w.setSpringMaxForce(20000);
    // A negative offset is valid, whereas a negative radius is refused.
    w.setRimOffset(-0.1f);
    EXPECT_FLOAT_EQ(w.radius(), 0.42f);
    EXPECT_FLOAT_EQ(w.springMaxLength(), 0.25f);
    EXPECT_FLOAT_EQ(w.springMaxForce(), 20000);
    EXPECT_FLOAT_EQ(w.rimOffset(), -0.1f);
    // The accepted values must also carry the car through a second of simulation.
    rig.seconds(1);
    EXPECT_TRUE(std::isfinite(rig.body->velocity().length()));
}

TEST(WheelSettings, OutOfRangeValuesInASceneAreRefusedAtLoadWithFileAndField) {
    struct Row { const char* extra; const char* pointer; };
    const Row rows[] = {
        {R"("gripRock": -1, )", "/components/0/gripRock"},
        {R"("forwardFriction": {"stiffness": -1}, )", "/components/0/forwardFriction/stiffness"},
    };
    for (const Row& r : rows) {
        CarSpec car;
        car.extra = r.extra;
        rbtest::ContentDir content({{"scenes/build.json", R"({"scenes": ["scenes/w.json"]})"},
                                      {"templates/car.json", wheeltest::carTemplate(car)},
                                      {"scenes/w.json", R"({"name": "W", "nodes": [{"name": "Car", "template": "templates/car.json"}]})"}});
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        rbtest::Harness h(o);
        h.engine().start(h.errors);
        bool found = false;
        // One error must match in file, field and message together. The field is searched for
        // within the path, as the wheel's node may sit deeper in the template.
        for (const rb::LoadError& e : h.errors)
            found |= e.file == "templates/car.json" && e.path.find(r.pointer) != std::string::npos &&
                     e.message.find("out of range") != std::string::npos;
        EXPECT_TRUE(found) << r.extra << ": " << (h.errors.empty() ? "no error" : h.errors[0].str());
    }
}

TEST(WheelFieldTable, HoldsTheSettingsNotTheRunningState) {
    rb::registerRuntimeTypes();
    const rb::TypeInfo& t = rb::typeOf<rb::Wheel>();
    // The names come from the settings' own table, so a field added there is checked here without
    // an edit.
    for (const rb::FieldInfo& f : rb::detail::recordInfo<rb::WheelSettings>().fields)
        EXPECT_NE(t.findField(f.name), nullptr) << f.name;
    EXPECT_NE(t.findField("visual"), nullptr);
    // These are inputs given through setters while the car runs, so they must stay out of the
    // field table.
    for (const char* state : {"motorTorque", "brakeTorque", "steerAngle"}) EXPECT_EQ(t.findField(state), nullptr) << state;
}

}  // namespace
