// The fifteen shipped vehicles, each spawned from its template on flat ground and on a
// slope: it settles on its springs, holds braked on 15 degrees, and drives off.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "game/flow/SaveData.h"
#include "game/vehicle/CarController.h"
#include "game/vehicle/DriverInput.h"
#include "tests/support/wheel_rig.h"

namespace {

namespace fs = std::filesystem;

// The test writes its pedals into r between frames, and the next relay() call hands back a copy of
// them.
struct Relay final : DriverInput {
    DriverRelay r;
    DriverRelay relay() const override { return r; }
};

// accelTime stays 0 unless the vehicle was asked to drive; mass is filled in as soon as the scene
// has started.
struct Figures {
    bool ok = false;
    float accelTime = 0;   // s from rest to 10 m/s
    float mass = 0;
};

// The shipped templates and what they load, in a scene of our own.
Figures tryVehicle(int index, float slopeDeg, bool drive) {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/f.json"]})"}}};
    const fs::path src = RB_CONTENT_DIR;
    for (const char* d : {"templates/vehicles", "materials/vehicles", "meshes/vehicles", "templates/audio", "audio"}) {
        fs::create_directories(fs::path(content.path()) / d);
        fs::copy(src / d, fs::path(content.path()) / d, fs::copy_options::recursive);
    }
    for (const char* m : {"meshes/box.json", "meshes/wedge.json", "meshes/cylinder.json"}) {
        fs::create_directories(fs::path(content.path()) / "meshes");
        fs::copy_file(src / m, fs::path(content.path()) / m);
    }
    char name[64];
    std::snprintf(name, sizeof name, "templates/vehicles/vehicle%02d.json", index);
    rb::Quat q = rb::Quat::euler(slopeDeg, 0, 0);
    // The spawn offset is turned with the slope, so the car starts 1.2 m off the ground along the
    // slope's normal instead of straight up: at 15 degrees that is about 1.16 m up and 0.31 m
    // along z.
    rb::Vec3 p = q * rb::Vec3{0, 1.2f, 0};
    content.write("scenes/f.json", std::string(R"({"name": "F", "nodes": [)") + wheeltest::slopeGround(slopeDeg, 0) +
                                       R"(, {"name": "Car", "template": ")" + name + R"(", "position": [)" +
                                       std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                                       R"(], "rotation": [)" + std::to_string(slopeDeg) + ", 0, 0]}]}");
    Relay relay;
    relay.r.isMobile = true;
    DriverInput::current = &relay;
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    Figures f;
    if (!h.start()) return f;
    rb::time().setFixedDeltaTime(1.0f / 60.0f);
    rb::Node* car = h.node("/Car");
    auto* cc = car->get<CarController>();
    auto* body = car->get<rb::RigidBody>();
    f.mass = body->mass;
    // On a slope the brakes are on from the first frame, so the car cannot roll away while its
    // springs settle; on the flat it settles unbraked.
    relay.r.isBrake = slopeDeg != 0;
    h.frame(150);
    EXPECT_EQ(cc->settings().validate(), "") << name;
    float load = 0;
    for (const _Wheel& w : cc->wheels()) {
        EXPECT_EQ(w.wc->settings().validate(), "") << name << " " << w.wc->node().name();
        EXPECT_TRUE(w.wc->isGrounded()) << name << " " << w.wc->node().name();
        EXPECT_FALSE(w.wc->isBottomedOut()) << name << " " << w.wc->node().name();
        load += w.wc->normalForce();
    }
    // At rest the wheels together carry only the part of the weight that presses into the slope.
    // For 1000 kg at 15 degrees that is 9810 * 0.966, about 9476 N, and the sum may miss it by 2
    // %.
    float weight = body->mass * 9.81f * std::cos(slopeDeg * rb::kDeg2Rad);
    EXPECT_NEAR(load, weight, weight * 0.02f) << name;
    if (slopeDeg != 0) {
        // Taken after the settling frames, so only creep on the brakes counts against the 1 cm.
        rb::Vec3 p0 = car->position();
        h.frame(300);
        EXPECT_LT(rb::distance(p0, car->position()), 0.01f) << name << " braked on " << slopeDeg << " degrees";
    }
    if (drive) {
        relay.r.isBrake = false;
        relay.r.isRace = true;
        int steps = 0;
        // The cap of 1200 frames ends the loop for a car that never gets to 10 m/s; accelTime then
        // reads 20 s and the check below fails.
        while (cc->velocity() < 10 && steps < 60 * 20) {
            h.frame();
            ++steps;
        }
        f.accelTime = steps / 60.0f;
        EXPECT_GE(cc->velocity(), 10) << name << " reaches 10 m/s within 20 s";
        EXPECT_LT(std::fabs(car->position().x), 1.0f) << name << " runs straight";
    }
    DriverInput::current = nullptr;
    f.ok = !::testing::Test::HasFailure();
    return f;
}

TEST(Fleet, EverySettlesHoldsAndDrivesAndDearerOnesPullHarder) {
    Figures fig[15];
    for (int i = 0; i < 15; ++i) {
        // The slope run's figures are dropped, since its checks report from inside tryVehicle.
        tryVehicle(i, 15, false);
        fig[i] = tryVehicle(i, 0, true);
        std::printf("vehicle %2d: %5.0f kg, 0-10 m/s in %.2f s\n", i, fig[i].mass, fig[i].accelTime);
    }
    float cheap = 0, dear = 0;
    // Dividing each term by 5 makes the sums means, so one slow dear vehicle can be outweighed by
    // the others; vehicles 5 to 9 are left out.
    for (int i = 0; i < 5; ++i) cheap += fig[i].accelTime / 5;
    for (int i = 10; i < 15; ++i) dear += fig[i].accelTime / 5;
    EXPECT_LT(dear, cheap) << "the five dearest accelerate faster than the five cheapest";
}

}  // namespace
