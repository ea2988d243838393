#pragma once
// Every change of the coin balance goes through here, so none can wrap a balance near the
// top round to a debt. A payout that is guarded by a flag writes the flag and the coins in
// one store transaction, so a process killed in between can neither pay twice nor mark a
// reward paid that never arrived.
#include <functional>
#include <string_view>

namespace rewards {

// balance + amount, held at the largest balance instead of wrapping round to a debt.
int addCoins(int balance, int amount);

// Adds amount to the coin balance, together with whatever extra writes `also` makes.
void payCoins(int amount, const std::function<void()>& also = {});

// Pays amount once: when the int key reads 0, writes 1 under it and adds the coins, as
// one transaction. True when it paid.
bool payOnce(std::string_view flagKey, int amount);

}  // namespace rewards
