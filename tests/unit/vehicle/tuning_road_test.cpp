// Garage tuning on real ground: a shipped vehicle on flat dirt with its tuning stored
// before it is created, as the garage leaves it. Prints the figures it compares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "game/menu/MechanicTuning.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/DriverInput.h"
#include "tests/support/wheel_rig.h"

namespace {

namespace fs = std::filesystem;

struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

struct Tune {
    float radius = 0.5f, length = 0.5f, strength = 0.5f, offset = 0;
};

struct Road {
    float rideHeight = 0;   // m, the body's root above the ground at rest
    float speed = 0;        // m/s after 10 s of full throttle from rest
    float roll = 0;         // degrees, mean body roll in a steady turn
    float bump = 0;         // m/s², peak vertical acceleration of the body over a ridge
};

Road drive(int vehicle, const Tune& tune, bool turn) {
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
    // A ridge 0.07 m high across the road 30 m ahead, for the straight run.
    const std::string ridge = turn ? "" : R"(, {"name": "Ridge", "position": [0, -0.35, 30], "rotation": [45, 0, 0],
        "components": [{"type": "BoxCollider", "size": [20, 0.6, 0.6]}]})";
    content.write("scenes/f.json", std::string(R"({"name": "F", "nodes": [)") + wheeltest::slopeGround(0, 0) + ridge +
                                       R"(, {"name": "Car", "template": ")" + name + R"(", "position": [0, 1.2, 0]}]})");
    Relay relay;
    relay.r.isMobile = true;
    DriverInput::current = &relay;
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    const std::string key = "Tuning" + std::to_string(vehicle) + "_";
    rb::store().setFloat(key + "wheelRadius", tune.radius);
    rb::store().setFloat(key + "springLength", tune.length);
    rb::store().setFloat(key + "springStrength", tune.strength);
    rb::store().setFloat(key + "wheelOfset", tune.offset);
    Road r;
    if (!h.start()) return r;
    rb::time().setFixedDeltaTime(1.0f / 60.0f);
    rb::Node* car = h.node("/Car");
    auto* cc = car->get<CarController>();
    h.frame(150);
    r.rideHeight = car->position().y;
    relay.r.isRace = true;
    if (!turn) {
        float lastVy = 0;
        for (int i = 0; i < 600; ++i) {
            h.frame();
            const float vy = cc->body()->velocity().y;
            if (car->position().z > 25) r.bump = std::max(r.bump, std::fabs(vy - lastVy) * 60);
            lastVy = vy;
        }
        r.speed = cc->velocity();
    } else {
        while (cc->velocity() < 12 && h.engine().timeState().unscaledTime() < 20) h.frame();
        relay.r.LR = 1.0f;
        h.seconds(3);
        double sum = 0;
        for (int i = 0; i < 120; ++i) {
            h.frame();
            sum += std::asin(std::clamp(car->right().y, -1.0f, 1.0f)) * 57.29578f;
        }
        r.roll = static_cast<float>(std::fabs(sum / 120));
    }
    DriverInput::current = nullptr;
    return r;
}

// The drive has one forward ratio and no engine speed limit: a wheel's motor torque is
// the same at any speed, so a bigger wheel pushes with less force (torque / radius) and
// there is no top speed to raise. What the radius buys is clearance.
TEST(TuningOnTheRoad, BiggerWheelsLiftTheBodyAndPullLessHard) {
    const Road small = drive(0, {.radius = 0}, false);
    const Road big = drive(0, {.radius = 1}, false);
    std::printf("Scout, 10 s full throttle: radius min ride %.3f m speed %.2f m/s; radius max ride %.3f m speed %.2f m/s\n",
                small.rideHeight, small.speed, big.rideHeight, big.speed);
    EXPECT_GT(big.rideHeight - small.rideHeight, 0.08f) << "the radius span is 0.3 r = 0.10 m";
    EXPECT_GT(big.speed, 5.0f);
    EXPECT_LT(big.speed, small.speed) << "same torque on a bigger wheel: less force at the ground";
}

TEST(TuningOnTheRoad, StifferSpringsAndAWiderTrackRollLessLongerSofterSpringsSoakTheRidge) {
    const Road soft = drive(0, {.strength = 0}, true);
    const Road stiff = drive(0, {.strength = 1}, true);
    const Road wide = drive(0, {.strength = 0, .offset = 1}, true);
    std::printf("Scout, steady turn: roll soft %.2f deg, stiff %.2f deg, soft on the widest track %.2f deg\n", soft.roll,
                stiff.roll, wide.roll);
    EXPECT_LT(stiff.roll, soft.roll * 0.9f);
    EXPECT_LT(wide.roll, soft.roll);

    // A ridge well inside the travel: the longer, softer spring passes less of it to the
    // body. (A ridge of 0.17 m bottoms the softest setting out, which jolts harder.)
    const Road hard = drive(0, {.length = 0, .strength = 1}, false);
    const Road plush = drive(0, {.length = 1, .strength = 0}, false);
    std::printf("Scout over a ridge: peak vertical acceleration short stiff %.1f m/s2, long soft %.1f m/s2\n", hard.bump,
                plush.bump);
    EXPECT_LT(plush.bump, hard.bump);
}

}  // namespace
