/*
 * Translates SDL events into the key, axis, touch and tilt state held by InputState. Each poll()
 * first ages the touches of the previous call, then drains the event queue, then hands over the
 * finished touch list and a fresh acceleration. Mouse and fingers share the touches_ list through
 * begin(), move() and end(), while pad buttons and sticks feed the same keys and axes as the
 * keyboard. Window events such as quit, resize and focus are not acted on here but returned to the
 * caller.
 */
#include "runtime/input/sdl_input.h"

#include <SDL.h>

#include "runtime/core/file_seam.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
// The mouse takes touch id 0; fingers get ids 1 to 10, so the two never collide.
constexpr int kMouseTouch = 0;

// By position: the key's place on a US layout, whatever the layout prints on it.
Key keyOf(SDL_Scancode k) {
    // The three range cases work by offset, so the letters, the digits 1 to 9 and F1 to F12 must
    // each stay consecutive in Key. SDL places 0 after 9, so 0 has its own case below.
    if (k >= SDL_SCANCODE_A && k <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDL_SCANCODE_A));
    if (k >= SDL_SCANCODE_1 && k <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (k - SDL_SCANCODE_1));
    if (k >= SDL_SCANCODE_F1 && k <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDL_SCANCODE_F1));
    switch (k) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return Key::Escape;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        default: return Key::Unknown;
    }
}

// Rescales what lies beyond the dead zone, so output starts from 0 at its edge and still reaches 1
// at 32767, with no jump. Negative readings count as 0.
float trigger(Sint16 v) {
    float f = std::clamp(float(v) / 32767.0f, 0.0f, 1.0f);
    return f < SdlInput::kDeadZone ? 0 : (f - SdlInput::kDeadZone) / (1 - SdlInput::kDeadZone);
}

// Same rescaling as trigger(), done on the magnitude with the sign put back. The clamp matters
// because -32768 / 32767 falls slightly below -1.
float stick(Sint16 v) {
    float f = std::clamp(float(v) / 32767.0f, -1.0f, 1.0f);
    float a = std::fabs(f);
    if (a < SdlInput::kDeadZone) return 0;
    return std::copysign((a - SdlInput::kDeadZone) / (1 - SdlInput::kDeadZone), f);
}
}  // namespace

// A null pad slot is free. A null accel makes poll() produce tilt from keys and the right stick
// instead.
struct SdlInput::Devices {
    SDL_GameController* pads[4] = {};
    SDL_Sensor* accel = nullptr;
};

SdlInput::SdlInput(InputState& in) : in_(in), dev_(std::make_unique<Devices>()) {
    touches_.reserve(16);
    pendingEnds_.reserve(16);
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    // Takes the first accelerometer that opens; one that fails to open does not end the search.
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            dev_->accel = SDL_SensorOpen(i);
            if (dev_->accel) break;
        }
    lastTicks_ = SDL_GetTicks();
}

bool SdlInput::hasAccelerometer() const { return dev_->accel != nullptr; }

