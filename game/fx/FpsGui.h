#pragma once
// On-screen frame rate. The measurement runs every frame over windows of
// 1 / updateRate game seconds; the text is refreshed every 500 ms of real time by a
// chain of deferred CallGui runs, so it keeps refreshing while the game is paused
// (the measurement then holds its last value, game time standing still).
#include <string>

#include "game/fx/ExecuteOnMainThread.h"
#include "platform/engine/ui.h"

class FpsGui : public Gui {
public:
    FpsGui();

    rb::Text* Text = nullptr;   ///< where the readout is shown
    int frameCount = 0;         ///< frames counted in the current window
    float dt = 0;               ///< game seconds accumulated in the current window
    float fps = 0;              ///< last measured frame rate
    float updateRate = 4;       ///< measurements per second
    std::string groupName;      ///< group of this readout's deferred runs; a fresh GUID by default

    static constexpr float kRefreshMs = 500;

    void onStart() override;
    void onFrame() override;
    void onDisable() override;
    void onEnable() override;
    void CallGui();
    static void describe(rb::TypeBuilder<FpsGui>& t);

private:
    float carried_ = 0;         // seconds of dt that belong to frames of the last window
    bool chained_ = false;      // one CallGui is pending
    bool started_ = false;
};

// A random version-4 GUID in its usual text form.
std::string newGuidText();
