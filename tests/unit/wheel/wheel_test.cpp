// The wheel on real Bullet ground at a fixed step: holding, resting, load, driving,
// braking, cornering, the friction curve, singular states and repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/wheel_rig.h"

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

constexpr float g = 9.81f;

const std::string kFlat = wheeltest::slopeGround(0, 0);

// ---- friction curve ----

TEST(FrictionCurve, KnotsValuesAndFlatSlopes) {
    rb::FrictionCurve c{0.1f, 1.0f, 0.5f, 0.6f, 1.0f};
    struct Row { float s, mu; const char* what; };
    const Row rows[] = {
        {0, 0, "no slip, no force"},
        {0.05f, 0.75f, "half way up: 1 - (1/2)^2"},
        {0.1f, 1.0f, "peak"},
        {0.3f, 0.8f, "half way down"},
        {0.5f, 0.6f, "asymptote"},
        {3.0f, 0.6f, "beyond: flat"},
        {-0.1f, 1.0f, "the sign of the slip does not matter"},
    };
    for (const Row& r : rows) EXPECT_NEAR(c.evaluate(r.s), r.mu, 1e-5f) << r.what;
    const float h = 1e-4f;
    for (float knot : {0.1f, 0.5f}) {
        EXPECT_NEAR(c.evaluate(knot - h), c.evaluate(knot + h), 1e-3f) << "continuous at " << knot;
        EXPECT_NEAR((c.evaluate(knot + h) - c.evaluate(knot)) / h, 0, 0.02f) << "flat right of " << knot;
        EXPECT_NEAR((c.evaluate(knot) - c.evaluate(knot - h)) / h, 0, 0.02f) << "flat left of " << knot;
    }
    rb::FrictionCurve stiff = c;
    stiff.stiffness = 0.5f;
    EXPECT_NEAR(stiff.evaluate(0.1f), 0.5f, 1e-6f);
    EXPECT_FALSE((rb::FrictionCurve{0.5f, 1, 0.2f, 1, 1}).valid()) << "knots out of order";
    EXPECT_FALSE((rb::FrictionCurve{0, 1, 0.2f, 1, 1}).valid());
}

// ---- holding still ----

struct Parked {
    float pitch, roll;
    const char* surface;
    bool holds;
    const char* what;
};

TEST(WheelHold, BrakedOnSlopesDriftsUnderOneCentimetreAndTheSteepRowSlides) {
    const Parked rows[] = {
        {5, 0, "dirt", true, "5 deg nose-on"},
        {15, 0, "dirt", true, "15 deg nose-on"},
        {25, 0, "dirt", true, "25 deg nose-on"},
        {0, 5, "dirt", true, "5 deg side-on"},
        {0, 15, "dirt", true, "15 deg side-on"},
        {0, 25, "dirt", true, "25 deg side-on"},
        {-25, 0, "dirt", true, "25 deg nose-up"},
        {30, 0, "mud", false, "30 deg on mud: tan 30 = 0.58 > grip 0.45"},
    };
    for (const Parked& r : rows) {
        Rig rig(CarSpec{}, wheeltest::slopeGround(r.pitch, r.roll, r.surface), {r.pitch, 0, r.roll});
        ASSERT_TRUE(rig.ok) << r.what;
        rig.brake(3000);
        rig.seconds(1);
        rb::Vec3 p0 = rig.car->position();
        rb::Vec3 f0 = rig.car->forward();
        rig.seconds(5);
        float drift = rb::distance(rig.car->position(), p0);
        // Yaw: the heading turned about the slope's normal.
        rb::Vec3 n = rb::Quat::euler(r.pitch, 0, r.roll) * rb::Vec3::up();
        rb::Vec3 f1 = rig.car->forward();
        f0 = (f0 - n * rb::dot(f0, n)).normalized();
        f1 = (f1 - n * rb::dot(f1, n)).normalized();
        float yaw = std::acos(std::min(1.0f, rb::dot(f0, f1))) * rb::kRad2Deg;
        if (r.holds) {
            EXPECT_LT(drift, 0.01f) << r.what;
            EXPECT_LT(yaw, 0.1f) << r.what;
            for (rb::Wheel* w : rig.wheel) EXPECT_TRUE(w->isGrounded()) << r.what;
        } else {
            EXPECT_GT(drift, 1.0f) << r.what;
        }
    }
}

