#include "game/flow/PanelPop.h"

#include <cmath>

namespace {
constexpr float kStart = 0.9f;  // of the panel's size, when the pop begins
}

void PanelPop::onEnable() {
    t_ = 0;
    rest_ = node().localScale();
    popping_ = true;
    // From this very frame: drawn at rest first, it would jump down before it grows.
    node().setLocalScale(rest_ * (duration > 0 ? kStart : 1.0f));
}

void PanelPop::onDisable() {
    // Switched off part-way (the panel closed under it): the panel keeps its own size.
    if (popping_) node().setLocalScale(rest_);
    popping_ = false;
}

void PanelPop::onFrame() {
    t_ += rb::time().deltaTime();
    float u = duration > 0 ? rb::clamp01(t_ / duration) : 1;
    // 0.9 -> 1 + overshoot -> 1 over the duration.
    float s = u < 0.6f ? kStart + (1 - kStart + overshoot) * (u / 0.6f) : 1 + overshoot * (1 - (u - 0.6f) / 0.4f);
    node().setLocalScale(rest_ * s);
    if (u >= 1) setEnabled(false);
}

void PanelPop::describe(rb::TypeBuilder<PanelPop>& t) {
    t.field("duration", &PanelPop::duration).range(0, 10);
    t.field("overshoot", &PanelPop::overshoot).range(0, 1);
}
