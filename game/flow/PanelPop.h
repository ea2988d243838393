#pragma once
#include "platform/engine.h"

// The win panel's finishing flourish: once enabled, the node grows from a little
// under its size to a little over and settles, then the component switches itself off
// (the UI draws and hit-tests the panel, children included, at the node's scale).
class PanelPop : public rb::Component {
public:
    float duration = 0.35f;     ///< seconds
    float overshoot = 0.08f;    ///< fraction of the size at the peak

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    static void describe(rb::TypeBuilder<PanelPop>& t);

private:
    float t_ = 0;
    rb::Vec3 rest_{1, 1, 1};
    bool popping_ = false;
};