TEST(WheelHold, NoCreepAtRestWithoutInput) {
    for (float dt : {1.0f / 60.0f, 1.0f / 120.0f}) {
        Rig rig(CarSpec{}, kFlat, {}, dt);
        ASSERT_TRUE(rig.ok);
        rig.seconds(4);  // drop onto the springs and let the pitch bounce die out
        int flips = 0;
        float maxSpeed = 0, last = 0;
        for (int i = 0; i < 600; ++i) {
            rig.steps(1);
            rb::Vec3 v = rig.body->velocity();
            maxSpeed = std::max(maxSpeed, v.length());
            float f = rig.forwardSpeed();
            // Float noise below ten micrometres per second is not motion.
            if (std::fabs(f) > 1e-5f) {
                if (last != 0 && (f > 0) != (last > 0)) ++flips;
                last = f;
            }
        }
        EXPECT_LT(maxSpeed, 1e-3f) << "dt " << dt;
        EXPECT_EQ(flips, 0) << "dt " << dt;
    }
}

// Parked across a slope, idle, or crawling into a braked car: the sideways force must
// settle to the load the slope asks for, not flip sign with a full-grip force each step.
struct Steady {
    float roll;
    float brake, torque;
    bool pressed;  // a second, braked car just ahead, pushed by this one
    const char* what;
};

TEST(WheelHold, SidewaysForceStaysSteadyParkedAndPressed) {
    const Steady rows[] = {
        {15, 3000, 0, false, "braked across 15 deg"},
        {10, 0, 0, false, "idle across 10 deg"},
        {15, 0, 250, true, "crawling into a braked car across 15 deg"},
        {0, 0, 250, true, "crawling into a braked car on the flat"},
        // A rocking body: the slip flipped every step and kept the wheel out of its hold.
        {0, 0, 230, true, "crawling into a braked car on the flat, lighter foot"},
    };
    for (const Steady& r : rows) {
        const rb::Quat q = rb::Quat::euler(0, 0, r.roll);
        std::string ground = wheeltest::slopeGround(0, r.roll);
        if (r.pressed) {
            // Body boxes 3.6 m long: 0.1 m apart at the start.
            rb::Vec3 p = q * rb::Vec3{0, 0.65f, 3.7f};
            char other[256];
            std::snprintf(other, sizeof other,
                          R"(, {"name": "Other", "template": "templates/car.json", "position": [%g, %g, %g], "rotation": [0, 0, %g]})",
                          p.x, p.y, p.z, r.roll);
            ground += other;
        }
        Rig rig(CarSpec{}, ground, {0, 0, r.roll});
        ASSERT_TRUE(rig.ok) << r.what;
        rb::Wheel* wheels[8] = {};
        int count = 0;
        for (rb::Wheel* w : rig.wheel) wheels[count++] = w;
        if (r.pressed) {
            rb::Node* other = rig.h->node("/Other");
            ASSERT_NE(other, nullptr) << r.what;
            for (const char* n : {"FL", "FR", "RL", "RR"}) {
                rb::Wheel* w = other->find(n)->get<rb::Wheel>();
                w->setBrakeTorque(3000);
                wheels[count++] = w;
            }
        }
        rig.brake(r.brake);
        rig.torque(r.torque);
        rig.seconds(2);
        // The slope's sideways pull on one wheel's share of the car, for scale.
        const float pull = 1500 * g * std::sin(r.roll * rb::kDeg2Rad) / 4;
        // Contact noise: 3 % of a wheel's load, 5 % of its pull. Jitter is grip-sized.
        const float noise = 0.03f * 1500 * g / 4 + 0.05f * pull;
        // Together the wheels carry the slope's whole sideways pull on the cars.
        const float total = (r.pressed ? 2 : 1) * 4 * pull;
        int flips = 0;
        float maxOff = 0, maxJump = 0, maxSpeed = 0;
        float last[8] = {}, sign[8] = {};
        for (int i = 0; i < 180; ++i) {
            rig.steps(1);
            maxSpeed = std::max(maxSpeed, rig.body->velocity().length());
            float sum = 0;
            for (int k = 0; k < count; ++k) {
                float f = wheels[k]->sidewaysForce();
                sum += f;
                if (i > 0) maxJump = std::max(maxJump, std::fabs(f - last[k]));
                last[k] = f;
                if (std::fabs(f) > noise) {
                    if (sign[k] != 0 && (f > 0) != (sign[k] > 0)) ++flips;
                    sign[k] = f;
                }
            }
            maxOff = std::max(maxOff, std::fabs(std::fabs(sum) - total));
        }
        EXPECT_EQ(flips, 0) << r.what;
        EXPECT_LT(maxJump, noise) << r.what;
        // Alone on the slope the wheels carry its whole pull; a pair pushing each other
        // creeps while pressed (the contact acts after the wheels), so no statics there.
        if (!r.pressed) {
            EXPECT_LT(maxOff, 0.1f * total + noise) << r.what;
        }
        if (!r.pressed) {
            EXPECT_LT(maxSpeed, 1e-2f) << r.what;
        }
    }
}

