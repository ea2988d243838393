// Traffic of the checkpoint arena on the real scene: it keeps its distance and stops for
// a vehicle in its lane, rights itself when flipped or thrown out, and ten minutes of
// all six cars leave none outside the arena, stuck, or with a non-finite state.
#include <cmath>

#include "game/flow/Mode2.h"
#include "platform/car_ai.h"
#include "platform/minimap.h"
#include "tests/scenes/gameplay/gameplay_fixture.h"

namespace gameplaytest {
namespace {

bool finite(rb::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Traffic : Gameplay {
    void SetUp() override {
        Gameplay::SetUp();
        frameDt = 0.1;  // five physics steps a frame: the same physics, fewer frames
    }
    void startRun() {
        start(1, {}, 1);
        // A run that does not end while the traffic is watched.
        gm()->mode2Checkpoint->get<Mode2>()->timeLeft = 100000;
    }
    rb::Node* car(int i) { return gm()->AICars[static_cast<std::size_t>(i)]; }
    rb::CarAIDriver& driver(int i) { return *car(i)->get<rb::CarAIDriver>(); }
    float speed(int i) { return car(i)->get<rb::RigidBody>()->velocity().length(); }
    void putPlayer(rb::Vec3 at) {
        auto* b = gm()->car->get<rb::RigidBody>();
        b->setVelocity({});
        b->setAngularVelocity({});
        b->setRotation(rb::Quat{});
        b->setPosition(at);
    }
};

TEST_F(Traffic, StopsBehindAVehicleStandingInItsLaneThenPassesIt) {
    startRun();
    // Car 0 rounds its first corner onto the northern straight, heading -x at z = 260.
    ASSERT_TRUE(h->until([this] { return car(0)->position().z > 255 && car(0)->position().x < 170 && speed(0) > 8; }, 40))
        << car(0)->position().x << ", " << car(0)->position().z << " at " << speed(0);
    rb::Vec3 p = car(0)->position();
    putPlayer({p.x - 35, 1.0f, 260});
    h->seconds(3.5);
    float gap = std::fabs(car(0)->position().x - gm()->car->position().x);
    // Stopped short of the car, inside the distance it keeps (safeGap plus the two
    // half-lengths), having hit nothing.
    EXPECT_LT(speed(0), 0.3f);
    EXPECT_GT(gap, 4.0f);
    EXPECT_LT(gap, driver(0).safeGap + 8);
    EXPECT_EQ(CarDamage::carDamage, 0);
    // Kept waiting by a car that does not move, it pulls out and creeps past.
    float parked = gm()->car->position().x;
    ASSERT_TRUE(h->until([&] { return car(0)->position().x < parked - 6; }, 15)) << car(0)->position().x;
    EXPECT_EQ(CarDamage::carDamage, 0);
    EXPECT_EQ(driver(0).respawns(), 0);
}

TEST_F(Traffic, AFlippedOrThrownOutCarIsBackOnItsRoadWithinSeconds) {
    startRun();
    h->seconds(3);
    const struct { const char* what; rb::Vec3 offset; rb::Quat rot; } cases[] = {
        {"upside down", {0, 2, 0}, rb::Quat::euler(0, 0, 180)},
        {"beyond the wall", {900, 10, 0}, rb::Quat{}},
    };
    int before = driver(5).respawns();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* b = car(5)->get<rb::RigidBody>();
        b->setRotation(c.rot);
        b->setPosition(car(5)->position() + c.offset);
        h->seconds(driver(5).respawnAfter + 1.5);
        EXPECT_EQ(driver(5).respawns(), ++before);
        EXPECT_GT(car(5)->up().y, 0.9f);
        EXPECT_LT(std::fabs(car(5)->position().x), 395);
        // On its ring (radius 120), not just anywhere.
        rb::Vec3 q = car(5)->position();
        EXPECT_NEAR(std::hypot(q.x, q.z), 120, 8);
    }
}

TEST_F(Traffic, SwitchedOffItParksAndSwitchedOnItDrivesOnFromWhereItStands) {
    startRun();
    h->seconds(4);
    car(5)->setActive(false);
    rb::Vec3 parked = car(5)->position();
    h->seconds(3);
    EXPECT_EQ((car(5)->position() - parked).length(), 0);
    // Moved across the ring while off (as a scene may place it): it carries on from there.
    parked = {-parked.x, parked.y + 0.5f, -parked.z};
    car(5)->setPosition(parked);
    car(5)->setActive(true);
    // It picks up the waypoint nearest where it stands, not the one it was heading for.
    int next = driver(5).nextWaypoint();
    rb::Node* route = driver(5).route;
    rb::Vec3 wp = route->child(static_cast<std::size_t>(next))->position();
    EXPECT_LT(std::hypot(wp.x - parked.x, wp.z - parked.z), 25);
    // Facing the wrong way round the ring now, it turns and gets going.
    h->seconds(8);
    EXPECT_GT((car(5)->position() - parked).length(), 12);
    EXPECT_EQ(driver(5).respawns(), 0);
}

TEST_F(Traffic, TenMinutesOfAllSixLeaveNoneOutsideStuckOrNonFinite) {
    startRun();
    for (rb::Node* c : gm()->AICars) c->setActive(true);
    const int n = static_cast<int>(gm()->AICars.size());
    std::vector<rb::Vec3> anchor(static_cast<std::size_t>(n));
    std::vector<double> since(static_cast<std::size_t>(n), 0);
    double worstStill = 0;
    for (int s = 1; s <= 600; ++s) {
        h->seconds(1);
        for (int i = 0; i < n; ++i) {
            rb::Vec3 p = car(i)->position();
            rb::Vec3 v = car(i)->get<rb::RigidBody>()->velocity();
            ASSERT_TRUE(finite(p) && finite(v)) << "car " << i << " at " << s << " s";
            ASSERT_LT(std::fabs(p.x), 395) << "car " << i << " at " << s << " s";
            ASSERT_LT(std::fabs(p.z), 395) << "car " << i << " at " << s << " s";
            ASSERT_GT(p.y, -2) << "car " << i << " at " << s << " s";
            auto k = static_cast<std::size_t>(i);
            if (s == 1 || (p - anchor[k]).length() > 3) {
                anchor[k] = p;
                since[k] = s;
            }
            worstStill = std::max(worstStill, s - since[k]);
            ASSERT_LE(s - since[k], 10) << "car " << i << " stuck near " << p.x << ", " << p.z;
        }
    }
    int respawns = 0;
    for (int i = 0; i < n; ++i) respawns += driver(i).respawns();
    ::testing::Test::RecordProperty("respawns", std::to_string(respawns));
    ::testing::Test::RecordProperty("longestStillSeconds", std::to_string(worstStill));
}

}  // namespace
}  // namespace gameplaytest
