#pragma once
// On-screen input: a steering wheel the player turns by dragging, and buttons that
// drive named axes while held. Both are UI controls under a canvas.
#include <string>
#include <string_view>

#include "platform/engine/ui.h"

namespace rb {

// Dragging around the wheel's centre turns it; axisValue() is the turn as -1 (full
// left) to 1 (full right). Released, it returns to the centre.
class SteeringWheel : public Component, public DragHandler {
public:
    float maximumSteeringAngle = 200;   ///< degrees of wheel turn for full lock
    float wheelReleasedSpeed = 350;     ///< degrees per second back to the centre
    Node* wheelGraphic = nullptr;       ///< rotated to show the turn; default this node

    float axisValue() const;
    float angle() const { return angle_; }
    bool held() const { return held_; }

    void onFrame() override;
    void onDisable() override;
    void dragBegin(Vec2 point, const Rect& rect) override;
    void drag(Vec2 point, Vec2 delta, const Rect& rect) override;
    void dragEnd(Vec2 point, const Rect& rect) override;
    static void describe(TypeBuilder<SteeringWheel>& t);

private:
    void showAngle();
    float angle_ = 0;
    float lastPointerDeg_ = 0;
    bool held_ = false;
};

// While held, adds value to the named on-screen axis.
class AxisButton : public Component, public DragHandler {
public:
    std::string axisName = "Horizontal";
    float value = 1;
    bool held() const { return held_; }

    void onDisable() override;
    void dragBegin(Vec2 point, const Rect& rect) override;
    void drag(Vec2, Vec2, const Rect&) override {}
    void dragEnd(Vec2 point, const Rect& rect) override;
    static void describe(TypeBuilder<AxisButton>& t);

private:
    bool held_ = false;
};

// Sum of the held on-screen buttons of an axis, clamped to -1..1.
float onscreenAxis(std::string_view name);

}  // namespace rb
