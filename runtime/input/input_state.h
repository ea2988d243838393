#pragma once
// Input state for the frame. Devices (SDL in the window, scripts headless, tests) feed
// it; the game reads it through rb::input().
#include <array>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "runtime/core/engine.h"
#include "runtime/input/key_map.h"

namespace rb {

class InputState : public Input, public EngineSystem {
public:
    InputState();
    ~InputState() override;

    // Feeding
    void setKey(Key k, bool down);
    // A stick or script value for a named axis; 0 releases it.
    void setAxisOverride(std::string_view name, float v);
    void setAcceleration(Vec3 a) { accel_ = a; }
    void setTouches(const std::vector<Touch>& t) { touches_ = t; }
    // A full-screen overlay (an ad, the share sheet) has the input: meanwhile the game
    // sees no keys, axes, touches or tilt. Devices keep feeding, so a key held through
    // the overlay reads as held once it closes.
    void setHidden(bool h) { hidden_ = h; }
    bool hidden() const { return hidden_; }
    int rawTouchCount() const { return static_cast<int>(touches_.size()); }
    Touch rawTouch(int i) const { return i >= 0 && i < rawTouchCount() ? touches_[static_cast<std::size_t>(i)] : Touch{}; }
    void setLastInputTouch(bool t) {
        lastTouch_ = t;
        if (t) lastPad_ = false;
    }
    // Called by the pad reader after it feeds a key or an axis.
    void setLastInputPad() {
        lastPad_ = true;
        lastTouch_ = false;
    }

    // Input
    float axis(std::string_view name) const override;
    float axisRaw(std::string_view name) const override;
    bool key(Key k) const override { return !hidden_ && held_[idx(k)]; }
    bool keyDown(Key k) const override { return !hidden_ && down_[idx(k)]; }
    bool keyUp(Key k) const override { return !hidden_ && up_[idx(k)]; }
    int touchCount() const override { return hidden_ ? 0 : rawTouchCount(); }
    Touch touch(int i) const override { return i >= 0 && i < touchCount() ? touches_[static_cast<std::size_t>(i)] : Touch{}; }
    Vec3 acceleration() const override { return hidden_ ? kLevel : accel_; }
    bool lastInputWasTouch() const override { return lastTouch_; }
    bool lastInputWasPad() const override { return lastPad_; }
    Key physicalKey(Key game) const override { return keys_.physicalFor(game); }
    std::uint32_t keyMapVersion() const override { return keyMapVersion_; }

    // The player's remap: the window's key reader applies it to each physical key.
    void setKeyMap(const KeyMap& m) {
        keys_ = m;
        ++keyMapVersion_;
    }
    const KeyMap& keyMap() const { return keys_; }

    void readInput() override;
    void focusChanged(bool focused) override;

    // Smoothing of keyboard axes, in units per second.
    static constexpr float kSensitivity = 3.0f;
    static constexpr float kGravity = 3.0f;

private:
    static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    struct Axis {
        float raw = 0, smooth = 0, override = 0;
        bool hasOverride = false;
    };
    float keyAxis(Key neg1, Key neg2, Key pos1, Key pos2) const;
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    std::array<bool, kKeys> held_{}, down_{}, up_{}, pressedSince_{}, releasedSince_{};
    Axis horizontal_, vertical_;
    static constexpr Vec3 kLevel{0, 0, -1};  // lying face up
    Vec3 accel_ = kLevel;
    std::vector<Touch> touches_;
    bool lastTouch_ = false;
    bool lastPad_ = false;
    bool hidden_ = false;
    KeyMap keys_;
    std::uint32_t keyMapVersion_ = 0;
};

}  // namespace rb
