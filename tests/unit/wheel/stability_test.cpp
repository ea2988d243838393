// Stability on real ground: wheel casts over a heightfield with solid objects beside it,
// a car driven off a raised deck, and inputs that are not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/log.h"
#include "tests/support/harness.h"
#include "tests/support/wheel_rig.h"

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

bool finite(rb::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rolling ground, 128 x 128 units centred on the origin, 0.4..0.6 high.
std::string hills() {
    std::ostringstream o;
    o << R"({"name": "Ground", "components": [{"type": "TerrainCollider", "columns": 65, "rows": 65, "size": [128, 1, 128], "heights": [)";
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i)
            o << (i || j ? "," : "") << 0.5f + 0.1f * std::sin(i * 0.4f) * std::cos(j * 0.3f);
    o << "]}]}";
    return o.str();
}

// A deck 1.5 units high ending at z = 10 (its ramp-less end is a drop of about a unit).
std::string deck() {
    return R"({"name": "Deck", "position": [0, 0.75, 0], "components": [{"type": "BoxCollider", "size": [5, 1.5, 20]}]})";
}

// Boxes scattered over the ground, so most wheel casts meet more than one object.
std::string rocks() {
    std::ostringstream o;
    for (int k = 0; k < 24; ++k) {
        float x = -9.0f + 0.8f * k, z = (k % 2 ? 1.3f : -1.1f) + 0.05f * k;
        o << (k ? ", " : "") << R"({"name": "Rock)" << k << R"(", "position": [)" << x << ", 0.45, " << z
          << R"(], "rotation": [0, )" << 17 * k << R"(, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]})";
    }
    return o.str();
}

// Every hit the world ground reports is where the swept sphere touches: its point is a
// radius from the sphere's centre at the reported distance and its normal faces the cast.
// A hit taken from a cast that reported nothing once put the point near the world origin.
TEST(WheelGround, EveryHitLiesOnTheSweptSphereAmongManyObjects) {
    Rig rig(CarSpec{}, hills() + ", " + rocks(), {}, 1.0f / 60.0f, 30.0f);
    ASSERT_TRUE(rig.ok);
    rig.steps(1);
    const rb::GroundQuery& g = rb::worldGround();
    int hits = 0, onRocks = 0;
    for (int ix = 0; ix < 120; ++ix)
        for (int iz = 0; iz < 25; ++iz) {
            rb::WheelCast c;
            c.radius = 0.35f;
            c.length = 0.65f;
            c.direction = {0, -1, 0};
            c.origin = {-10.0f + ix * 0.173f, 1.0f + 0.004f * (iz % 7), -2.0f + iz * 0.167f};
            rb::GroundContact hit;
            if (!g.cast(c, hit)) continue;
            ++hits;
            rb::Vec3 centre = c.origin + c.direction * hit.distance;
            SCOPED_TRACE(::testing::Message() << "cast from " << c.origin.x << ", " << c.origin.z);
            if (hit.collider && hit.collider->node().name().rfind("Rock", 0) == 0) {
                // The rock reported is the one the sphere touches: its box is a radius away.
                ++onRocks;
                rb::Node& rock = hit.collider->node();
                rb::Vec3 l = rock.inverseTransformDirection(centre - rock.position());
                rb::Vec3 q{std::clamp(l.x, -0.25f, 0.25f), std::clamp(l.y, -0.25f, 0.25f), std::clamp(l.z, -0.25f, 0.25f)};
                EXPECT_NEAR((l - q).length(), c.radius, 0.05f) << rock.name();
            }
            ASSERT_TRUE(finite(hit.point) && finite(hit.normal) && std::isfinite(hit.distance));
            // Bullet's convex casts stop within a collision margin (0.04) of a box.
            EXPECT_NEAR((hit.point - centre).length(), c.radius, 0.05f);
            EXPECT_NEAR(hit.normal.length(), 1.0f, 1e-4f);
            EXPECT_LT(rb::dot(hit.normal, c.direction), 0.0f);
            EXPECT_GE(hit.distance, 0.0f);
            EXPECT_LE(hit.distance, c.length);
        }
    EXPECT_GT(hits, 2000);
    EXPECT_GT(onRocks, 100) << "the casts must meet the rocks as well as the ground";
}

