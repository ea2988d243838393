/*
 * Flattens the canvases' node trees into a list of elements and routes touches through it to
 * buttons, toggles, sliders, scroll views and drag handlers. An input pass lays out, dispatches
 * the touches, runs key navigation, then cancels pointers whose touch is gone; rendering lays out
 * once more before drawing. The list is the shared state: parents precede children and lower sort
 * orders precede higher ones, so drawing walks it forwards and hit testing backwards. Layout
 * rebuilds it, so element pointers must not be kept across one. Pressed and dragged components are
 * held by id and resolved again before later use.
 */
#include "runtime/ui/ui_system.h"
#include "runtime/core/service.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/render.h"
#include "platform/onscreen_input.h"
#include "runtime/input/input_state.h"

namespace rb {

namespace {
UiSystem* g_ui = nullptr;
void runAll(const std::vector<Call>& calls) {
    // A binding may change the list's owner (a panel switching itself off): index, don't iterate.
    for (std::size_t i = 0; i < calls.size(); ++i) calls[i].run();
}

// The first enabled match in component order wins. A slider or scroll view that is not
// interactable is still returned; pointerBegan turns it away.
Component* dragTarget(Node& n) {
    for (auto& c : n.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (dynamic_cast<Slider*>(c.get()) || dynamic_cast<ScrollView*>(c.get()) || dynamic_cast<DragHandler*>(c.get()))
            return c.get();
    }
    return nullptr;
}

// A button or toggle counts even while it can't be pressed, so a touch on it stops there instead
// of reaching a control further up the tree.
bool isControl(Node* np) {
    Node& n = *np;
    if (n.get<Button>() || n.get<Toggle>()) return true;
    return dragTarget(n) != nullptr;
}

InputState* inputState() {
    Engine* e = Engine::current();
    return e ? e->system<InputState>() : nullptr;
}

// Rectangles that don't overlap give zero width or height, never a negative size.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Carries a scroll view down the layout recursion to its content node, which may lie several
// levels below it. viewRect is in unscaled layout units, like the content's own rectangle.
struct ScrollContext {
    const Node* content = nullptr;
    ScrollView* view = nullptr;
    Rect viewRect;
};
ScrollContext g_scroll;
}  // namespace

Ui& ui() { return serviceOrStop<Ui>(g_ui, "ui"); }

std::vector<Canvas*>& liveCanvases() {
    // Built on the first call, so a canvas may register itself whatever the order of start-up.
    static std::vector<Canvas*> v;
    return v;
}

UiSystem::UiSystem() {
    g_ui = this;
    // Clearing keeps the capacity, so layouts of up to 1024 elements append without allocating.
    elements_.reserve(1024);
    sortedCanvases_.reserve(16);
}

UiSystem::~UiSystem() {
    // A newer instance may have taken the pointer over; destroying the older one must leave it
    // alone.
    if (g_ui == this) g_ui = nullptr;
}

// ---- presses ----

bool UiSystem::down(Node& n, ComponentId& held) {
    if (!n.activeInHierarchy()) return false;
    if (auto* b = n.get<Button>(); b && b->isActiveAndEnabled() && b->interactable) {
        // The id and the held flag are set before the bindings run, so onPress sees the button as
        // pressed. b is not read after them.
        held = b->id();
        b->held_ = true;
        setSelected(&n);
        runAll(b->onPress);
        return true;
    }
    if (auto* t = n.get<Toggle>(); t && t->isActiveAndEnabled() && t->interactable) {
        // Nothing is called yet: a toggle's onPress bindings wait for the release in up.
        held = t->id();
        t->held_ = true;
        setSelected(&n);
        return true;
    }
    return false;
}

bool UiSystem::up(Node& n, ComponentId& heldId) {
    Engine* e = Engine::current();
    Component* held = e ? e->resolve(heldId) : nullptr;
    // Cleared before any binding runs, so a new press made from inside a callback is not wiped
    // afterwards.
    heldId = {};
    if (!held) return false;
    if (auto* b = dynamic_cast<Button*>(held)) {
        b->held_ = false;
        runAll(b->onRelease);
        // onRelease runs wherever the press ends; onClick also needs the release over the same
        // node and a button still usable after the onRelease bindings.
        if (&b->node() == &n && b->isActiveAndEnabled() && b->interactable) runAll(b->onClick);
        return true;
    }
    if (auto* t = dynamic_cast<Toggle*>(held)) {
        t->held_ = false;
        if (&t->node() != &n || !t->isActiveAndEnabled() || !t->interactable) return false;
        runAll(t->onPress);          // sees the state from before the press
        t->setIsOn(!t->isOn);
        runAll(t->onValueChanged);
        return true;
    }
    return false;
}

bool UiSystem::pointerDown(Node& n) {
    if (inputBlocked()) return false;
    // pressed_ is separate from the ids the touch pointers hold, so a click made from code or keys
    // doesn't replace a finger's press.
    return down(n, pressed_);
}

// Not stopped by the input blocker, so a press taken before an overlay opened can still be ended.
bool UiSystem::pointerUp(Node& n) { return up(n, pressed_); }

bool UiSystem::click(Node& n) {
    if (!pointerDown(n)) return false;
    return pointerUp(n);
}

Node* UiSystem::selected() const { return selected_; }
void UiSystem::setSelected(Node* n) { selected_ = n; }

void UiSystem::sceneUnloading() {
    if (selected_ && !selected_->persistent()) selected_ = nullptr;
    // Each scene starts navigable; one that drives with the arrows says so again.
    navigation_ = true;
    navShown_ = false;
    pressed_ = {};
    // Unlike releaseAll, this resets the pointers without calling dragEnd on their handlers.
    for (auto& p : pointers_) p = Pointer{};
    // The entries point at nodes of the scene being unloaded.
    elements_.clear();
}

void UiSystem::setInputBlocker(const void* owner, std::function<void(const Touch&)> onTouch) {
    if (!owner) return;
    // While input is blocked, touches go to the blocker and not to pointerEnded, so held looks and
    // drags must be finished here first.
    releaseAll();
    blockerOwner_ = owner;
    blocker_ = std::move(onTouch);
    // At once, not at the next input read: the rest of this frame is under the overlay.
    if (InputState* in = inputState()) in->setHidden(true);
}

void UiSystem::clearInputBlocker(const void* owner) {
    // When a second owner has replaced the first, a late call from the first must not lift the
    // newer block.
    if (owner != blockerOwner_) return;
    blockerOwner_ = nullptr;
    blocker_ = nullptr;
    // Touches held through the overlay must not land on the UI below when it closes.
    if (InputState* in = inputState())
        for (int i = 0; i < in->rawTouchCount(); ++i) {
            Touch t = in->rawTouch(i);
            // Frees the touch's old slot before the loop below claims one, so no id sits in two.
            // The claimed slot has no downNode: moves are ignored, and the end just frees it.
            if (Pointer* p = findPointer(t.id)) *p = Pointer{};
            for (auto& p : pointers_)
                if (!p.active) { p.active = true; p.touchId = t.id; p.downNode = nullptr; break; }
        }
}

// ---- layout ----

float Canvas::scaleFactor() const {
    Vec2 s = screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Blending logarithms gives a geometric mean, so double and half cancel out. With reference
    // 1920 by 1080 and screen 3840 by 1080, lw is 1 and lh is 0; a match of 0.5 gives 2^0.5, about
    // 1.41 pixels per canvas unit.
    float lw = std::log2(s.x / referenceResolution.x), lh = std::log2(s.y / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * clamp01(matchWidthOrHeight));
}

Vec2 Canvas::size() const {
    Vec2 s = screenSize();
    float k = scaleFactor();
    return {s.x / k, s.y / k};
}

void Canvas::onEnable() {
    auto& v = liveCanvases();
    // A second entry would lay out and draw the canvas twice.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Canvas::onDisable() {
    auto& v = liveCanvases();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// The anchors mark a span of the parent, size is added to that span, and pos shifts the pivot. In
// a parent 800 wide with pivot 0.5, anchors 0.5 and 0.5 with size 200 give x 300 and width 200;
// anchors 0 and 1 with size -40 give x 20 and width 760.
Rect RectTransform::layout(const Rect& p, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    float ax0 = p.x + p.w * aMin.x, ay0 = p.y + p.h * aMin.y;
    float ax1 = p.x + p.w * aMax.x, ay1 = p.y + p.h * aMax.y;
    float w = (ax1 - ax0) + size.x, h = (ay1 - ay0) + size.y;
    float px = ax0 + (ax1 - ax0) * pivot.x + pos.x, py = ay0 + (ay1 - ay0) * pivot.y + pos.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

namespace {
// A node's own scale in the plane of the canvas; a broken value draws at full size.
Vec2 uiScaleOf(const Node& n) {
    const Vec3 s = n.localScale();
    // A negative scale becomes 0, collapsing the node instead of mirroring it; only NaN and
    // infinity become 1.
    auto ok = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 1.0f; };
    return {ok(s.x), ok(s.y)};
}
}  // namespace

// Positions are worked out unscaled, with the accumulated scaling passed alongside, so children
// are anchored to the parent's unscaled rectangle. clip is already in scaled canvas units. An
// inactive node drops its whole subtree from the list.
void UiSystem::layoutNode(Node& n, const Canvas& c, const Rect& parent, const Scaling& parentScaling, bool clipped,
                          const Rect& clip) {
    if (!n.activeInHierarchy()) return;
    Rect r = parent;
    RectTransform* rt = n.get<RectTransform>();
    // The canvas's own node keeps the full canvas rectangle; its RectTransform and scale are not
    // applied.
    const bool root = &n == &c.node();
    if (rt && !root) r = RectTransform::layout(parent, rt->anchorMin, rt->anchorMax, rt->pivot, rt->position, rt->size);
    if (g_scroll.content == &n) {
        // At position 1 the content stays where its anchors put it, and at 0 it rises by the whole
        // overflow. Content 1000 tall in a view of 400 overflows by 600, so position 0.25 raises
        // it by 450.
        float overflow = std::max(0.0f, r.h - g_scroll.viewRect.h);
        r.y += (1 - g_scroll.view->verticalNormalizedPosition) * overflow;
    }
    // The node's scale about its pivot, children with it; it is drawn and hit-tested so.
    Scaling own = parentScaling;
    if (!root) {
        const Vec2 s = uiScaleOf(n);
        if (s.x != 1 || s.y != 1) {
            const Vec2 pv = rt ? rt->pivot : Vec2{0.5f, 0.5f};
            own = own.about({r.x + r.w * pv.x, r.y + r.h * pv.y}, s);
        }
    }
    // Must be taken before the pressed scale joins own, or a held button would shrink away from
    // the finger near its edge.
    const Rect hit = own.apply(r);
    // Pressed look of a held button or toggle: smaller about the centre, children with
    // it, while it still takes the release over its full size.
    float pressed = 1;
    if (auto* b = n.get<Button>(); b && b->held_ && b->interactable) pressed = b->pressedScale;
    else if (auto* t = n.get<Toggle>(); t && t->held_ && t->interactable) pressed = t->pressedScale;
    // Only shrinking is honoured, and never below half: 0.3 draws at 0.5, while 1.2 changes
    // nothing.
    if (pressed < 1) {
        const float s = std::max(0.5f, pressed);
        own = own.about(r.center(), {s, s});
    }
    const Rect drawn = own.apply(r);
    if (rt) rt->rect_ = drawn;
    bool hittable = false;
    if (auto* im = n.get<Image>(); im && im->enabled() && im->raycastTarget) hittable = true;
    if (auto* tx = n.get<Text>(); tx && tx->enabled() && tx->raycastTarget) hittable = true;
    if (!hittable && isControl(&n)) hittable = true;
    // Added before the children, so they draw over it and are hit first. r is stored unscaled
    // beside own so that text is laid out once and scaled as it is drawn.
    elements_.push_back({&n, &c, drawn, clip, clipped, hittable, hit, r, own});

    ScrollContext saved = g_scroll;
    bool childClipped = clipped;
    Rect childClip = clip;
    if (auto* sv = n.get<ScrollView>(); sv && sv->isActiveAndEnabled()) {
        Rect view = r;
        // A viewport counts only as a direct child, because its rectangle is computed here from r;
        // otherwise the scroll view's own rectangle is the view.
        if (sv->viewport && sv->viewport != &n && sv->viewport->parent() == &n)
            if (auto* vrt = sv->viewport->get<RectTransform>())
                view = RectTransform::layout(r, vrt->anchorMin, vrt->anchorMax, vrt->pivot, vrt->position, vrt->size);
        const Rect shownView = own.apply(view);
        childClip = clipped ? intersect(clip, shownView) : shownView;
        childClipped = true;
        // The overflow is measured with the unscaled view, while the clip above uses the scaled
        // one.
        g_scroll = {sv->content, sv, view};
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        Node* ch = n.child(i);
        if (ch->get<Canvas>()) continue;  // a nested canvas lays itself out
        layoutNode(*ch, c, r, own, childClipped, childClip);
    }
    // Siblings that follow must not see this scroll view, and an outer one must be back in force
    // after a nested one.
    g_scroll = saved;
}

void UiSystem::layoutNow() {
    elements_.clear();
    // Sorting a copy leaves the live list in the order canvases were enabled, which decides
    // between equal sort orders.
    sortedCanvases_.assign(liveCanvases().begin(), liveCanvases().end());
    // Insertion sort: stable and allocation-free for the handful of canvases.
    for (std::size_t i = 1; i < sortedCanvases_.size(); ++i)
        for (std::size_t j = i; j > 0 && sortedCanvases_[j]->sortOrder < sortedCanvases_[j - 1]->sortOrder; --j)
            std::swap(sortedCanvases_[j], sortedCanvases_[j - 1]);
    for (Canvas* c : sortedCanvases_) {
        Vec2 s = c->size();
        layoutNode(c->node(), *c, {0, 0, s.x, s.y}, Scaling{}, false, {});
    }
}

const UiSystem::Element* UiSystem::elementOf(const Node& n) const {
    // A linear search, null for a node outside the last layout. The result dies with the next
    // layoutNow.
    for (auto& e : elements_)
        if (e.node == &n) return &e;
    return nullptr;
}

Vec2 UiSystem::toCanvas(const Canvas& c, Vec2 pixel) const {
    float k = c.scaleFactor();
    return {pixel.x / k, pixel.y / k};
}

Node* UiSystem::hitTest(Vec2 pixel) {
    // Last drawn is first tested. Elements that are not hittable let the touch through to what
    // lies beneath.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (!it->hittable) continue;
        Vec2 p = toCanvas(*it->canvas, pixel);
        if (!it->hit.contains(p) || (it->clipped && !it->clip.contains(p))) continue;
        return it->node;
    }
    return nullptr;
}

Rect UiSystem::screenRect(const Node& n) {
    // Lays out afresh, so changes made earlier in the frame count. Element pointers taken before
    // this call become invalid.
    layoutNow();
    const Element* e = elementOf(n);
    if (!e) return {};
    float k = e->canvas->scaleFactor();
    return {e->rect.x * k, e->rect.y * k, e->rect.w * k, e->rect.h * k};
}

// ---- pointers ----

UiSystem::Pointer* UiSystem::findPointer(int id) {
    for (auto& p : pointers_)
        if (p.active && p.touchId == id) return &p;
    return nullptr;
}

void UiSystem::releaseAll() {
    Engine* e = Engine::current();
    for (auto& p : pointers_) {
        if (!p.active) continue;
        // The press is dropped silently: the held look goes, but neither onRelease nor onClick
        // runs. A drag handler does get its dragEnd.
        if (Component* c = e ? e->resolve(p.held) : nullptr)
            if (auto* b = dynamic_cast<Button*>(c)) b->held_ = false;
            else if (auto* t = dynamic_cast<Toggle*>(c)) t->held_ = false;
        if (Component* c = e ? e->resolve(p.dragComp) : nullptr)
            if (auto* d = dynamic_cast<DragHandler*>(c)) d->dragEnd(p.last, p.rect);
        p = Pointer{};
    }
}

void UiSystem::pointerBegan(const Touch& t) {
    Pointer* p = findPointer(t.id);
    if (!p)
        for (auto& q : pointers_)
            if (!q.active) { p = &q; break; }
    // With all slots taken the touch is ignored until it ends, since later phases find no pointer
    // for it.
    if (!p) return;
    *p = Pointer{};
    // The slot is claimed before the hit test, so a touch that starts on empty space stays tracked
    // without a node and can't press a control it slides onto.
    p->active = true;
    p->touchId = t.id;
    Node* hit = hitTest(t.position);
    if (!hit) return;
    // The top-most element takes the press; it goes to the nearest control above it.
    Node* n = hit;
    while (n && !isControl(n)) n = n->parent();
    if (!n) return;
    const Element* el = elementOf(*n);
    p->rect = el ? el->rect : Rect{};
    p->last = el ? toCanvas(*el->canvas, t.position) : t.position;
    p->downNode = n;
    // A usable button or toggle wins over a drag component on the same node; an unusable one lets
    // the drag have the touch.
    if (down(*n, p->held)) return;
    Component* d = dragTarget(*n);
    if (!d) return;
    p->dragComp = d->id();
    if (auto* s = dynamic_cast<Slider*>(d)) {
        if (!s->interactable) { p->dragComp = {}; return; }
        setSelected(n);
        // The value jumps to the touched point: with x 100, width 200 and range 0 to 10, a touch
        // at 150 sets 2.5.
        if (p->rect.w > 0) s->setValue(s->minValue + (s->maxValue - s->minValue) * clamp01((p->last.x - p->rect.x) / p->rect.w));
    } else if (auto* sv = dynamic_cast<ScrollView*>(d)) {
        if (!sv->interactable) { p->dragComp = {}; return; }
        setSelected(n);
    } else if (auto* h = dynamic_cast<DragHandler*>(d)) {
        setSelected(n);
        h->dragBegin(p->last, p->rect);
    }
}

void UiSystem::pointerMoved(const Touch& t) {
    Pointer* p = findPointer(t.id);
    if (!p || !p->downNode) return;
    Engine* e = Engine::current();
    Component* d = e ? e->resolve(p->dragComp) : nullptr;
    if (!d) return;
    const Element* el = elementOf(*p->downNode);
    // Refreshed on each move, since the control may have moved or changed size under the finger.
    if (el) p->rect = el->rect;
    Vec2 pos = el ? toCanvas(*el->canvas, t.position) : t.position;
    Vec2 delta = pos - p->last;
    p->last = pos;
    if (auto* s = dynamic_cast<Slider*>(d)) {
        if (p->rect.w > 0) s->setValue(s->minValue + (s->maxValue - s->minValue) * clamp01((pos.x - p->rect.x) / p->rect.w));
    } else if (auto* sv = dynamic_cast<ScrollView*>(d)) {
        const Element* ce = sv->content ? elementOf(*sv->content) : nullptr;
        float overflow = ce ? ce->rect.h - p->rect.h : 0;
        // Dividing by the overflow makes unscaled content follow the finger: with 600 of overflow,
        // dragging up 60 lowers the position by 0.1, which raises the content by 60. Content that
        // fits doesn't scroll.
        if (overflow > 0) sv->verticalNormalizedPosition = clamp01(sv->verticalNormalizedPosition - delta.y / overflow);
    } else if (auto* h = dynamic_cast<DragHandler*>(d)) {
        h->drag(pos, delta, p->rect);
    }
}

void UiSystem::pointerEnded(const Touch& t, bool canceled) {
    Pointer* p = findPointer(t.id);
    if (!p) return;
    Engine* e = Engine::current();
    // A drag handler is told of the end even on a cancel, at the last position a move reported.
    if (Component* d = e ? e->resolve(p->dragComp) : nullptr)
        if (auto* h = dynamic_cast<DragHandler*>(d)) h->dragEnd(p->last, p->rect);
    if (e && e->resolve(p->held)) {
        Node* over = canceled ? nullptr : hitTest(t.position);
        while (over && !isControl(over)) over = over->parent();
        // Stands in when the release is over no control. It owns no held component, so up clears
        // the held look and runs a button's onRelease but neither clicks nor flips a toggle.
        Node dummy("(none)");
        up(over ? *over : dummy, p->held);
    }
    *p = Pointer{};
}

void UiSystem::readInput() {
    InputState* in = inputState();
    // Runs even without an input system, so the element list is fresh for other callers.
    layoutNow();
    if (!in) return;
    in->setHidden(inputBlocked());
    for (int i = 0; i < in->rawTouchCount(); ++i) {
        Touch t = in->rawTouch(i);
        // Asked again for each touch, because handling an earlier one may have opened an overlay.
        if (inputBlocked()) {
            if (blocker_) blocker_(t);
            continue;
        }
        switch (t.phase) {
            case TouchPhase::Began: pointerBegan(t); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: pointerMoved(t); break;
            case TouchPhase::Ended: pointerEnded(t, false); break;
            case TouchPhase::Canceled: pointerEnded(t, true); break;
        }
    }
    navigate(*in);
    // A pointer whose touch vanished without an end (focus lost) is released.
    for (auto& p : pointers_) {
        if (!p.active) continue;
        bool seen = false;
        for (int i = 0; i < in->rawTouchCount() && !seen; ++i) seen = in->rawTouch(i).id == p.touchId;
        if (!seen) {
            // The position stays at its default, which is harmless because a canceled end skips
            // the hit test.
            Touch t;
            t.id = p.touchId;
            t.phase = TouchPhase::Canceled;
            pointerEnded(t, true);
        }
    }
}

void UiSystem::render() {
    auto t0 = std::chrono::steady_clock::now();
    // Bindings and other code may have changed the tree since readInput, so the earlier list can't
    // be drawn as it is.
    layoutNow();
    drawElements();
    cpuMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace rb
