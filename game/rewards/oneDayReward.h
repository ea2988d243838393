#pragma once
// The 24-hour coin reward: a button and a text on the screen the scene puts it on.
// While the next reward is not due the text counts the wait down once a second and the
// button cannot be pressed; once due it reads "Collect Reward!!" and the button works.
#include <cstdint>

#include "game/rewards/DateTimeExtension.h"
#include "platform/engine.h"
#include "platform/engine/ui.h"

class oneDayReward : public rb::Component {
public:
    rb::Text* txt_timer = nullptr;     ///< countdown or the collect prompt
    rb::Node* RewardButton = nullptr;  ///< carries the collect button

    static constexpr int kCoins = 500;
    static constexpr std::int64_t kWaitMinutes = 1440;

    void onStart() override;

    // The countdown; ends once the reward is due.
    rb::Sequence CheckTimer();
    // Collects: the next reward 1440 minutes from now, 500 coins, the countdown again.
    void GetReward();

    // The countdown text of a remaining wait: hours, minutes and seconds without leading
    // zeros ("1:2:3"); a wait of a day or more shows all its hours ("30:0:0"). Writes at
    // most 31 characters and a terminating zero into out.
    static void formatRemaining(std::int64_t remainingMs, char (&out)[32]);

    static void describe(rb::TypeBuilder<oneDayReward>& t);

private:
    void startCheckTimer();
    void setInteractable(bool on);
    void showText(const char* s);
};
