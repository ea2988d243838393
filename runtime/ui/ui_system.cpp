#include "runtime/ui/ui_system.h"

namespace rb {

namespace {
UiSystem* g_ui = nullptr;
void runAll(const std::vector<Call>& calls) {
    // A binding may change the list's owner (a panel switching itself off): copy first.
    for (std::size_t i = 0; i < calls.size(); ++i) calls[i].run();
}
}  // namespace

Ui& ui() { return *g_ui; }

void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("onPress", &Button::onPress);
    t.field("onRelease", &Button::onRelease);
    t.field("onClick", &Button::onClick);
}

void Toggle::setIsOn(bool on) {
    if (isOn == on) return;
    isOn = on;
    if (onGraphic) onGraphic->setActive(on);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    t.field("interactable", &Toggle::interactable);
    t.field("isOn", &Toggle::isOn);
    t.field("onGraphic", &Toggle::onGraphic);
    t.field("onPress", &Toggle::onPress);
    t.field("onValueChanged", &Toggle::onValueChanged);
}

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("color", &Text::color);
    t.field("fontSize", &Text::fontSize).range(1, 1000);
}

void UiSystem::registerTypes() {
    registerComponent<Button>("Button");
    registerComponent<Toggle>("Toggle");
    registerComponent<Text>("Text");
}

UiSystem::UiSystem() { g_ui = this; }
UiSystem::~UiSystem() {
    if (g_ui == this) g_ui = nullptr;
}

bool UiSystem::pointerDown(Node& n) {
    if (!n.activeInHierarchy()) return false;
    if (auto* b = n.get<Button>(); b && b->isActiveAndEnabled() && b->interactable) {
        pressed_ = b->id();
        setSelected(&n);
        runAll(b->onPress);
        return true;
    }
    if (auto* t = n.get<Toggle>(); t && t->isActiveAndEnabled() && t->interactable) {
        pressed_ = t->id();
        setSelected(&n);
        return true;
    }
    return false;
}

bool UiSystem::pointerUp(Node& n) {
    Engine* e = Engine::current();
    Component* held = e ? e->resolve(pressed_) : nullptr;
    pressed_ = {};
    if (!held) return false;
    if (auto* b = dynamic_cast<Button*>(held)) {
        runAll(b->onRelease);
        if (&b->node() == &n && b->isActiveAndEnabled() && b->interactable) runAll(b->onClick);
        return true;
    }
    if (auto* t = dynamic_cast<Toggle*>(held)) {
        if (&t->node() != &n || !t->isActiveAndEnabled() || !t->interactable) return false;
        runAll(t->onPress);          // sees the state from before the press
        t->setIsOn(!t->isOn);
        runAll(t->onValueChanged);
        return true;
    }
    return false;
}

bool UiSystem::click(Node& n) {
    if (!pointerDown(n)) return false;
    return pointerUp(n);
}

Node* UiSystem::selected() const {
    // The selected node may have been destroyed with its scene.
    return selected_;
}

void UiSystem::setSelected(Node* n) { selected_ = n; }

void UiSystem::sceneUnloading() {
    if (selected_ && !selected_->persistent()) selected_ = nullptr;
    pressed_ = {};
}

}  // namespace rb
