#pragma once
// Player input: named axes, keys, touches and device tilt.
#include <cstdint>
#include <string_view>

#include "platform/engine/math.h"

namespace rb {

enum class Key : std::uint16_t {
    Unknown = 0,
    Escape, Space, Return, Tab, Backspace,
    Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    LeftShift, RightShift, LeftCtrl, RightCtrl,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
Key keyFromName(std::string_view name);  // "escape", "a", "left", "f11"... ; Unknown if none
const char* keyName(Key k);

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
    int id = 0;
    Vec2 position;   // pixels from the bottom-left of the window
    Vec2 delta;      // movement since the last frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    virtual ~Input() = default;
    // "Horizontal" and "Vertical": smoothed value in -1..1, and the raw one.
    virtual float axis(std::string_view name) const = 0;
    virtual float axisRaw(std::string_view name) const = 0;
    virtual bool key(Key k) const = 0;       // held
    virtual bool keyDown(Key k) const = 0;   // went down this frame
    virtual bool keyUp(Key k) const = 0;     // went up this frame
    virtual int touchCount() const = 0;
    virtual Touch touch(int i) const = 0;
    // Device acceleration in g; on desktop an emulation (see README).
    virtual Vec3 acceleration() const = 0;
    // True when the last driving input came from a touch device or an on-screen control.
    virtual bool lastInputWasTouch() const = 0;
    // True when the last driving input came from a game pad (its sticks, triggers or
    // buttons); a key or a touch after it makes this false.
    virtual bool lastInputWasPad() const = 0;
    // The physical key (named by its place on a US keyboard) that acts as the game key
    // `game` under the player's remap: a key remapped onto it if any (the first in key
    // order), else the key itself unless it was remapped away; Unknown when none does.
    virtual Key physicalKey(Key game) const = 0;
    // Changes each time the player's remap is replaced, so what physicalKey answered
    // holds until it does.
    virtual std::uint32_t keyMapVersion() const = 0;
};
Input& input();

}  // namespace rb
