/*
 * Adds coins to the saved balance with clamped sums; the one-time payout reuses the plain one and
 * passes its flag write in as the extra write.
 */
#include "game/rewards/RewardPay.h"

#include <climits>

#include "game/flow/SaveData.h"
#include "platform/engine/app.h"
#include "platform/engine/store.h"

namespace rewards {

int addCoins(int balance, int amount) {
    // Summed in a wider type, since an int overflow could not be tested afterwards: INT_MAX + 500
    // arrives whole and is cut to INT_MAX.
    const long long sum = static_cast<long long>(balance) + amount;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

void payCoins(int amount, const std::function<void()>& also) {
    const bool committed = rb::store().transaction([&] {
        if (also) also();
        SaveData::CASH(addCoins(SaveData::CASH(), amount));
    });
    if (!committed) rb::logError("rewards", "a coin payout was not committed (the store said why)");
}

bool payOnce(std::string_view flagKey, int amount) {
    rb::Store& st = rb::store();
    if (st.getInt(flagKey, 0) != 0) return false;
    payCoins(amount, [&] { st.setInt(flagKey, 1); });
    return true;
}

}  // namespace rewards
