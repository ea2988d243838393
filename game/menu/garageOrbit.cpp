/*
 * Turns one-finger drags into yaw and pitch around the parent's origin, and measures two-finger
 * pinches separately. Each physics step adds finger movement to two speeds while orbitEn is set,
 * adds the speeds to the angles, rebuilds the node's local pose and then damps the speeds. The
 * damping runs with or without a finger, which gives the coasting. The pinch amount is only stored
 * in touchWhell; the orbit code here does not read it.
 */
#include "game/menu/garageOrbit.h"

#include <algorithm>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"

void garageOrbit::onStart() {
    rb::time().setTargetFrameRate(60);
    orbitEn = false;
    // Only the angles are set here; the node itself is first posed by onPhysicsStep, and only if
    // target is set.
    rotationYAxis = defaultAngle.y;
    rotationXAxis = defaultAngle.x;
    fitSpeeds();
}

float garageOrbit::speedForTurns(float turns, float widthPixels, float smoothTime) {
    return widthPixels > 0 ? 360.0f * turns * 2.0f * smoothTime / widthPixels : 0.0f;
}

void garageOrbit::fitSpeeds() {
    if (turnsPerWidth <= 0) return;
    // A frame's finger movement is added once per physics step of that frame: at 60
    // frames a second and 50 steps, five frames in six. Scaling by steps per frame keeps
    // the turn per drag the same at any frame rate. Same degrees per pixel both ways; the
    // pitch limits bound the vertical turn.
    const float frame = rb::time().unscaledDeltaTime();
    // At 60 frames and 50 steps a second this is 0.83, so the speeds are raised 1.2 times. A frame
    // time of zero counts as one step per frame.
    const float stepsPerFrame = frame > 0 ? frame / rb::time().fixedDeltaTime() : 1.0f;
    // The floor of 0.05 limits that raise to 20 times when a frame is very short.
    xSpeed = ySpeed = speedForTurns(turnsPerWidth, rb::screenSize().x, smoothTime) / std::max(stepsPerFrame, 0.05f);
}

void garageOrbit::onPhysicsStep() {
    if (!target) return;
    fitSpeeds();  // the window may have been resized
    const float dt = rb::time().deltaTime();
    rb::Input& in = rb::input();
    if (orbitEn && in.touchCount() == 1) {
        rb::Touch t = in.touch(0);
        if (t.phase == rb::TouchPhase::Moved) {
            velocityX += dt * t.delta.x * xSpeed * 0.5f;
            velocityY += dt * t.delta.y * ySpeed * 0.5f;
        }
    }
    rotationYAxis += velocityX;
    // Only the pitch is limited; the yaw may grow past 360, which is the same rotation again.
    rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
    rb::Quat rotation = rb::Quat::euler({rotationXAxis, rotationYAxis, 0});
    node().setLocalRotation(rotation);
    // The offset is turned by the same rotation as the node, so the parent's origin stays on the
    // camera's own z axis at every angle.
    node().setLocalPosition(rotation * rb::Vec3{0, 0, -distance});
    // With a step of 0.02 s and smoothTime 2, k is 0.04: each step takes 4% off the speeds. Above
    // 1 it would reverse them, hence the clamp.
    const float k = std::clamp(dt * smoothTime, 0.0f, 1.0f);
    velocityX += (0 - velocityX) * k;
    velocityY += (0 - velocityY) * k;
}

// Releasing stops only the input; the speeds are kept so that the view coasts.
void garageOrbit::isDrag(bool value) { orbitEn = value; }

float garageOrbit::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

bool touchOverNothing(const rb::Camera* cam, const rb::Touch& touch) {
    if (!cam) return true;  // no camera to look through: nothing can lie under the finger
    rb::Vec3 origin, dir;
    cam->screenPointToRay(touch.position, origin, dir);
    rb::RaycastHit hit;
    return !rb::physics().raycast(origin, dir, 100, hit);
}

bool garageOrbit::isValidTouch(const rb::Touch& touch) const { return touchOverNothing(nGuiCam, touch); }

void garageOrbit::describe(rb::TypeBuilder<garageOrbit>& t) {
    t.field("nGuiCam", &garageOrbit::nGuiCam);
    t.field("target", &garageOrbit::target);
    t.field("distance", &garageOrbit::distance).range(0, 1000);
    t.field("xSpeed", &garageOrbit::xSpeed);
    t.field("ySpeed", &garageOrbit::ySpeed);
    t.field("yMinLimit", &garageOrbit::yMinLimit).range(-360, 360);
    t.field("yMaxLimit", &garageOrbit::yMaxLimit).range(-360, 360);
    t.field("distanceMin", &garageOrbit::distanceMin).range(0, 1000);
    t.field("distanceMax", &garageOrbit::distanceMax).range(0, 1000);
    t.field("smoothTime", &garageOrbit::smoothTime).range(0, 1000);
    t.field("rotationYAxis", &garageOrbit::rotationYAxis);
    t.field("rotationXAxis", &garageOrbit::rotationXAxis);
    t.field("velocityX", &garageOrbit::velocityX);
    t.field("velocityY", &garageOrbit::velocityY);
    t.field("tDistance", &garageOrbit::tDistance);
    t.field("isStartDelay", &garageOrbit::isStartDelay);
    t.field("saveEn", &garageOrbit::saveEn);
    t.field("touchZoom", &garageOrbit::touchZoom);
    t.field("orbitEn", &garageOrbit::orbitEn);
    t.field("defaultAngle", &garageOrbit::defaultAngle);
    t.field("turnsPerWidth", &garageOrbit::turnsPerWidth).range(0, 100);
    t.op("isDrag", &garageOrbit::isDrag);
}

void PinchZoom::onPhysicsStep() {
    rb::Input& in = rb::input();
    if (in.touchCount() != 2) {
        touchWhell = 0;
        return;
    }
    const rb::Touch a = in.touch(0), b = in.touch(1);
    if (!isValidTouch(a) || !isValidTouch(b)) return;
    // Position minus delta is where each finger was before. Fingers going from 300 to 250 pixels
    // apart give 50.
    const float before = ((a.position - a.delta) - (b.position - b.delta)).length();
    const float now = (a.position - b.position).length();
    touchWhell = before - now;
}

bool PinchZoom::isValidTouch(const rb::Touch& touch) const { return touchOverNothing(nGuiCam, touch); }

void PinchZoom::describe(rb::TypeBuilder<PinchZoom>& t) {
    t.field("nGuiCam", &PinchZoom::nGuiCam);
    t.field("touchWhell", &PinchZoom::touchWhell);
}