// ---- load ----

TEST(WheelLoad, RestCompressionIsSprungMassTimesGOverStiffness) {
    struct Row { float force, length; const char* what; };
    const Row rows[] = {
        {9000, 0.3f, "default tuning"},
        {7000, 0.3f, "soft end of the strength slider"},
        {16000, 0.3f, "hard end"},
        {9000, 0.2f, "short travel"},
        {12000, 0.45f, "long travel"},
    };
    for (const Row& r : rows) {
        CarSpec spec;
        spec.springMaxForce = r.force;
        spec.springMaxLength = r.length;
        Rig rig(spec, kFlat, {}, 1.0f / 60.0f, 0.4f + r.length);
        ASSERT_TRUE(rig.ok) << r.what;
        rig.seconds(3);
        // Lever rule about the centre of mass, 0.3 m ahead of the middle of a 2.6 m base.
        const float front = spec.mass * (spec.halfBase + spec.comAhead) / (2 * spec.halfBase) / 2;
        const float rear = spec.mass * (spec.halfBase - spec.comAhead) / (2 * spec.halfBase) / 2;
        float sum = 0;
        for (int i = 0; i < 4; ++i) {
            rb::Wheel& w = *rig.wheel[i];
            float ms = i < 2 ? front : rear;
            EXPECT_NEAR(w.sprungMass(), ms, ms * 0.01f) << r.what << " wheel " << i;
            float expected = ms * g / w.stiffness();
            EXPECT_NEAR(w.springTravel(), expected, expected * 0.02f) << r.what << " wheel " << i;
            EXPECT_FALSE(w.isBottomedOut());
            EXPECT_FALSE(w.isOverExtended());
            sum += w.normalForce();
        }
        EXPECT_NEAR(sum, spec.mass * g, spec.mass * g * 0.01f) << r.what;
    }
}

