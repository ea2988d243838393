#pragma once
#include "platform/engine/ui.h"
#include "runtime/core/engine.h"

namespace rb {

class UiSystem : public Ui, public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    bool click(Node& n) override;
    bool pointerDown(Node& n) override;
    bool pointerUp(Node& n) override;
    Node* selected() const override;
    void setSelected(Node* n) override;
    void sceneUnloading() override;
    static void registerTypes();

private:
    ComponentId pressed_{};  // the control held down, if any
    Node* selected_ = nullptr;
    std::uint32_t selectedGen_ = 0;
};

}  // namespace rb
