#pragma once
// How the ad manager reaches the live scene controller: its reward panel and its
// payouts. The gameplay controller (GameManager) and the menu controller (MainMenu)
// derive from their sink, call live(this) when created and drop(this) when destroyed,
// so a sink reads as absent once its scene is gone, like their static instance fields.
#include "platform/engine.h"

template <class Sink>
class LiveSink {
public:
    static Sink* current() { return live_; }
    static void live(Sink* s) { live_ = s; }
    static void drop(Sink* s) {
        if (live_ == s) live_ = nullptr;
    }

private:
    static inline Sink* live_ = nullptr;
};

// Gameplay scene: a rewarded video skips a failed level or doubles a win.
class GameplayRewardSink : public LiveSink<GameplayRewardSink> {
public:
    virtual ~GameplayRewardSink() = default;
    virtual rb::Node* RewardPanel() const = 0;  // RewadPanel; child 1 is the no-video notice
    virtual void Reward1() = 0;                 // level not completed: count it passed, start the next
    virtual void Reward2() = 0;                 // level completed: double the win
};

// Menu scene: code 1 plays the chosen locked level once; coins are paid by the manager.
class MenuRewardSink : public LiveSink<MenuRewardSink> {
public:
    virtual ~MenuRewardSink() = default;
    virtual rb::Node* RewardPanel() const = 0;  // RewadPanel; child 1 is the no-video notice
    virtual rb::Node* MenuPanel() const = 0;    // menu_panel, shown after the app-open ad step
    // Sets isLevelReward, then runs _load_level for the level picked beforehand.
    virtual void LevelReward() = 0;
};