TEST(WheelLoad, TheSameOnAFlatStubGroundAndOnARealHeightfield) {
    // A 33 x 33 heightfield, flat at 2 m of a 4 m range, under the car.
    std::string heights;
    for (int i = 0; i < 33 * 33; ++i) heights += i ? ", 0.5" : "0.5";
    const std::string terrain = R"({"name": "Ground", "position": [0, -2, 0], "components": [{"type": "TerrainCollider",
        "columns": 33, "rows": 33, "size": [64, 4, 64], "heights": [)" + heights + "]}]}";
    // One engine at a time: measure on the terrain, then on the stub.
    float travel[4], load[4], height;
    {
        Rig onTerrain(CarSpec{}, terrain);
        ASSERT_TRUE(onTerrain.ok);
        onTerrain.seconds(3);
        for (int i = 0; i < 4; ++i) {
            travel[i] = onTerrain.wheel[i]->springTravel();
            load[i] = onTerrain.wheel[i]->normalForce();
            EXPECT_GT(load[i], 1000) << i;
        }
        height = onTerrain.car->position().y;
    }
    Rig onStub(CarSpec{}, R"({"name": "Nothing"})");
    ASSERT_TRUE(onStub.ok);
    rb::FlatGround plane;
    for (rb::Wheel* w : onStub.wheel) w->setGroundQuery(&plane);
    onStub.seconds(3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(onStub.wheel[i]->springTravel(), travel[i], 1e-3f) << i;
        EXPECT_NEAR(onStub.wheel[i]->normalForce(), load[i], 30) << i;
    }
    EXPECT_NEAR(onStub.car->position().y, height, 1e-3f);
}

// ---- driving ----

TEST(WheelDrive, StraightLineAccelerationFollowsTorqueAndWheelInertia) {
    // Below the grip limit all four wheels roll: a = (n T / r - c m g) / (m + n I / r^2),
    // c the rolling resistance.
    {
        Rig rig(CarSpec{}, kFlat);
        ASSERT_TRUE(rig.ok);
        rig.seconds(2);
        const float T = 400, r = 0.35f, I = rig.wheel[0]->inertia(), c = rig.wheel[0]->settings().rollingResistance;
        const float expected = (4 * T / r - c * 1500 * 9.81f) / (1500 + 4 * I / (r * r));
        rig.torque(T);
        rig.seconds(1);
        float v0 = rig.forwardSpeed();
        rig.seconds(2);
        float a = (rig.forwardSpeed() - v0) / 2;
        EXPECT_NEAR(a, expected, expected * 0.03f);
    }

    // Wheelspin: far more torque than the tyres take; the pull settles near the sliding grip.
    Rig spin(CarSpec{}, kFlat);
    ASSERT_TRUE(spin.ok);
    spin.seconds(2);
    spin.torque(6000);
    spin.seconds(1);
    float v0 = spin.forwardSpeed();
    spin.seconds(1);
    float a = spin.forwardSpeed() - v0;
    EXPECT_NEAR(a, 0.75f * g, 0.75f * g * 0.06f);
    EXPECT_GT(spin.wheel[0]->rpm() * 2 * rb::kPi / 60 * 0.35f, spin.forwardSpeed() * 1.5f) << "the wheels spin";
}

float brakingDistance(float v0, float dt) {
    Rig rig(CarSpec{}, wheeltest::slopeGround(0, 0), {}, dt);
    rig.seconds(2);
    rig.body->setVelocity(rig.car->forward() * v0);
    for (rb::Wheel* w : rig.wheel) w->setBrakeTorque(1e5f);  // a hundred times a normal brake
    rb::Vec3 p0 = rig.car->position(), dir = rig.car->forward();
    float furthest = 0, minRpm = 0;
    for (int i = 0; i < static_cast<int>(15 / dt); ++i) {
        rig.steps(1);
        furthest = std::max(furthest, rb::dot(rig.car->position() - p0, dir));
        for (rb::Wheel* w : rig.wheel) minRpm = std::min(minRpm, w->rpm());
    }
    // No wheel ever turns backwards; the body only rocks back on its springs as it stops.
    EXPECT_GE(minRpm, -1e-3f) << "braking never reverses the car";
    EXPECT_LT(furthest - rb::dot(rig.car->position() - p0, dir), 0.03f);
    EXPECT_LT(rig.body->velocity().length(), 1e-3f);
    return rb::distance(rig.car->position(), p0);
}

