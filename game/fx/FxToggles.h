#pragma once
// Settings toggles of the scene utilities, each remembered in the store under a key of
// its own: night vision on the HUD of night levels, and the FPS readout in the
// settings panels. Both sit on the toggle's node; the toggle's onValueChanged calls
// Changed.
#include "game/fx/UBNightVisionsPE.h"
#include "platform/engine/ui.h"

#include <vector>

// Shown only on night levels (every third level, level mode); hidden elsewhere, with
// the effect off.
class NightVisionToggle : public rb::Component {
public:
    static constexpr const char* kKey = "NightVision";   ///< 1 on, 0 off (default)
    std::vector<UBNightVisionsPE*> effects;   ///< one on each gameplay camera
    rb::Toggle* toggle = nullptr;         ///< this node's toggle when unset

    static bool nightLevel();
    void onStart() override;
    void Changed();
    static void describe(rb::TypeBuilder<NightVisionToggle>& t);
};

class ShowFpsToggle : public rb::Component {
public:
    static constexpr const char* kKey = "ShowFps";        ///< 1 on, 0 off (default)
    rb::Node* readout = nullptr;          ///< the node of the FpsGui and its text
    rb::Toggle* toggle = nullptr;         ///< this node's toggle when unset

    // The stored choice, or on with --show-fps.
    static bool wanted();
    void onStart() override;
    void Changed();
    static void describe(rb::TypeBuilder<ShowFpsToggle>& t);
};
