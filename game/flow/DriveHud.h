#pragma once
// The HUD's readouts: the vehicle's speed in km/h and, while a keyboard drives on a
// desktop-shaped window, the key of each on-screen control on a plate at its foot.
#include <vector>

#include "platform/engine.h"
#include "platform/engine/ui.h"

class DriveHud : public rb::Component {
public:
    rb::Text* speed = nullptr;           ///< the number; "km/h" is its own caption
    std::vector<rb::Node*> keyHints;     ///< shown together, or not at all

    void onCreate() override;
    void onFrame() override;
    static void describe(rb::TypeBuilder<DriveHud>& t);

    // The whole km/h the readout shows for a forward speed in m/s (negative reversing).
    static int shownSpeed(float metresPerSecond);
    // Whether the key plates belong on screen: keys drive, and the window is not a phone's.
    static bool keyboardDrives(const rb::Input& in, rb::Vec2 screen);

private:
    int shown_ = -1;
    int hintsShown_ = -1;  // -1: not applied yet
};
