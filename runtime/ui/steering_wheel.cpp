// The on-screen steering wheel and axis buttons.
#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/onscreen_input.h"

namespace rb {

namespace {
// Buttons now pressed, read by onscreenAxis(). The pointers are not owned, so a button must leave
// the list before it is destroyed. Room for 32 is reserved up front to avoid allocating on a
// press.
std::vector<const AxisButton*>& heldButtons() {
    static std::vector<const AxisButton*> v = [] { std::vector<const AxisButton*> r; r.reserve(32); return r; }();
    return v;
}
float pointerDeg(Vec2 p, const Rect& r) {
    Vec2 c = r.center();
    return std::atan2(p.y - c.y, p.x - c.x) * kRad2Deg;
}
}  // namespace

float SteeringWheel::axisValue() const {
    // An angle of 50 with a maximum of 200 gives 0.25; a maximum of 0 or less gives 0 instead of a
    // division by zero.
    return maximumSteeringAngle > 0 ? std::clamp(angle_ / maximumSteeringAngle, -1.0f, 1.0f) : 0;
}

void SteeringWheel::showAngle() {
    Node* g = wheelGraphic ? wheelGraphic : &node();
    // Turning right is clockwise on screen: a negative turn about the view axis.
    g->setLocalRotation(Quat::angleAxis(-angle_, Vec3::forward()));
}

void SteeringWheel::dragBegin(Vec2 point, const Rect& rect) {
    held_ = true;
    // Only later changes count, so grabbing the rim at any point does not make the wheel jump.
    lastPointerDeg_ = pointerDeg(point, rect);
}

void SteeringWheel::drag(Vec2 point, Vec2, const Rect& rect) {
    if (!held_) return;
    float deg = pointerDeg(point, rect);
    float d = deg - lastPointerDeg_;
    // The pointer angle jumps at the 180 degree line: from 170 to -170 the difference is -340,
    // which becomes the real step of 20.
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    // Updated even while the wheel is at its stop, so turning back responds at once.
    lastPointerDeg_ = deg;
    // Counter-clockwise pointer motion (positive degrees) turns the wheel left.
    angle_ = std::clamp(angle_ - d, -maximumSteeringAngle, maximumSteeringAngle);
    showAngle();
}

void SteeringWheel::dragEnd(Vec2, const Rect&) { held_ = false; }

void SteeringWheel::onFrame() {
    if (held_ || angle_ == 0) return;
    // Unscaled time keeps the wheel returning when game time is slowed. At speed 200 a 0.02 s
    // frame takes off 4 degrees.
    angle_ = moveTowards(angle_, 0.0f, wheelReleasedSpeed * time().unscaledDeltaTime());
    showAngle();
}

void SteeringWheel::onDisable() {
    held_ = false;
    angle_ = 0;
    showAngle();
}

void SteeringWheel::describe(TypeBuilder<SteeringWheel>& t) {
    t.field("maximumSteeringAngle", &SteeringWheel::maximumSteeringAngle).range(1, 3600);
    t.field("wheelReleasedSpeed", &SteeringWheel::wheelReleasedSpeed).range(0, 1e6);
    t.field("wheelGraphic", &SteeringWheel::wheelGraphic);
}

void AxisButton::dragBegin(Vec2, const Rect&) {
    // A second entry for the same button would count its value twice.
    if (held_) return;
    held_ = true;
    heldButtons().push_back(this);
}

void AxisButton::dragEnd(Vec2, const Rect&) {
    if (!held_) return;
    held_ = false;
    auto& v = heldButtons();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Releases a button disabled while pressed, which would otherwise keep feeding its axis.
void AxisButton::onDisable() { dragEnd({}, {}); }

void AxisButton::describe(TypeBuilder<AxisButton>& t) {
    t.field("axisName", &AxisButton::axisName);
    t.field("value", &AxisButton::value).range(-1, 1);
}

float onscreenAxis(std::string_view name) {
    float v = 0;
    for (const AxisButton* b : heldButtons())
        if (b->axisName == name) v += b->value;
    // Opposite buttons cancel out, -1 and 1 giving 0, while two of value 1 are held to 1.
    return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace rb