// The physics bench's scene: seven cars on one steady lock over a 257 x 257 heightfield,
// bumping into each other where their circles cross. A wheel cast once took another
// object's miss for a hit there and threw a car to non-finite values.
TEST(VehicleStability, SevenCarsCirclingOverHillsStayFinite) {
    std::ostringstream g;
    g << R"({"name": "Terrain", "components": [{"type": "TerrainCollider", "columns": 257, "rows": 257, "size": [256, 20, 256], "heights": [)";
    auto height = [](int i, int j) {
        return 0.5f + 0.2f * std::sin(i * 0.09f) * std::cos(j * 0.07f) + 0.05f * std::sin(i * 0.31f + j * 0.23f);
    };
    for (int j = 0; j < 257; ++j)
        for (int i = 0; i < 257; ++i) g << (i || j ? "," : "") << height(i, j);
    g << "]}]}";
    std::string others;
    for (int c = 1; c < 7; ++c) {
        float x = 20.0f * c, z = 0;
        float y = height(static_cast<int>(std::lround(x - 60 + 128)), static_cast<int>(std::lround(z - 40 + 128))) * 20 + 1.2f;
        std::ostringstream o;
        o << R"(, {"name": "Car)" << c << R"(", "template": "templates/car.json", "position": [)" << x - 60 << ", " << y
          << ", " << z - 40 << "]}";
        others += o.str();
    }
    // The rig's own car is car 0, moved to its place after the start.
    Rig rig(CarSpec{}, g.str() + others, {}, 1.0f / 60.0f, 30.0f);
    ASSERT_TRUE(rig.ok);
    rig.body->setPosition({-60, height(68, 88) * 20 + 1.2f, -40});
    std::vector<rb::Wheel*> wheels;
    std::vector<rb::RigidBody*> bodies;
    for (int c = 0; c < 7; ++c) {
        rb::Node* car = c == 0 ? rig.car : rig.h->node("/Car" + std::to_string(c));
        ASSERT_NE(car, nullptr);
        bodies.push_back(car->get<rb::RigidBody>());
        for (const char* n : {"FL", "FR", "RL", "RR"}) wheels.push_back(car->find(n)->get<rb::Wheel>());
    }
    rig.steps(60);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        wheels[i]->setMotorTorque(150);
        wheels[i]->setSteerAngle(i % 4 < 2 ? 0.25f * rb::kRad2Deg : 0);
    }
    float maxSpin = 0;
    for (int s = 0; s < 1500; ++s) {
        rig.steps(1);
        for (std::size_t c = 0; c < bodies.size(); ++c) {
            rb::Vec3 w = bodies[c]->angularVelocity();
            ASSERT_TRUE(finite(bodies[c]->node().position()) && finite(bodies[c]->velocity()) && finite(w))
                << "car " << c << " at step " << s;
            maxSpin = std::max(maxSpin, w.length());
        }
    }
    EXPECT_LT(maxSpin, 10.0f);
}

// Driven off the deck's end (straight, at an angle, and off its side at a slant): the car
// flies, lands on its wheels and settles; its spin never runs away on the way.
TEST(VehicleStability, DrivenOffADeckLandsUprightWithBoundedSpin) {
    struct Row { float yaw, steer; bool flies; const char* what; };
    const Row rows[] = {
        {0, 0, true, "straight off the end"},
        {25, 0, false, "at an angle: one side leaves first"},
        {70, 0, false, "off the side"},
        {0, 12, false, "turning as it leaves"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Rig rig(CarSpec{}, hills() + ", " + deck(), {0, r.yaw, 0}, 1.0f / 60.0f, 2.2f);
        ASSERT_TRUE(rig.ok);
        rig.seconds(0.5f);
        rig.torque(900);
        rig.steer(r.steer);
        float maxSpin = 0;
        bool flew = false;
        for (int i = 0; i < 300; ++i) {
            rig.steps(1);
            rb::Vec3 w = rig.body->angularVelocity();
            ASSERT_TRUE(finite(rig.car->position()) && finite(rig.body->velocity()) && finite(w)) << "step " << i;
            maxSpin = std::max(maxSpin, w.length());
            bool airborne = true;
            for (rb::Wheel* wh : rig.wheel) airborne = airborne && !wh->isGrounded();
            flew = flew || airborne;
            if (rig.car->position().y < 1.6f && i > 60) rig.torque(0), rig.brake(3000);
        }
        if (r.flies) {
            EXPECT_TRUE(flew) << "the car must leave the deck with all wheels off the ground";
        }
        EXPECT_LT(maxSpin, 8.0f);
        rig.seconds(3);
        EXPECT_LT(rig.car->position().y, 1.5f) << "off the deck, down on the ground";
        EXPECT_GT(rb::dot(rig.car->up(), rb::Vec3{0, 1, 0}), 0.9f) << "on its wheels";
        EXPECT_LT(rig.body->angularVelocity().length(), 0.5f);
        EXPECT_LT(rig.body->velocity().length(), 0.5f);
        for (rb::Wheel* wh : rig.wheel) EXPECT_TRUE(wh->isGrounded());
    }
}

// Inputs that are not numbers are taken as zero, reported once per wheel, and never reach
// the body; the car stays parked.
TEST(WheelStates, NonFiniteInputsAreIgnoredAndReportedOnce) {
    std::vector<std::string> lines;
    rb::setLogSink([&](rb::LogLevel, std::string_view area, std::string_view text) {
        if (area == "wheel") lines.emplace_back(text);
    });
    Rig rig(CarSpec{}, hills(), {}, 1.0f / 60.0f, 1.2f);
    ASSERT_TRUE(rig.ok);
    rig.seconds(1);
    rb::Vec3 p0 = rig.car->position();
    const float nan = std::nanf(""), inf = INFINITY;
    for (int k = 0; k < 30; ++k) {
        rig.wheel[0]->setMotorTorque(nan);
        rig.wheel[1]->setSteerAngle(inf);
        rig.wheel[2]->setBrakeTorque(nan);
        rig.wheel[3]->setMotorTorque(-inf);
        rig.steps(1);
    }
    rb::setLogSink({});
    ASSERT_TRUE(finite(rig.car->position()) && finite(rig.body->velocity()) && finite(rig.body->angularVelocity()));
    EXPECT_LT((rig.car->position() - p0).length(), 0.01f);
    for (rb::Wheel* w : rig.wheel) {
        EXPECT_TRUE(std::isfinite(w->rpm()));
        EXPECT_TRUE(std::isfinite(w->normalForce()));
        EXPECT_TRUE(w->isGrounded());
    }
    EXPECT_EQ(rig.wheel[0]->motorTorque(), 0);
    EXPECT_EQ(rig.wheel[1]->steerAngle(), 0);
    EXPECT_EQ(lines.size(), 4u) << "one line per wheel, not one per step";
}

}  // namespace
