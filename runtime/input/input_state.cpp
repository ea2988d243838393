/*
 * Turns device reports into the key edges and axis values the game reads for one frame. setKey()
 * and setAxisOverride() may run many times between frames; presses and releases collect in
 * pressedSince_ and releasedSince_ until readInput() moves them into down_ and up_ and recomputes
 * both axes. Held keys skip that step, so key() changes at once while keyDown(), keyUp() and the
 * axes wait for the next readInput().
 */
#include "runtime/input/input_state.h"
#include "runtime/core/service.h"

#include <cmath>
#include <cstring>

namespace rb {

namespace {
InputState* g_input = nullptr;

struct KeyNameEntry {
    Key key;
    const char* name;
};
const KeyNameEntry kKeyNames[] = {
    {Key::Escape, "escape"}, {Key::Space, "space"}, {Key::Return, "return"}, {Key::Tab, "tab"},
    {Key::Backspace, "backspace"}, {Key::Left, "left"}, {Key::Right, "right"}, {Key::Up, "up"},
    {Key::Down, "down"}, {Key::A, "a"}, {Key::B, "b"}, {Key::C, "c"}, {Key::D, "d"}, {Key::E, "e"},
    {Key::F, "f"}, {Key::G, "g"}, {Key::H, "h"}, {Key::I, "i"}, {Key::J, "j"}, {Key::K, "k"},
    {Key::L, "l"}, {Key::M, "m"}, {Key::N, "n"}, {Key::O, "o"}, {Key::P, "p"}, {Key::Q, "q"},
    {Key::R, "r"}, {Key::S, "s"}, {Key::T, "t"}, {Key::U, "u"}, {Key::V, "v"}, {Key::W, "w"},
    {Key::X, "x"}, {Key::Y, "y"}, {Key::Z, "z"}, {Key::Num0, "0"}, {Key::Num1, "1"},
    {Key::Num2, "2"}, {Key::Num3, "3"}, {Key::Num4, "4"}, {Key::Num5, "5"}, {Key::Num6, "6"},
    {Key::Num7, "7"}, {Key::Num8, "8"}, {Key::Num9, "9"}, {Key::LeftShift, "lshift"},
    {Key::RightShift, "rshift"}, {Key::LeftCtrl, "lctrl"}, {Key::RightCtrl, "rctrl"},
    {Key::F1, "f1"}, {Key::F2, "f2"}, {Key::F3, "f3"}, {Key::F4, "f4"}, {Key::F5, "f5"},
    {Key::F6, "f6"}, {Key::F7, "f7"}, {Key::F8, "f8"}, {Key::F9, "f9"}, {Key::F10, "f10"},
    {Key::F11, "f11"}, {Key::F12, "f12"},
};
}  // namespace

Input& input() { return serviceOrStop<Input>(g_input, "input"); }

// The match is exact, so "Escape" with a capital gives Key::Unknown.
Key keyFromName(std::string_view name) {
    for (auto& e : kKeyNames)
        if (name == e.name) return e.key;
    return Key::Unknown;
}

const char* keyName(Key k) {
    for (auto& e : kKeyNames)
        if (e.key == k) return e.name;
    return "unknown";
}

InputState::InputState() { g_input = this; }
// Clears the pointer only while it still names this instance, so one created later stays in place.
InputState::~InputState() {
    if (g_input == this) g_input = nullptr;
}

void InputState::setKey(Key k, bool down) {
    std::size_t i = idx(k);
    if (i == 0 || i >= kKeys) return;
    // Only a change counts, so a repeated down gives no second press. A tap that starts and ends
    // between two frames sets both flags: the next frame sees keyDown() and keyUp() while key() is
    // already false.
    if (down && !held_[i]) pressedSince_[i] = true;
    if (!down && held_[i]) releasedSince_[i] = true;
    held_[i] = down;
    // Arrow and letter driving keys mean the player is on a keyboard (the pad reader
    // says so again after the keys it feeds).
    if (down) lastTouch_ = lastPad_ = false;
}

void InputState::setAxisOverride(std::string_view name, float v) {
    Axis* a = name == "Horizontal" ? &horizontal_ : name == "Vertical" ? &vertical_ : nullptr;
    if (!a) return;
    a->override = std::clamp(v, -1.0f, 1.0f);
    // Zero hands the axis back to the keys; 1.5 is stored as 1.
    a->hasOverride = v != 0.0f;
    if (v != 0.0f) lastTouch_ = lastPad_ = false;
}

// Opposite keys cancel to 0, and two keys for the same side count once. It asks key(), which is
// false while input is hidden, so a held key stops driving the axis then.
float InputState::keyAxis(Key neg1, Key neg2, Key pos1, Key pos2) const {
    float v = 0;
    if (key(neg1) || key(neg2)) v -= 1;
    if (key(pos1) || key(pos2)) v += 1;
    return v;
}

void InputState::readInput() {
    for (std::size_t i = 0; i < kKeys; ++i) {
        down_[i] = pressedSince_[i];
        up_[i] = releasedSince_[i];
        pressedSince_[i] = releasedSince_[i] = false;
    }
    float dt = time().unscaledDeltaTime();
    auto update = [dt](Axis& a, float keys) {
        if (a.hasOverride) {
            // A stick reports its position directly.
            a.raw = a.override;
            // smooth follows the stick too, so after the override ends the axis eases on from the
            // last position instead of jumping.
            a.smooth = a.override;
            return;
        }
        a.raw = keys;
        if (keys != 0) {
            // Reversing snaps through zero, as players expect of arrow keys.
            if ((keys > 0 && a.smooth < 0) || (keys < 0 && a.smooth > 0)) a.smooth = 0;
            // With a 0.1 s frame the step is 3 * 0.1 = 0.3, so a full press takes about a third of
            // a second.
            a.smooth = moveTowards(a.smooth, keys, kSensitivity * dt);
        } else {
            a.smooth = moveTowards(a.smooth, 0.0f, kGravity * dt);
        }
    };
    update(horizontal_, keyAxis(Key::Left, Key::A, Key::Right, Key::D));
    update(vertical_, keyAxis(Key::Down, Key::S, Key::Up, Key::W));
}

void InputState::focusChanged(bool focused) {
    // Only a loss of focus matters; the releases recorded here reach keyUp() at the next
    // readInput().
    if (focused) return;
    // Keys held when focus went away would otherwise stay down forever.
    for (std::size_t i = 0; i < kKeys; ++i)
        if (held_[i]) { held_[i] = false; releasedSince_[i] = true; }
}

float InputState::axis(std::string_view name) const {
    if (hidden_) return 0;
    if (name == "Horizontal") return horizontal_.smooth;
    if (name == "Vertical") return vertical_.smooth;
    return 0;
}

float InputState::axisRaw(std::string_view name) const {
    if (hidden_) return 0;
    if (name == "Horizontal") return horizontal_.raw;
    if (name == "Vertical") return vertical_.raw;
    return 0;
}

}  // namespace rb
