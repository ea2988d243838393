// How the shipped vehicles feel on level dirt: the time to 50 km/h, how fast a car slows
// when the throttle is let go, and how far it needs to stop from 50 km/h on full brake.
// Real Bullet world, a flat heightfield of dirt, the physics step the game runs at.
// Prints the figures it compares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/vehicle/CarController.h"
#include "game/vehicle/DriverInput.h"
#include "tests/support/wheel_rig.h"

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 0.02f;          // the game's physics step
constexpr float k50 = 50.0f / 3.6f;   // m/s

struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

// A flat dirt heightfield 1200 m square, its surface at y = 0.
std::string flatTerrain() {
    std::string heights;
    for (int i = 0; i < 33 * 33; ++i) heights += i ? ", 0.5" : "0.5";
    return R"({"name": "Ground", "position": [0, -2, 0], "components": [{"type": "TerrainCollider", "columns": 33,
        "rows": 33, "size": [1200, 4, 1200], "surface": "dirt", "heights": [)" +
           heights + "]}]}";
}

// ---- the wheel's rolling resistance on its own ----

struct RollCase {
    float rollingResistance;
    const char* what;
};

class RollingResistance : public ::testing::TestWithParam<RollCase> {};

// A free-rolling car (no drive, no brake, no body drag) slows by the rolling resistance
// times g, less the share that spins the wheels down: a = c·g·m / (m + Σ I/r²).
TEST_P(RollingResistance, SlowsAFreeRollAsItsSettingSays) {
    const RollCase& c = GetParam();
    wheeltest::CarSpec spec;
    spec.extra = "\"rollingResistance\": " + std::to_string(c.rollingResistance) + ", ";
    wheeltest::Rig rig(spec, flatTerrain(), {}, kDt);
    ASSERT_TRUE(rig.ok);
    rig.seconds(1);
    rig.torque(400);
    while (rig.forwardSpeed() < 12 && rig.h->engine().timeState().unscaledTime() < 20) rig.steps(1);
    ASSERT_GE(rig.forwardSpeed(), 12);
    rig.torque(0);
    rig.seconds(0.5f);
    const float v0 = rig.forwardSpeed();
    rig.seconds(4);
    const float v1 = rig.forwardSpeed();
    const float decel = (v0 - v1) / 4;
    const float inertia = 0.5f * 20 * spec.radius * spec.radius;  // the wheel's default mass
    const float expected = c.rollingResistance * 9.81f * spec.mass / (spec.mass + 4 * inertia / (spec.radius * spec.radius));
    std::printf("rolling resistance %.3f: %.3f m/s2 from %.2f m/s (expected %.3f)\n", c.rollingResistance, decel, v0,
                expected);
    // The bearing drag adds a few hundredths of a m/s² at this speed.
    EXPECT_NEAR(decel, expected + 0.01f, 0.1f * expected + 0.02f) << c.what;
    EXPECT_GT(v1, 0) << c.what << ": rolling resistance never turns the car back";
}

INSTANTIATE_TEST_SUITE_P(Table, RollingResistance,
                         ::testing::Values(RollCase{0, "none: only the bearings drag"},
                                           RollCase{0.015f, "the default"},
                                           RollCase{0.05f, "loose dirt"}),
                         [](const ::testing::TestParamInfo<RollCase>& i) { return "c" + std::to_string(i.index); });

// ---- the shipped vehicles ----

struct Feel {
    bool ok = false;
    float to50 = 0;      // s from rest to 50 km/h, full throttle
    float coast = 0;     // m/s², mean over 2 s after the throttle has eased off
    float coastFrom = 0; // m/s at the start of that
    float stop = 0;      // m from 50 km/h to rest, full brake
    float stopSpeed = 0, drift = 0;  // m/s + rad/s 3 s after stopping, m sideways while stopping
};

