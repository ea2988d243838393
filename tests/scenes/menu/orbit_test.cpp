// Garage orbit camera and pinch measuring, stepped one physics step per frame.
#include <gtest/gtest.h>

#include "game/menu/garageOrbit.h"
#include "tests/scenes/menu/menu_fixture.h"

namespace {

using menutest::FixtureOptions;
using menutest::FixtureRun;

constexpr double kStep = 0.02;  // one physics step per frame

rb::Touch touch(int id, rb::Vec2 pos, rb::Vec2 delta, rb::TouchPhase phase = rb::TouchPhase::Moved) {
    rb::Touch t;
    t.id = id;
    t.position = pos;
    t.delta = delta;
    t.phase = phase;
    return t;
}

TEST(GarageOrbit, SpeedDecaysBelowOneDegreeAfter57Steps) {
    FixtureRun run({}, {}, kStep);
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    auto* orbit = rb::findNode("/Orbit/Cam")->get<garageOrbit>();
    orbit->velocityX = 10;
    for (int step = 1; step <= 57; ++step) {
        const float yaw = orbit->rotationYAxis, v = orbit->velocityX;
        run.h.frame();
        ASSERT_FLOAT_EQ(orbit->rotationYAxis, yaw + v) << "step " << step;  // coasting turns the camera
        ASSERT_NEAR(orbit->velocityX, v * 0.96f, 1e-5f) << "step " << step;
        if (step == 56) {
            EXPECT_GE(orbit->velocityX, 1.0f);
        }
    }
    EXPECT_LT(orbit->velocityX, 1.0f);
}

TEST(GarageOrbit, PitchStaysWithinItsLimitsAndCameraLooksAtTheCentre) {
    FixtureRun run({}, {}, kStep);
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    rb::Node* cam = rb::findNode("/Orbit/Cam");
    auto* orbit = cam->get<garageOrbit>();
    orbit->isDrag(true);
    for (float dy : {-400.0f, 400.0f}) {  // finger far down (pitch up), then far up
        for (int i = 0; i < 60; ++i) {
            run.h.input().setTouches({touch(0, {400, 300}, {0, dy})});
            run.h.frame();
            ASSERT_GE(orbit->rotationXAxis, -20.0f);
            ASSERT_LE(orbit->rotationXAxis, 80.0f);
        }
        EXPECT_FLOAT_EQ(orbit->rotationXAxis, dy < 0 ? 80.0f : -20.0f);
        // distance kept from the parent's origin, looking at it
        EXPECT_NEAR(cam->localPosition().length(), 5.0f, 1e-4f);
        rb::Vec3 toCentre = (rb::Vec3{} - cam->localPosition()).normalized();
        EXPECT_NEAR(rb::dot(cam->localRotation() * rb::Vec3::forward(), toCentre), 1.0f, 1e-4f);
    }
}

TEST(GarageOrbit, DragGatingAndCoasting) {
    FixtureRun run({}, {}, kStep);
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    auto* orbit = rb::findNode("/Orbit/Cam")->get<garageOrbit>();
    auto* pinch = rb::findNode("/Orbit/Cam")->get<PinchZoom>();

    // Not pressed: a moving finger turns nothing.
    run.h.input().setTouches({touch(0, {400, 300}, {30, 0})});
    run.h.frame();
    EXPECT_EQ(orbit->velocityX, 0);

    // Pressed: a drag to the right raises the yaw speed by dt * dx * xSpeed * 0.5, then damps.
    orbit->isDrag(true);
    run.h.frame();
    EXPECT_NEAR(orbit->velocityX, 0.02f * 30 * 120 * 0.5f * 0.96f, 1e-3f);

    // Two fingers: no turn, the pinch is measured instead (fingers closing: positive).
    orbit->velocityX = 0;
    run.h.input().setTouches({touch(0, {300, 300}, {10, 0}), touch(1, {500, 300}, {-10, 0})});
    run.h.frame();
    EXPECT_EQ(orbit->velocityX, 0);
    EXPECT_FLOAT_EQ(pinch->touchWhell, 20);

    // A finger lifted: the pinch reads 0.
    run.h.input().setTouches({touch(0, {300, 300}, {0, 0}, rb::TouchPhase::Stationary)});
    run.h.frame();
    EXPECT_EQ(pinch->touchWhell, 0);

    // Released mid-turn: new input stops at once, the camera coasts on.
    run.h.input().setTouches({touch(0, {300, 300}, {30, 0})});
    run.h.frame();
    orbit->isDrag(false);
    const float v = orbit->velocityX, yaw = orbit->rotationYAxis;
    ASSERT_GT(v, 0);
    run.h.frame();  // same finger still moving
    EXPECT_NEAR(orbit->velocityX, v * 0.96f, 1e-5f);
    EXPECT_FLOAT_EQ(orbit->rotationYAxis, yaw + v);
}

TEST(PinchZoomTouch, FingerOverAColliderKeepsTheLastAmount) {
    FixtureOptions o;
    o.collider = true;  // a box at the orbit centre, straight ahead of the camera
    FixtureRun run(o, {}, kStep);
    ASSERT_TRUE(run.h.start(0));
    run.h.frame();
    auto* pinch = rb::findNode("/Orbit/Cam")->get<PinchZoom>();
    auto* cam = rb::findNode("/Orbit/Cam")->get<rb::Camera>();
    const rb::Vec2 size = cam->pixelSize();
    const rb::Vec2 centre{size.x * 0.5f, size.y * 0.5f};
    // Both fingers near the edges: clear of the box.
    run.h.input().setTouches({touch(0, {10, 10}, {0, 0}), touch(1, {size.x - 10, 10}, {-6, 0})});
    run.h.frame();
    const float last = pinch->touchWhell;
    EXPECT_FLOAT_EQ(last, 6);
    // Second finger over the box: the amount keeps its last value.
    run.h.input().setTouches({touch(0, {10, 10}, {0, 0}), touch(1, centre, {-40, 0})});
    run.h.frame();
    EXPECT_FLOAT_EQ(pinch->touchWhell, last);
}

}  // namespace
