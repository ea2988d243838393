#include "game/rewards/oneDayReward.h"

#include <cstdio>

#include "game/menu/MainMenu.h"
#include "game/rewards/RewardPay.h"

namespace {
constexpr const char* kSavedDate = "SavedDate";
constexpr const char* kCollect = "Collect Reward!!";
}  // namespace

void oneDayReward::formatRemaining(std::int64_t ms, char (&out)[32]) {
    // Components truncate toward zero, so an overrun reads 0:0:-2.
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 % 60;
    const long long seconds = ms / 1000 % 60;
    std::snprintf(out, sizeof out, "%lld:%lld:%lld", hours, minutes, seconds);
}

void oneDayReward::onStart() { startCheckTimer(); }

void oneDayReward::startCheckTimer() { startSequence(CheckTimer()); }

void oneDayReward::setInteractable(bool on) {
    if (auto* b = RewardButton ? RewardButton->get<rb::Button>() : nullptr) b->interactable = on;
}

void oneDayReward::showText(const char* s) {
    if (txt_timer && txt_timer->text != s) txt_timer->text = s;
}

rb::Sequence oneDayReward::CheckTimer() {
    const LocalDateTime saved = DateTimeExtension::GetSavedDate(kSavedDate);
    std::int64_t remaining = saved - DateTimeExtension::now();
    setInteractable(!(remaining > 0));  // total minutes > 0 exactly when any time is left
    if (MainMenu* m = MainMenu::_instance) m->refreshDayRewardCoin();
    char buf[32];
    // The test uses the value of the pass before, so the pass that first finds no time
    // left still shows it and waits its second.
    while (remaining > 0) {
        remaining = saved - DateTimeExtension::now();
        formatRemaining(remaining, buf);
        showText(buf);
        co_await rb::seconds(1);
    }
    if (RewardButton) RewardButton->setActive(true);
    setInteractable(true);
    showText(kCollect);
    if (MainMenu* m = MainMenu::_instance) m->refreshDayRewardCoin();
}

void oneDayReward::GetReward() {
    // The next due moment and the coins in one transaction: a kill cannot pay twice.
    rewards::payCoins(kCoins, [] {
        DateTimeExtension::SaveDate(DateTimeExtension::now() + kWaitMinutes * DateTimeExtension::kMinute, kSavedDate);
    });
    stopAllSequences();
    startCheckTimer();
}

void oneDayReward::describe(rb::TypeBuilder<oneDayReward>& t) {
    t.field("txt_timer", &oneDayReward::txt_timer);
    t.field("RewardButton", &oneDayReward::RewardButton);
    t.op("GetReward", &oneDayReward::GetReward);
}
