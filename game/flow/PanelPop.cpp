#include "game/flow/PanelPop.h"

#include <cmath>

void PanelPop::onEnable() {
    t_ = 0;
    rest_ = node().localScale();
}

void PanelPop::onFrame() {
    t_ += rb::time().deltaTime();
    float u = duration > 0 ? rb::clamp01(t_ / duration) : 1;
    // 0.9 -> 1 + overshoot -> 1 over the duration.
    float s = u < 0.6f ? 0.9f + (0.1f + overshoot) * (u / 0.6f) : 1 + overshoot * (1 - (u - 0.6f) / 0.4f);
    node().setLocalScale(rest_ * s);
    if (u >= 1) {
        node().setLocalScale(rest_);
        setEnabled(false);
    }
}

void PanelPop::describe(rb::TypeBuilder<PanelPop>& t) {
    t.field("duration", &PanelPop::duration).range(0, 10);
    t.field("overshoot", &PanelPop::overshoot).range(0, 1);
}
