// Camera views: the chase camera's follow and swing-back, the view selector with its
// stored choice, the bonnet mount and the impact shake.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cameras/BonnetCam.h"
#include "game/cameras/CamSelecter.h"
#include "game/cameras/CameraFollow.h"
#include "game/cameras/CameraShake.h"
#include "game/vehicle/CarDamage.h"
#include "tests/support/content_dir.h"

namespace {

constexpr const char* kScene = R"({"name": "Cams", "nodes": [
  {"name": "Target", "position": [0, 0, 0]},
  {"name": "Chase", "components": [{"type": "CameraFollow", "target": "/Target", "distance": 6, "height": 2,
      "targetUpOffset": 1, "targetForwardOffset": 2, "angleFollowStrength": 0.5}]},
  {"name": "Idle", "position": [3, 4, 5], "rotation": [10, 20, 0], "components": [{"type": "CameraFollow", "distance": 6}]},
  {"name": "Selecter", "components": [{"type": "CamSelecter", "camList": ["/ViewA", "/ViewB", "/ViewC"]}]},
  {"name": "ViewA", "position": [0, 5, 0], "components": [{"type": "CameraShake"}]},
  {"name": "ViewB"},
  {"name": "ViewC"},
  {"name": "Car", "position": [10, 0, 0], "rotation": [0, 90, 0], "children": [
     {"name": "CAR_BONNET", "position": [0, 1.2, 1.5]}]},
  {"name": "Bonnet", "position": [50, 50, 50], "components": [{"type": "BonnetCam"}]}
]})";

struct Cameras : ::testing::Test {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/cams.json"]})"}, {"scenes/cams.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    // The stored view is written after the harness is built and before the engine starts, so it is
    // there when the scene comes up. The default of -1 writes nothing. A failed ASSERT here
    // returns from start(), not from the test that called it.
    void start(int storedCam = -1) {
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        o.frameDt = 0.1;
        h = std::make_unique<rbtest::Harness>(o);
        if (storedCam >= 0) rb::store().setInt("CAM", storedCam);
        ASSERT_TRUE(h->start());
    }
    // Both lookups are dereferenced unchecked, so call this after start() has loaded the scene.
    CameraFollow& chase() { return *h->node("/Chase")->get<CameraFollow>(); }
};