TEST(WheelDrive, LockedWheelsStopInVSquaredOverTwoMuG) {
    const float mu = 0.75f;  // sliding grip: the friction curve's asymptote on dirt
    for (float v0 : {8.0f, 16.0f, 25.0f}) {
        float d = brakingDistance(v0, 1.0f / 60.0f);
        float expected = v0 * v0 / (2 * mu * g);
        EXPECT_NEAR(d, expected, expected * 0.05f) << "from " << v0 << " m/s";
    }
}

// Holds a speed with the throttle and turns; returns yaw rate and lateral acceleration.
void corner(float steerDeg, float speed, float& yawRate, float& lateral, rb::Vec3& endPos) {
    Rig rig(CarSpec{}, kFlat);
    rig.seconds(1);
    rig.body->setVelocity(rig.car->forward() * speed);
    for (rb::Wheel* w : rig.wheel) w->restart();
    rig.steer(steerDeg);
    for (int i = 0; i < 300; ++i) {
        float err = speed - rig.forwardSpeed();
        rig.torque(std::clamp(err * 2000.0f, -600.0f, 600.0f));
        rig.steps(1);
    }
    yawRate = rig.body->angularVelocity().y;
    rb::Vec3 v = rig.body->velocity();
    lateral = yawRate * std::sqrt(v.x * v.x + v.z * v.z);
    endPos = rig.car->position();
}

TEST(WheelDrive, CorneringYawRateMirrorsAndStaysWithinGrip) {
    const float L = 2.6f;
    float yawL, latL, yawR, latR;
    rb::Vec3 pL, pR;
    corner(-8, 4, yawL, latL, pL);
    corner(8, 4, yawR, latR, pR);
    // Slow: geometry rules; + steer turns right, toward +x: a positive yaw about +y.
    const float kinematic = 4 * std::tan(8 * rb::kDeg2Rad) / L;
    EXPECT_NEAR(yawR, kinematic, kinematic * 0.05f);
    EXPECT_NEAR(yawL, -yawR, std::fabs(yawR) * 0.01f) << "left mirrors right";
    EXPECT_NEAR(pL.x, -pR.x, 0.01f + std::fabs(pR.x) * 0.01f);
    EXPECT_NEAR(pL.z, pR.z, 0.01f + std::fabs(pR.z) * 0.01f);
    // At the grip limit the tyres cap the lateral acceleration.
    float yaw, lat;
    rb::Vec3 p;
    corner(30, 14, yaw, lat, p);
    EXPECT_LE(std::fabs(lat), 1.0f * g * 1.05f);
    EXPECT_GT(std::fabs(lat), 0.5f * g) << "and they do grip hard";
}

// ---- states ----

