#pragma once
// The player's driving controls as the vehicle reads them each physics step: a small
// value the gameplay scene controller hands over, so the vehicle needs nothing else of
// that controller. The controller sets DriverInput::current while it exists.
struct DriverRelay {
    bool isMobile = false;      ///< take the on-screen values below instead of the keyboard
    float LR = 0;               ///< smoothed steering, -1 left .. 1 right
    bool isRace = false;        ///< accelerator held
    bool isBrake = false;       ///< brake held
    bool _gear_status = false;  ///< true: reverse gear
};

class DriverInput {
public:
    virtual ~DriverInput() = default;
    virtual DriverRelay relay() const = 0;
    // The live scene's source, or null (garage, tests without one).
    static inline DriverInput* current = nullptr;
};
