#pragma once
// SDL's event queue into the input state: keys, the mouse as one touch, real touches,
// game controllers (left stick as the driving axes, hot-plugged) and the accelerometer,
// or, without one, tilt emulated from the right stick and the Q/E keys.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/input/input_state.h"
#include "runtime/input/key_map.h"

namespace rb {

struct WindowEvents {
    bool quit = false;
    bool toggleFullscreen = false;
    bool resized = false;
    int focus = -1;   // 0 lost, 1 gained, -1 unchanged
};

class SdlInput {
public:
    // windowW/H: window size in screen coordinates; drawable size in pixels (HiDPI).
    explicit SdlInput(InputState& in);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Drains the queue; call once before each frame with the window's sizes.
    WindowEvents poll(int windowW, int windowH, int drawableW, int drawableH);
    bool hasAccelerometer() const;
    // Physical keys to game keys (the player's remap file).
    // Kept by the input state, which also answers which key drives a game key.
    void setKeyMap(const KeyMap& m) { in_.setKeyMap(m); }
    // Adds pad mappings in SDL's controller-database text form (one pad a line) to the
    // ones SDL knows; a missing file is fine. False with the reason when it cannot be read.
    bool loadPadMappings(const std::string& path, std::string& error);
    // Pad buttons as game keys: the d-pad as arrows, A Return, B and Start Escape (back
    // and pause), X G (gear), Y C (camera), Back R (reset).
    static Key padKey(int sdlButton);

    // Tilt emulation: how far Q/E or the right stick tilt the device (in g along x).
    static constexpr float kTiltKeys = 0.6f;
    static constexpr float kTiltRate = 3.0f;   // g per second toward the target
    static constexpr float kDeadZone = 0.15f;

private:
    struct Finger {
        std::int64_t sdlId = 0;
        int id = 0;
        bool pendingEnd = false;
        bool used = false;
    };
    Touch* findTouch(int id);
    void begin(int id, Vec2 p);
    void move(int id, Vec2 p);
    void end(int id, bool canceled);
    void openController(int joystickIndex);

    InputState& in_;
    std::vector<Touch> touches_;
    std::vector<int> pendingEnds_;
    Finger fingers_[10];
    struct Devices;  // SDL's controller and sensor handles, kept out of this header
    std::unique_ptr<Devices> dev_;
    void setVertical();
    float rightX_ = 0;
    float leftY_ = 0, throttle_ = 0, brake_ = 0;  // stick up, right and left triggers
    float tiltX_ = 0;
    std::uint32_t lastTicks_ = 0;
    bool mouseDown_ = false;
};

}  // namespace rb
