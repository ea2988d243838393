// The physics bench's seven cars on the heightfield, stepped with fixed inputs: every
// body's and wheel's end state, bit for bit, hashed against a constant.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "bench/physics_scene.h"
#include "game/register.h"
#include "tests/support/golden.h"

namespace {

// Update deliberately, in the commit that changes how the cars move.
constexpr std::uint64_t kSevenCarsGolden = 0xd36e13e512751b42ull;

TEST(GoldenState, SevenCarsOnTheHeightfield) {
    registerGameTypes();
    rb::registerRuntimeTypes();
    rbphys::World world(7, true);
    ASSERT_EQ(world.bodies().size(), 7u);
    ASSERT_EQ(world.wheels().size(), 28u);
    for (int i = 0; i < 60 + 600; ++i) {  // the bench's settling, then one measured run
        world.driveWheels();
        world.physicsStep();
    }
    std::uint64_t h = rbtest::kFnvBasis;
    std::string dump;
    char line[512];
    for (std::size_t c = 0; c < world.bodies().size(); ++c) {
        rb::RigidBody* b = world.bodies()[c];
        const rb::Vec3 p = b->node().position(), v = b->velocity(), w = b->angularVelocity();
        const rb::Quat q = b->node().rotation();
        const float body[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
        h = rbtest::fnv1a(body, std::size(body), h);
        std::snprintf(line, sizeof line, "car %zu p %.9g %.9g %.9g q %.9g %.9g %.9g %.9g v %.9g %.9g %.9g w %.9g %.9g %.9g\n",
                      c, p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z);
        dump += line;
        for (int k = 0; k < 4; ++k) {
            const rb::Wheel* wh = world.wheels()[c * 4 + k];
            const float wheel[] = {wh->rpm(), wh->springTravel(), wh->normalForce()};
            h = rbtest::fnv1a(wheel, std::size(wheel), h);
            std::snprintf(line, sizeof line, "  wheel %d rpm %.9g travel %.9g load %.9g\n", k, wheel[0], wheel[1], wheel[2]);
            dump += line;
        }
    }
    // Every car drove off its spot and is still on the hills: a hash of a dead scene
    // would prove nothing.
    for (std::size_t c = 0; c < world.bodies().size(); ++c) {
        const rb::Vec3 p = world.bodies()[c]->node().position();
        const rb::Vec3 start{-60.0f + 20.0f * static_cast<float>(c), p.y, -40};
        EXPECT_GT(rb::distance(p, start), 1.0f) << "car " << c;
        EXPECT_GT(p.y, 2.0f) << "car " << c;
    }
    std::snprintf(line, sizeof line, "hash 0x%016" PRIx64 "\n", h);
    dump += line;
    EXPECT_EQ(h, kSevenCarsGolden) << dump;
}

}  // namespace