Feel drive(int vehicle) {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/f.json"]})"}}};
    const fs::path src = RB_CONTENT_DIR;
    for (const char* d : {"templates/vehicles", "materials/vehicles", "meshes/vehicles", "templates/audio", "audio"}) {
        fs::create_directories(fs::path(content.path()) / d);
        fs::copy(src / d, fs::path(content.path()) / d, fs::copy_options::recursive);
    }
    fs::create_directories(fs::path(content.path()) / "meshes");
    for (const char* m : {"meshes/box.json", "meshes/wedge.json", "meshes/cylinder.json"})
        fs::copy_file(src / m, fs::path(content.path()) / m);
    char name[64];
    std::snprintf(name, sizeof name, "templates/vehicles/vehicle%02d.json", vehicle);
    content.write("scenes/f.json", std::string(R"({"name": "F", "nodes": [)") + flatTerrain() +
                                       R"(, {"name": "Car", "template": ")" + name +
                                       R"(", "position": [0, 1.4, -500]}]})");
    Relay relay;
    relay.r.isMobile = true;  // pedals all or nothing, as the on-screen buttons give them
    DriverInput::current = &relay;
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    o.frameDt = kDt;
    rbtest::Harness h(o);
    Feel f;
    if (!h.start()) return f;
    rb::time().setFixedDeltaTime(kDt);
    rb::Node* car = h.node("/Car");
    auto* cc = car->get<CarController>();
    h.seconds(2);

    auto upTo50 = [&] {
        relay.r.isRace = true;
        int steps = 0;
        while (cc->velocity() < k50 && steps < 20 / kDt) {
            h.frame();
            ++steps;
        }
        return steps * kDt;
    };
    f.to50 = upTo50();
    // Let go: the throttle eases off over about a second, then the car only coasts.
    relay.r.isRace = false;
    h.seconds(1);
    f.coastFrom = cc->velocity();
    h.seconds(2);
    f.coast = (f.coastFrom - cc->velocity()) / 2;

    upTo50();
    relay.r.isRace = false;
    relay.r.isBrake = true;
    const rb::Vec3 p0 = car->position();
    for (int i = 0; i < 10 / kDt && std::fabs(cc->velocity()) > 0.05f; ++i) h.frame();
    const rb::Vec3 d = car->position() - p0;
    f.stop = std::sqrt(d.x * d.x + d.z * d.z);
    f.drift = std::fabs(d.x);
    // Once the springs have settled it stays at rest on its brakes: no creep, no rocking
    // on the tyres.
    h.seconds(3);
    const rb::Vec3 v = cc->body()->velocity();
    f.stopSpeed = std::sqrt(v.x * v.x + v.z * v.z) + cc->body()->angularVelocity().length();
    f.ok = f.stopSpeed <= 0.01f && f.drift < 1;
    DriverInput::current = nullptr;
    return f;
}

struct FeelCase {
    int vehicle;
    const char* name;
    float to50Min, to50Max;  // s
};

class DrivingFeel : public ::testing::TestWithParam<FeelCase> {};

TEST_P(DrivingFeel, PullsCoastsAndStopsLikeItsClass) {
    const FeelCase& c = GetParam();
    const Feel f = drive(c.vehicle);
    std::printf("%-11s 0-50 km/h %.2f s, coasting %.2f m/s2 from %.1f m/s, 50-0 km/h in %.2f m\n", c.name, f.to50,
                f.coast, f.coastFrom, f.stop);
    ASSERT_TRUE(f.ok) << c.name << ": stops on full brake, straight, and rests (" << f.stopSpeed << " still moving, " << f.drift << " m aside)";
    EXPECT_GE(f.to50, c.to50Min) << c.name;
    EXPECT_LE(f.to50, c.to50Max) << c.name;
    EXPECT_GE(f.coast, 0.5f) << c.name << " slows when the throttle is let go";
    EXPECT_LE(f.coast, 1.0f) << c.name;
    EXPECT_LE(f.stop, 12.0f) << c.name << " stops from 50 km/h";
}

// Showroom order is price order. The cheapest needs 6 to 9 s to 50 km/h and the dearest
// 3 to 5 s; the ones between fall inside those ends, quicker by class and price.
INSTANTIATE_TEST_SUITE_P(Fleet, DrivingFeel,
                         ::testing::Values(FeelCase{0, "Scout", 6, 9}, FeelCase{1, "Dustrunner", 5.5f, 8.5f},
                                           FeelCase{2, "Mule", 5.5f, 8.5f}, FeelCase{3, "Badger", 5, 8},
                                           FeelCase{4, "Haulback", 5, 8}, FeelCase{5, "Brute", 4.5f, 7.5f},
                                           FeelCase{6, "Comet", 4, 6.5f}, FeelCase{7, "Longhorn", 4, 7},
                                           FeelCase{8, "Boulder", 4, 7}, FeelCase{9, "Stormrider", 3.5f, 6},
                                           FeelCase{10, "Juggernaut", 4, 7}, FeelCase{11, "Ironclad", 3.5f, 6.5f},
                                           FeelCase{12, "Tempest", 3, 5.5f}, FeelCase{13, "Colossus", 3, 5.5f},
                                           FeelCase{14, "Apex", 3, 5}),
                         [](const ::testing::TestParamInfo<FeelCase>& i) { return std::string(i.param.name); });

}  // namespace
