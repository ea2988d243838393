#pragma once
// The HUD's readouts: the vehicle's speed in km/h and, while a keyboard drives on a
// desktop-shaped window, the key of each on-screen control on a plate at its foot.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/ui.h"

class DriveHud : public rb::Component {
public:
    rb::Text* speed = nullptr;           ///< the number; "km/h" is its own caption
    std::vector<rb::Node*> keyHints;     ///< shown together, or not at all
    // For each plate, the game keys its control answers to, by name ("w up"): the plate
    // names the physical key that acts as the first of them a key drives, preferring one
    // the player remapped onto it.
    std::vector<std::string> hintKeys;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    static void describe(rb::TypeBuilder<DriveHud>& t);

    // The whole km/h the readout shows for a forward speed in m/s (negative reversing).
    static int shownSpeed(float metresPerSecond);
    // Whether the key plates belong on screen: keys drive, and the window is not a phone's.
    static bool keyboardDrives(const rb::Input& in, rb::Vec2 screen);
    // The physical key a plate names for its game keys; Unknown when none drives them.
    static rb::Key plateKey(const rb::Input& in, const rb::Key* game, int count);
    // The short caption of a key on its plate ("W", "SPACE", "ESC"), at most 7 characters.
    static const char* plateText(rb::Key k, char (&buf)[8]);

private:
    static constexpr int kMaxKeys = 2;
    struct Plate {
        rb::Key game[kMaxKeys] = {};
        int count = 0;
        rb::Key shown = rb::Key::Count;  // not applied yet
    };
    bool updatePlates(const rb::Input& in);  // true when a plate's key changed
    std::vector<Plate> plates_;
    std::uint32_t platesFor_ = 0;  // the key map version the plates were looked up for
    int shown_ = -1;
    int hintsShown_ = -1;  // -1: not applied yet
};