TEST(WheelStates, AirborneOverExtendedBottomedAndFiniteEverywhere) {
    // One rig at a time: a process has one engine.
    {
        Rig rig(CarSpec{}, kFlat, {}, 1.0f / 60.0f, 30.0f);
        ASSERT_TRUE(rig.ok);
        rig.torque(300);
        rig.steps(3);
        for (rb::Wheel* w : rig.wheel) {
            EXPECT_FALSE(w->isGrounded());
            EXPECT_TRUE(w->isOverExtended());
            EXPECT_FALSE(w->isBottomedOut());
            EXPECT_EQ(w->springTravel(), 0);
            EXPECT_EQ(w->normalForce(), 0);
            EXPECT_EQ(w->forwardForce(), 0);
            EXPECT_GT(w->rpm(), 0) << "a driven wheel spins up in the air";
            rb::WheelHit hit;
            EXPECT_FALSE(w->getGroundHit(hit));
        }
        // Free fall: only gravity acts on the body.
        EXPECT_NEAR(rig.body->velocity().y, -g * 3 / 60.0f, 1e-3f);
    }
    // A wheel mounted so low that the ground is above its reach bottoms out.
    {
        Rig low(CarSpec{}, kFlat, {}, 1.0f / 60.0f, 0.2f);
        low.steps(1);
        for (rb::Wheel* w : low.wheel) {
            EXPECT_TRUE(w->isBottomedOut());
            EXPECT_FLOAT_EQ(w->springTravel(), 0.3f);
            EXPECT_TRUE(std::isfinite(w->normalForce()));
        }
        low.seconds(2);
        EXPECT_GT(low.car->position().y, 0.3f) << "the end stop and the springs lift it out";
    }
    // Standing on a wall face: ground steeper than the slope limit is no ground.
    {
        Rig wall(CarSpec{}, wheeltest::slopeGround(0, 89), {}, 1.0f / 60.0f, 0.65f);
        wall.steps(1);
        for (rb::Wheel* w : wall.wheel) {
            EXPECT_TRUE(std::isfinite(w->rpm()));
            EXPECT_TRUE(std::isfinite(w->sidewaysForce()));
        }
    }
}

TEST(WheelStates, RadiusChangeAndRestartRecomputeTheWheel) {
    Rig rig(CarSpec{}, kFlat);
    rig.seconds(2);
    rb::Wheel& w = *rig.wheel[0];
    float i0 = w.inertia();
    w.setRadius(0.5f);
    w.resetSettings();
    w.restart();
    EXPECT_NEAR(w.inertia(), i0 * (0.5f * 0.5f) / (0.35f * 0.35f), 1e-4f);
    EXPECT_EQ(w.rpm(), 0);
    // Bigger wheels all round lift the car by the radius difference once it settles.
    float y0 = rig.car->position().y;
    for (rb::Wheel* x : rig.wheel) {
        x->setRadius(0.5f);
        x->resetSettings();
        x->restart();
    }
    rig.seconds(2);
    EXPECT_NEAR(rig.car->position().y - y0, 0.15f, 0.01f);
    // Nonsense settings are fixed with a message, never kept.
    rb::WheelSettings bad = w.settings();
    bad.radius = -1;
    bad.springMaxLength = std::nanf("");
    w.setSettings(bad);
    EXPECT_EQ(w.radius(), rb::WheelSettings{}.radius);
    EXPECT_EQ(w.springMaxLength(), rb::WheelSettings{}.springMaxLength);
}

// The wheel keeps the steer's sine and the slope limit's cosine between steps: a new lock
// or a new limit must act on the very next step.
// The wheel reads its node and its body's node with Node::worldTransform each step: it
// must refresh a transform left stale by a parent that moved, exactly as the single reads.
TEST(WheelFrame, NodeWorldTransformRefreshesAfterTheParentMovesBitForBit) {
    rb::Node body("Body");
    auto* mount = new rb::Node("FL");  // owned by body
    mount->setParent(&body, false);
    mount->setLocalPosition({0.8f, -0.3f, 1.2f});
    mount->setLocalRotation(rb::Quat::euler({0, 30, 5}));
    mount->setLocalScale({1, 2, 1});
    struct Pose { rb::Vec3 p, euler, s; };
    const Pose poses[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{12.5f, 3, -7}, {10, 45, -20}, {1, 1, 1}},
        {{-3, 0.25f, 100}, {-80, 170, 33}, {2, 0.5f, 1.5f}},
    };
    for (const Pose& pose : poses) {
        body.setLocalPosition(pose.p);
        body.setLocalRotation(rb::Quat::euler(pose.euler));
        body.setLocalScale(pose.s);
        rb::Vec3 p, s;
        rb::Quat q;
        mount->worldTransform(p, q, s);  // first read after the move
        const rb::Vec3 wantP = body.transformPoint(mount->localPosition());
        const rb::Quat wantQ = body.rotation() * mount->localRotation();
        const rb::Vec3 wantS = rb::scale(body.lossyScale(), mount->localScale());
        EXPECT_EQ(p, wantP);
        EXPECT_EQ(q, wantQ);
        EXPECT_EQ(s, wantS);
        EXPECT_EQ(p, mount->position());
        EXPECT_EQ(q, mount->rotation());
        EXPECT_EQ(s, mount->lossyScale());
    }
}

