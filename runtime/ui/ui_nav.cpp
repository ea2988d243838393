// Keyboard and game-pad navigation of the UI: the arrows move the selected object to the
// nearest control in that direction, Return presses it. Only controls a pointer could
// press at their centre take part, so a panel over the menu hides the menu's buttons.
#include <cmath>
#include <limits>

#include "runtime/input/input_state.h"
#include "runtime/ui/ui_system.h"

namespace rb {

void UiSystem::setNavigation(bool on) {
    navigation_ = on;
    if (!on) navShown_ = false;
}

bool UiSystem::navigable(Node* n) const {
    if (!n || !n->activeInHierarchy()) return false;
    const Button* b = n->get<Button>();
    const Toggle* t = n->get<Toggle>();
    const bool pressable = (b && b->isActiveAndEnabled() && b->interactable) || (t && t->isActiveAndEnabled() && t->interactable);
    if (!pressable) return false;
    const Element* e = elementOf(*n);
    if (!e || e->rect.w <= 0 || e->rect.h <= 0) return false;
    const float k = e->canvas->scaleFactor();
    Vec2 centre{(e->rect.x + e->rect.w / 2) * k, (e->rect.y + e->rect.h / 2) * k};
    if (e->clipped && !e->clip.contains({e->rect.x + e->rect.w / 2, e->rect.y + e->rect.h / 2})) return false;
    // The press at its centre must reach it (through its own children).
    for (Node* hit = const_cast<UiSystem*>(this)->hitTest(centre); hit; hit = hit->parent()) {
        if (hit == n) return true;
        if (hit->get<Button>() || hit->get<Toggle>()) return false;
    }
    return false;
}

void UiSystem::move(Vec2 dir) {
    auto centreOf = [](const Element& e) { return Vec2{e.rect.x + e.rect.w / 2, e.rect.y + e.rect.h / 2}; };
    const Element* from = navigable(selected_) ? elementOf(*selected_) : nullptr;
    Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Element& e : elements_) {
        if (e.node == selected_ || !navigable(e.node)) continue;
        const Vec2 c = centreOf(e);
        float score;
        if (!from) {
            // Nothing selected yet: start at the top-left control.
            score = -c.y * 4 + c.x;
        } else {
            const Vec2 d = c - centreOf(*from);
            const float along = d.x * dir.x + d.y * dir.y;
            if (along <= 1e-3f) continue;
            const float across = std::fabs(d.x * dir.y - d.y * dir.x);
            score = along + across * 2;
        }
        if (score < bestScore) {
            bestScore = score;
            best = e.node;
        }
    }
    if (best) setSelected(best);
}

void UiSystem::navigate(InputState& in) {
    if (!navigation_ || inputBlocked()) return;
    for (int i = 0; i < in.rawTouchCount(); ++i)
        if (in.rawTouch(i).phase == TouchPhase::Began) navShown_ = false;
    struct Arrow {
        Key key;
        Vec2 dir;
    };
    static constexpr Arrow kArrows[] = {
        {Key::Up, {0, 1}}, {Key::Down, {0, -1}}, {Key::Left, {-1, 0}}, {Key::Right, {1, 0}}};
    for (const Arrow& a : kArrows) {
        if (!in.keyDown(a.key)) continue;
        // With nothing selected the first key picks the top-left control.
        move(a.dir);
        navShown_ = true;
        return;
    }
    if (in.keyDown(Key::Return)) {
        if (!navigable(selected_)) {
            move({0, 0});
            navShown_ = true;
            return;
        }
        Node* n = selected_;
        click(*n);
        navShown_ = true;
    }
}

}  // namespace rb