TEST(CameraMath, AngleSignedFromForwardToRightIsPlusNinety) {
    EXPECT_NEAR(CameraFollow::AngleSigned({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 90, 1e-4);
    EXPECT_NEAR(CameraFollow::AngleSigned({0, 0, 1}, {-1, 0, 0}, {0, 1, 0}), -90, 1e-4);
    // Opposite vectors may give +180 or -180, so the sign is left out of this check.
    EXPECT_NEAR(std::fabs(CameraFollow::AngleSigned({0, 0, 1}, {0, 0, -1}, {0, 1, 0})), 180, 1e-3);
}

TEST_F(Cameras, ChaseSettlesBehindAndAboveAStraightDrivingTarget) {
    start();
    rb::Node* t = h->node("/Target");
    // The first frame starts from a zero smoothed forward: almost straight above.
    h->frame();
    rb::Vec3 first = h->node("/Chase")->position();
    EXPECT_NEAR(first.y, 2, 1e-4);
    EXPECT_LT(std::fabs(first.z), 6 * 0.2f);
    for (int i = 0; i < 100; ++i) {
        // One unit per frame for 100 frames takes the target to z = 100; with a distance of 6 the
        // camera belongs at z = 94.
        t->setPosition(t->position() + rb::Vec3{0, 0, 1});
        h->frame();
    }
    rb::Vec3 cam = h->node("/Chase")->position();
    EXPECT_NEAR(cam.z, t->position().z - 6, 1e-3);
    EXPECT_NEAR(cam.y, 2, 1e-4);
    EXPECT_NEAR(chase().angle, 0, 1e-2);
    // Looking at the point above and ahead of the target, no extra turn.
    rb::Vec3 look = (t->position() + rb::Vec3{0, 1, 2} - cam).normalized();
    // The camera is at (0, 2, 94) and the aim point at (0, 1, 102), so the line between them is
    // (0, -1, 8) before scaling. A dot product of 1 means the camera faces along it.
    EXPECT_NEAR(rb::dot(h->node("/Chase")->forward(), look), 1, 1e-4);
}

TEST_F(Cameras, ALongFrameJumpsTheSmoothedForwardAndNoTargetLeavesTheCameraAlone) {
    start();
    h->node("/Target")->setEulerAngles({0, 90, 0});
    h->engine().frame(1.5);  // longer than 1 s: t is limited to 1
    // With a blend of 1 nothing of the old smoothed value is left, so one frame gives the target's
    // own forward, which a 90 degree yaw turns from +z to +x.
    rb::Vec3 f = chase().targetForward;
    EXPECT_NEAR(f.x, 1, 1e-4);
    EXPECT_NEAR(f.z, 0, 1e-4);
    // This CameraFollow names no target, so its authored position and yaw must survive the frame.
    rb::Node* idle = h->node("/Idle");
    EXPECT_EQ(idle->position(), (rb::Vec3{3, 4, 5}));
    EXPECT_NEAR(idle->eulerAngles().y, 20, 1e-3);
}

TEST_F(Cameras, TurningTheTargetSwingsTheCameraBackWithTheLagAngle) {
    start();
    rb::Node* t = h->node("/Target");
    // Six simulated seconds let the smoothing settle behind the resting target before the sudden
    // turn.
    for (int i = 0; i < 60; ++i) h->frame();
    t->setEulerAngles({0, 90, 0});
    h->frame();
    // The angle is measured from the previous frame's camera place, still behind the
    // old heading: the target's new forward (+x) is 90 degrees off the line to it.
    EXPECT_NEAR(chase().angle, -90, 3);
}

TEST_F(Cameras, SelecterShowsTheStoredViewAndCyclesWithStoring) {
    start(2);
    h->frame();
    EXPECT_FALSE(h->active("/ViewA"));
    EXPECT_FALSE(h->active("/ViewB"));
    EXPECT_TRUE(h->active("/ViewC"));
    // From index 2, the last of three views, the next one wraps to 0. The switch and the stored
    // index are checked without another frame, so NextCam has to do both itself.
    h->node("/Selecter")->get<CamSelecter>()->NextCam();
    EXPECT_TRUE(h->active("/ViewA"));
    EXPECT_FALSE(h->active("/ViewC"));
    EXPECT_EQ(rb::store().getInt("CAM", -1), 0);
}

TEST_F(Cameras, SelecterFallsBackToTheFirstViewForAStoredIndexBeyondTheList) {
    start(7);
    h->frame();
    EXPECT_TRUE(h->active("/ViewA"));
    EXPECT_FALSE(h->active("/ViewB"));
    // The index itself is reset too, so a later NextCam counts on from 0 and not from 7.
    EXPECT_EQ(h->node("/Selecter")->get<CamSelecter>()->camIndex, 0);
}

TEST_F(Cameras, BonnetCameraRidesOnTheMountPoint) {
    start();
    h->frame();
    rb::Node* cam = h->node("/Car/CAR_BONNET/Bonnet");
    ASSERT_NE(cam, nullptr);
    // The scene places Bonnet at the root at (50, 50, 50). Finding it under the mount with a zero
    // local position shows that it was reparented and its own offset dropped.
    EXPECT_EQ(cam->localPosition(), (rb::Vec3{}));
    rb::Vec3 mount = h->node("/Car/CAR_BONNET")->position();
    EXPECT_NEAR(distance(cam->position(), mount), 0, 1e-4);
    // The car's 90 degree yaw turns forward to +x, and the camera takes it over from the mount.
    EXPECT_NEAR(rb::dot(cam->forward(), rb::Vec3{1, 0, 0}), 1, 1e-4);
}

TEST_F(Cameras, ANewImpactReplacesTheShakeLeftAndRestReturnsTheRestPosition) {
    start();
    auto* shake = h->node("/ViewA")->get<CameraShake>();
    h->frame();
    CarDamage::_OnDamage(8);
    EXPECT_FLOAT_EQ(shake->shakeDuration, 8);
    h->seconds(1.0);
    // The tolerance of 0.11 allows for one 0.1 s frame more or less in the countdown.
    EXPECT_NEAR(shake->shakeDuration, 7, 0.11);
    rb::Vec3 off = h->node("/ViewA")->localPosition() - rb::Vec3{0, 5, 0};
    EXPECT_LE(off.length(), 0.7f + 1e-4f);
    CarDamage::_OnDamage(5);
    // About 7 s were left, so 5 shows that the new impact neither adds to the old one nor keeps
    // the longer of the two.
    EXPECT_FLOAT_EQ(shake->shakeDuration, 5);
    h->seconds(5.2);
    // Exact comparisons: 5.2 s runs past the 5 s shake, after which the time left must be held at
    // 0 and the rest position put back without drift.
    EXPECT_EQ(shake->shakeDuration, 0);
    EXPECT_EQ(h->node("/ViewA")->localPosition(), (rb::Vec3{0, 5, 0}));
}

TEST_F(Cameras, AViewEnabledAgainTakesItsDisplacedPlaceAsRestAndDropsTheShake) {
    start();
    auto* shake = h->node("/ViewA")->get<CameraShake>();
    h->frame();
    CarDamage::_OnDamage(6);
    h->frame();
    rb::Vec3 displaced = h->node("/ViewA")->localPosition();
    h->node("/ViewA")->setActive(false);
    h->frame();
    h->node("/ViewA")->setActive(true);
    // Read before the next frame, so enabling the view is what clears the shake and records the
    // new rest position.
    EXPECT_EQ(shake->shakeDuration, 0);
    EXPECT_EQ(shake->originalPos, displaced);
    h->frame();
    EXPECT_EQ(h->node("/ViewA")->localPosition(), displaced);
}

}  // namespace