TEST(WheelStates, ANewSteerOrSlopeLimitActsOnTheNextStep) {
    {
        Rig rig(CarSpec{}, kFlat);
        rig.seconds(1);
        rb::Wheel& w = *rig.wheel[0];
        for (float deg : {8.0f, -8.0f, 20.0f, -0.0f, 0.0f, 3.0f}) {
            rig.steer(deg);
            rig.steps(1);
            rb::WheelHit hit;
            ASSERT_TRUE(w.getGroundHit(hit)) << deg;
            const rb::Quat rot = rig.wheel[0]->node().rotation();
            rb::Vec3 axle = rb::Quat::angleAxis(deg, rot * rb::Vec3::up()) * rot * rb::Vec3::right();
            axle = (axle - hit.normal * rb::dot(axle, hit.normal)).normalized();
            // 1e-4 allows the body's turn in one step; a stale lock is off by 3 degrees or more.
            EXPECT_NEAR(rb::dot(hit.sidewaysDir, axle), 1.0f, 1e-4f) << "steer " << deg;
        }
    }  // one runtime at a time
    // A car held level over a 20 degree slope touches it with the wheels of the higher
    // axle; a 10 degree limit makes that no ground at all, from the next step.
    Rig slope(CarSpec{}, wheeltest::slopeGround(20, 0));
    auto grounded = [&] {
        int n = 0;
        for (rb::Wheel* x : slope.wheel) n += x->isGrounded();
        return n;
    };
    auto limit = [&](float deg) {
        for (rb::Wheel* x : slope.wheel) {
            rb::WheelSettings s = x->settings();
            s.maxSlopeAngle = deg;
            x->setSettings(s);
        }
    };
    slope.steps(1);
    EXPECT_GT(grounded(), 0);
    limit(10);
    slope.steps(1);
    EXPECT_EQ(grounded(), 0);
    limit(60);
    slope.steps(1);
    EXPECT_GT(grounded(), 0);
}

// ---- repeatability ----

std::uint64_t drive(float dt, float& stopDistance) {
    Rig rig(CarSpec{}, kFlat, {}, dt);
    rig.seconds(1);
    rig.torque(500);
    rig.steer(12);
    rig.seconds(3);
    rig.torque(0);
    rig.steer(0);
    rig.brake(4000);
    rb::Vec3 p0 = rig.car->position();
    rig.seconds(4);
    stopDistance = rb::distance(p0, rig.car->position());
    rb::Vec3 p = rig.car->position(), v = rig.body->velocity();
    rb::Quat q = rig.car->rotation();
    float state[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z,
                     rig.wheel[0]->rpm(), rig.wheel[1]->rpm(), rig.wheel[2]->springTravel(), rig.wheel[3]->springTravel()};
    std::printf("state:");
    for (float s : state) std::printf(" %.9g", s);
    std::printf("\n");
    return wheeltest::hashFloats(1469598103934665603ull, state, 14);
}

TEST(WheelRepeatability, SameInputsSameHashAndStepSizeBarelyMatters) {
    float d60a, d60b, d120;
    std::uint64_t a = drive(1.0f / 60.0f, d60a);
    std::uint64_t b = drive(1.0f / 60.0f, d60b);
    EXPECT_EQ(a, b);
    drive(1.0f / 120.0f, d120);
    EXPECT_NEAR(d120, d60a, d60a * 0.03f) << "stopping distance at 1/60 vs 1/120";
}

}  // namespace
