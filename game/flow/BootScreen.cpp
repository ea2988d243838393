/*
 * Runs its own clock against the loader's LoadingTime, so the bar shows time passed, not work
 * done; the texts are rewritten only when their value changes.
 */
#include "game/flow/BootScreen.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/introLoader.h"

void BootScreen::onFrame() {
    elapsed_ += rb::time().deltaTime();
    const float wait = loader ? loader->LoadingTime : 0;
    // With no loader or a zero wait the bar is full at once, and nothing divides by zero.
    const float done = wait > 0 ? std::clamp(elapsed_ / wait, 0.0f, 1.0f) : 1.0f;
    if (bar) bar->SetFillAmount(done);
    // Truncated, so 0.999 still reads 99%.
    const int pct = static_cast<int>(done * 100);
    if (percent && pct != shownPercent_) {
        // Short enough to stay in the string's own buffer: no allocation per change.
        char buf[8];
        std::snprintf(buf, sizeof buf, "%d%%", pct);
        percent->text = buf;
        shownPercent_ = pct;
    }
    if (tip && !tips.empty()) {
        // At 5 seconds a tip, 16 s with 3 tips gives 3 % 3 = 0, the first again.
        const int i = static_cast<int>(elapsed_ / std::max(tipSeconds, 0.1f)) % static_cast<int>(tips.size());
        if (i != shownTip_) {
            tip->text = tips[static_cast<std::size_t>(i)];
            shownTip_ = i;
        }
    }
}

void BootScreen::describe(rb::TypeBuilder<BootScreen>& t) {
    t.field("loader", &BootScreen::loader);
    t.field("bar", &BootScreen::bar);
    t.field("percent", &BootScreen::percent);
    t.field("tip", &BootScreen::tip);
    t.field("tips", &BootScreen::tips);
    t.field("tipSeconds", &BootScreen::tipSeconds).range(0.1, 600);
}
