// Inside the wheels' prepare pass the casts of one body share one broadphase answer for a
// box around its first wheel. A wheel's ground must still be exactly what a cast of its
// own finds outside the pass: for a wheel within that box, for one beyond it, and among
// more objects than the shared answer keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/physics/terrain_shape.h"
#include "tests/support/harness.h"
#include "tests/support/wheel_rig.h"

namespace {

using wheeltest::CarSpec;
using wheeltest::Rig;

bool sameBits(rb::Vec3 a, rb::Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A floor, a pillar under each wheel (each of its own height, so each wheel stands on its
// own collider) and `clutter` more pillars of random heights around each wheel, so which one
// a wheel stands on depends on every one of them.
std::string pillarGround(float halfTrack, float halfBase, int clutter) {
    std::ostringstream o;
    o << R"({"name": "Ground", "children": [)"
      << R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]})";
    int n = 0;
    auto pillar = [&](float x, float z, float top) {
        o << R"(, {"name": "P)" << n++ << R"(", "position": [)" << x << ", " << top * 0.5f << ", " << z
          << R"(], "components": [{"type": "BoxCollider", "size": [0.3, )" << top << ", 0.3]}]}";
    };
    const float tops[4] = {0.12f, 0.18f, 0.24f, 0.3f};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    int w = 0;
    for (float z : {halfBase, -halfBase})
        for (float x : {-halfTrack, halfTrack}) {
            pillar(x, z, tops[w++]);
            for (int i = 0; i < clutter; ++i) pillar(x + 0.35f * u(rng), z + 0.35f * u(rng), 0.2f + 0.15f * u(rng));
        }
    o << "]}";
    return o.str();
}

TEST(WheelGround, CastsInsideTheStepFindWhatACastOfTheirOwnFinds) {
    struct Row {
        float halfBase;
        int clutter;
        const char* what;
    };
    const Row rows[] = {
        {1.3f, 0, "all four wheels within the first wheel's box"},
        {4.5f, 0, "rear wheels 9 m behind the first"},
        {1.3f, 20, "more objects around the car than the shared answer keeps"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CarSpec spec;
        spec.halfBase = row.halfBase;
        Rig rig(spec, pillarGround(spec.halfTrack, row.halfBase, row.clutter));
        ASSERT_TRUE(rig.ok);
        // Held where it is, so a cast after the step starts where the step's did.
        rig.body->setKinematic(true);
        rig.steps(3);
        int onPillars = 0;
        for (rb::Wheel* w : rig.wheel) {
            SCOPED_TRACE(w->node().name());
            const rb::WheelSettings& s = w->settings();
            rb::WheelCast c;
            const rb::Vec3 up = w->worldUp();
            c.origin = w->node().position() + up * s.radius;
            c.direction = -up;
            c.length = s.springMaxLength + s.radius;
            c.radius = s.radius;
            c.ignore = rig.body;
            c.minNormalUp = std::cos(s.maxSlopeAngle * rb::kDeg2Rad);
            rb::GroundContact direct;
            const bool got = rb::worldGround().cast(c, direct);
            rb::WheelHit hit;
            ASSERT_EQ(w->getGroundHit(hit), got);
            if (!got) continue;
            EXPECT_TRUE(sameBits(hit.point, direct.point));
            EXPECT_TRUE(sameBits(hit.normal, direct.normal));
            EXPECT_EQ(hit.collider, direct.collider);
            if (hit.collider && hit.collider->node().name() != "Floor") ++onPillars;
        }
        EXPECT_EQ(onPillars, 4) << "every wheel stands on a pillar";
    }
}

// Inside the pass, casts along the same direction share the direction's unit vector and
// its axes in the terrain's frame. Wheels tilted in turn one way and another (so the shared
// answer must be dropped and worked out again from cast to cast) still find on rough
// ground exactly what a cast of their own finds.
TEST(WheelGround, TiltedWheelsOnAHeightfieldFindWhatACastOfTheirOwnFinds) {
    constexpr int kPoints = 33;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    std::ostringstream g;
    g << R"({"name": "Ground", "components": [{"type": "TerrainCollider", "columns": )" << kPoints << R"(, "rows": )"
      << kPoints << R"(, "size": [8, 0.3, 8], "heights": [)";
    for (int i = 0; i < kPoints * kPoints; ++i) g << (i ? "," : "") << u(rng);
    g << "]}]}";
    Rig rig(CarSpec{}, g.str());
    ASSERT_TRUE(rig.ok);
    rig.body->setKinematic(true);
    // FL and RL straight, FR and RR rolled 6 degrees: the direction changes at every wheel.
    rig.wheel[1]->node().setLocalEulerAngles({0, 0, 6});
    rig.wheel[3]->node().setLocalEulerAngles({0, 0, 6});
    rig.steps(3);
    for (rb::Wheel* w : rig.wheel) {
        SCOPED_TRACE(w->node().name());
        const rb::WheelSettings& s = w->settings();
        rb::WheelCast c;
        const rb::Vec3 up = w->worldUp();
        c.origin = w->node().position() + up * s.radius;
        c.direction = -up;
        c.length = s.springMaxLength + s.radius;
        c.radius = s.radius;
        c.ignore = rig.body;
        c.minNormalUp = std::cos(s.maxSlopeAngle * rb::kDeg2Rad);
        rb::GroundContact direct;
        ASSERT_TRUE(rb::worldGround().cast(c, direct)) << "every wheel reaches the ground";
        rb::WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_TRUE(sameBits(hit.point, direct.point));
        EXPECT_TRUE(sameBits(hit.normal, direct.normal));
        EXPECT_EQ(hit.collider, direct.collider);
    }
    EXPECT_FALSE(sameBits(rig.wheel[0]->worldUp(), rig.wheel[1]->worldUp()));
}

// A cell's split depends on the parities of its column and row alone; the grid sweep reads
// it from the four-bit pattern.
TEST(WheelGround, TheSplitPatternIsTheCellsSplit) {
    std::vector<float> heights(6 * 6, 0.0f);
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(::testing::Message() << "flip " << (flags & 1) << " diamond " << (flags >> 1 & 1) << " zigzag "
                                          << (flags >> 2 & 1));
        rb::TerrainShape hf(6, 6, heights.data(), 1.0f, 0.0f, 1.0f, 1, PHY_FLOAT, (flags & 1) != 0);
        hf.setUseDiamondSubdivision((flags & 2) != 0);
        hf.setUseZigzagSubdivision((flags & 4) != 0);
        const unsigned p = hf.splitPattern();
        for (int j = 0; j < 5; ++j)
            for (int x = 0; x < 5; ++x) EXPECT_EQ((p >> ((x & 1) | (j & 1) << 1) & 1u) != 0, hf.splitsMainDiagonal(x, j));
    }
}

}  // namespace
