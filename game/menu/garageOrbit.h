#pragma once
// Garage camera: one-finger drags turn it around the exhibit, and it coasts to a stop
// after the finger lifts. The camera's parent sits at the centre of the orbit.
#include "platform/engine.h"
#include "platform/engine/render.h"

class PinchZoom;

class garageOrbit : public rb::Component {
public:
    rb::Camera* nGuiCam = nullptr;  ///< camera for isValidTouch's ray
    rb::Node* target = nullptr;     ///< the orbit runs only while set
    float distance = 5;             ///< m from the parent's origin
    float xSpeed = 120;             ///< yaw sensitivity
    float ySpeed = 120;             ///< pitch sensitivity
    float yMinLimit = -20;          ///< degrees
    float yMaxLimit = 80;           ///< degrees
    float distanceMin = 0.5f;       ///< m; zoom limit, not applied
    float distanceMax = 15;         ///< m; zoom limit, not applied
    float smoothTime = 2;           ///< damping of the turning speed, per second
    float rotationYAxis = 0;        ///< yaw, degrees
    float rotationXAxis = 0;        ///< pitch, degrees
    float velocityX = 0;            ///< yaw speed, degrees per physics step
    float velocityY = 0;            ///< pitch speed, degrees per physics step
    float tDistance = 0;
    bool isStartDelay = false;
    bool saveEn = true;
    PinchZoom* touchZoom = nullptr;
    bool orbitEn = false;           ///< drags turn the camera only while set
    rb::Vec3 defaultAngle{};        ///< starting pitch (x) and yaw (y), degrees
    // Above 0: xSpeed and ySpeed follow the window so that a drag across its full width
    // turns the camera this many times (a speed in pixels alone would depend on the
    // window). 0 keeps the speeds as set.
    float turnsPerWidth = 0;

    // The speeds that give `turns` full turns per drag across `widthPixels`: with the
    // damping the coasting adds up to 1 / (dt · smoothTime) steps of the speed, so a drag
    // of d pixels turns d · speed · 0.5 / smoothTime degrees in all, whatever the step.
    static float speedForTurns(float turns, float widthPixels, float smoothTime);

    void onStart() override;
    void onPhysicsStep() override;
    void fitSpeeds();

    // Press (true) and release (false) of the drag surface.
    void isDrag(bool value);
    static float ClampAngle(float angle, float min, float max);
    // The touch lies over no collider within 100 m of the camera.
    bool isValidTouch(const rb::Touch& touch) const;

    static void describe(rb::TypeBuilder<garageOrbit>& t);
};

// Two-finger pinch amount, in screen pixels per physics step.
class PinchZoom : public rb::Component {
public:
    rb::Camera* nGuiCam = nullptr;
    float touchWhell = 0;  ///< previous minus current finger distance: positive when pinching in

    void onPhysicsStep() override;
    bool isValidTouch(const rb::Touch& touch) const;

    static void describe(rb::TypeBuilder<PinchZoom>& t);
};

// Shared by both: a ray from the camera through the touch hits nothing within 100 m.
bool touchOverNothing(const rb::Camera* cam, const rb::Touch& touch);