// Handles are closed before the subsystems that own them shut down.
SdlInput::~SdlInput() {
    for (auto*& p : dev_->pads)
        if (p) { SDL_GameControllerClose(p); p = nullptr; }
    if (dev_->accel) SDL_SensorClose(dev_->accel);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

// The pointer is good only until touches_ gains or loses an entry.
Touch* SdlInput::findTouch(int id) {
    for (auto& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

void SdlInput::begin(int id, Vec2 p) {
    // A second begin for an id still in the list is ignored, which keeps ids unique for
    // findTouch().
    if (findTouch(id)) return;
    Touch t;
    t.id = id;
    t.position = p;
    t.phase = TouchPhase::Began;
    touches_.push_back(t);
    in_.setLastInputTouch(true);
}

void SdlInput::move(int id, Vec2 p) {
    Touch* t = findTouch(id);
    if (!t) return;
    // Several motions in one poll add up: from x 10 to 12 to 15 gives a delta of 5. A touch that
    // began in this poll keeps its Began phase, so the press is not hidden by the movement.
    t->delta = t->delta + (p - t->position);
    t->position = p;
    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
}

void SdlInput::end(int id, bool canceled) {
    Touch* t = findTouch(id);
    if (!t) return;
    // A press and release in the same frame: let the press be seen first.
    if (t->phase == TouchPhase::Began) {
        // A cancel is packed into the same int as a negative number: id 3 becomes -1003, and id 0
        // becomes -1000, which is why poll() tests for <= -1000.
        pendingEnds_.push_back(canceled ? -id - 1000 : id);
        return;
    }
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

// Buttons become game keys directly, without passing through the player's key map. The removal
// case in poll() walks this same mapping to release keys.
Key SdlInput::padKey(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
        case SDL_CONTROLLER_BUTTON_A: return Key::Return;
        case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
        case SDL_CONTROLLER_BUTTON_X: return Key::G;
        case SDL_CONTROLLER_BUTTON_Y: return Key::C;
        case SDL_CONTROLLER_BUTTON_BACK: return Key::R;
        default: return Key::Unknown;
    }
}

bool SdlInput::loadPadMappings(const std::string& path, std::string& error) {
    std::string text, why;
    if (!readFileBytes(path, text, why)) {
        // The comparison relies on the exact wording readFileBytes() gives for a missing file;
        // other read failures are returned as errors.
        if (why == "no such file") return true;  // no file of the player's: SDL's own database
        error = path + ": " + why;
        return false;
    }
    // SDL reads straight from text without copying it, so text must outlive the call below. The 1
    // passed there makes SDL close f.
    SDL_RWops* f = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!f || SDL_GameControllerAddMappingsFromRW(f, 1) < 0) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    return true;
}

// The triggers drive when pressed (right accelerates, left brakes then reverses), else
// the left stick does.
void SdlInput::setVertical() {
    // Triggers at 0.8 and 0.3 give 0.5. Equal pulls cancel to 0, and the stick then counts again
    // even with both triggers held.
    const float t = throttle_ - brake_;
    in_.setAxisOverride("Vertical", t != 0 ? t : leftY_);
}

// index is SDL's device index, not an instance id. With all four slots taken, a further pad is
// ignored.
void SdlInput::openController(int index) {
    if (!SDL_IsGameController(index)) return;
    for (auto*& p : dev_->pads)
        if (!p) { p = SDL_GameControllerOpen(index); return; }
}

WindowEvents SdlInput::poll(int winW, int winH, int drawW, int drawH) {
    WindowEvents out;
    // Last frame's ended touches go; the rest hold still until they move.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                   touches_.end());
    // This reset has to come before the pending ends are applied, or it would overwrite their
    // Ended and Canceled phases with Stationary.
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = {};
    }
    // A tap that fell within one poll was handed over as Began last time; it now gets its end, so
    // the game sees the two phases in separate polls.
    for (int e : pendingEnds_) {
        bool canceled = e <= -1000;
        int id = canceled ? -(e + 1000) : e;
        if (Touch* t = findTouch(id)) t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    }
    pendingEnds_.clear();

    // Mouse positions arrive in window units and touches are kept in drawable pixels with y
    // pointing up. An 800 wide window with a 1600 wide drawable scales x by 2, and a window y of 0
    // lands at drawH.
    float sx = winW > 0 ? float(drawW) / float(winW) : 1, sy = winH > 0 ? float(drawH) / float(winH) : 1;
    auto mousePx = [&](int x, int y) { return Vec2{float(x) * sx, float(drawH) - float(y) * sy}; };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: out.quit = true; break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.focus = 0;
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.focus = 1;
                else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) out.resized = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped here, before it can toggle fullscreen again and again
                // while F11 is held.
                if (ev.key.repeat) break;
                bool down = ev.type == SDL_KEYDOWN;
                // Tests the physical key, so a remapped F11 still toggles fullscreen; the key also
                // goes on to the game.
                if (down && ev.key.keysym.scancode == SDL_SCANCODE_F11) out.toggleFullscreen = true;
                in_.setKey(in_.keyMap()(keyOf(ev.key.keysym.scancode)), down);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // SDL also makes mouse events out of touches. Skipping those keeps one finger from
                // appearing as a second touch under the mouse id.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = true;
                begin(kMouseTouch, mousePx(ev.button.x, ev.button.y));
                break;
            case SDL_MOUSEMOTION:
                // Movement without the left button held is hovering, which has no touch to move.
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                move(kMouseTouch, mousePx(ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = false;
                // Moves first, so the touch ends at the place of release.
                move(kMouseTouch, mousePx(ev.button.x, ev.button.y));
                end(kMouseTouch, false);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Finger* f = nullptr;
                for (auto& k : fingers_)
                    if (k.used && k.sdlId == ev.tfinger.fingerId) f = &k;
                // Only a press claims a slot. When all ten are in use the finger gets none, and
                // its later motion and release are ignored as well.
                if (!f && ev.type == SDL_FINGERDOWN)
                    for (int i = 0; i < 10 && !f; ++i)
                        if (!fingers_[i].used) {
                            f = &fingers_[i];
                            *f = {ev.tfinger.fingerId, i + 1, false, true};
                        }
                if (!f) break;
                // Finger coordinates run from 0 to 1 with y pointing down. On a 1600 by 800
                // drawable, (0.25, 0.25) becomes (400, 600).
                Vec2 p{ev.tfinger.x * float(drawW), (1 - ev.tfinger.y) * float(drawH)};
                if (ev.type == SDL_FINGERDOWN) begin(f->id, p);
                else if (ev.type == SDL_FINGERMOTION) move(f->id, p);
                else {
                    move(f->id, p);
                    end(f->id, false);
                    f->used = false;
                }
                in_.setLastInputTouch(true);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED: openController(ev.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // For a removal SDL sends the instance id, unlike the device index sent when a pad
                // is added, so each open pad is asked for its own.
                for (auto*& p : dev_->pads)
                    if (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == ev.cdevice.which) {
                        SDL_GameControllerClose(p);
                        p = nullptr;
                        // A pulled pad must not leave the car steering.
                        in_.setAxisOverride("Horizontal", 0);
                        in_.setAxisOverride("Vertical", 0);
                        // Clears the stored parts too, or the next setVertical() would bring the
                        // old trigger or stick value back.
                        rightX_ = leftY_ = throttle_ = brake_ = 0;
                        // Releases every key a pad button can hold. setKey() records a release
                        // only for keys that were down, so the others give no false keyUp().
                        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                            if (Key k = padKey(b); k != Key::Unknown) in_.setKey(k, false);
                    }
                break;
            case SDL_CONTROLLERAXISMOTION:
                // SDL's stick y grows downwards, so leftY_ is negated to make pushing forward
                // positive.
                if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) in_.setAxisOverride("Horizontal", stick(ev.caxis.value));
                else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) { leftY_ = -stick(ev.caxis.value); setVertical(); }
                else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) { throttle_ = trigger(ev.caxis.value); setVertical(); }
                else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) { brake_ = trigger(ev.caxis.value); setVertical(); }
                else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX) rightX_ = stick(ev.caxis.value);
                // A stick well off its rest (or a trigger pulled) means the pad drives now.
                if (std::abs(int(ev.caxis.value)) > 8000) in_.setLastInputPad();
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (Key k = padKey(ev.cbutton.button); k != Key::Unknown) {
                    in_.setKey(k, ev.type == SDL_CONTROLLERBUTTONDOWN);
                    // Has to follow setKey(), which clears the pad flag on a press.
                    if (ev.type == SDL_CONTROLLERBUTTONDOWN) in_.setLastInputPad();
                }
                break;
            default: break;
        }
    }
    in_.setTouches(touches_);

    std::uint32_t now = SDL_GetTicks();
    // The unsigned subtraction stays right when the tick counter wraps. The cap means a long stall
    // moves the tilt by at most a quarter second's worth.
    float dt = std::min(0.25f, float(now - lastTicks_) / 1000.0f);
    lastTicks_ = now;
    if (dev_->accel) {
        float v[3] = {0, 0, 0};
        // If the read fails, the previous acceleration stays in force.
        if (SDL_SensorGetData(dev_->accel, v, 3) == 0)
            // SDL reports the reaction to gravity in m/s^2; the game expects g, -z face up.
            in_.setAcceleration({-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY, -v[2] / SDL_STANDARD_GRAVITY});
    } else {
        // Without a sensor, Q, E and the right stick set a sideways tilt target; Q and E together
        // cancel out.
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        float target = rightX_;
        if (keys[SDL_SCANCODE_Q]) target -= kTiltKeys;
        if (keys[SDL_SCANCODE_E]) target += kTiltKeys;
        target = std::clamp(target, -1.0f, 1.0f);
        float step = kTiltRate * dt;
        // Landing on the target once it is within one step keeps the tilt from swinging back and
        // forth around it.
        tiltX_ = std::fabs(target - tiltX_) <= step ? target : tiltX_ + (target > tiltX_ ? step : -step);
        // z is chosen so the vector keeps length 1: a tilt of 0.6 gives z -0.8, and no tilt gives
        // the level (0, 0, -1). The max keeps rounding from putting a negative number under the
        // root.
        in_.setAcceleration({tiltX_, 0, -std::sqrt(std::max(0.0f, 1 - tiltX_ * tiltX_))});
    }
    return out;
}

}  // namespace rb
