#pragma once
// The UI: layout of every canvas each frame, pointer routing (touches and the mouse as a
// touch) to the top-most element, the press semantics of buttons and toggles, drags of
// sliders, scroll views and on-screen controls, and drawing through the 2D batcher.
#include <array>
#include <functional>
#include <vector>

#include "platform/engine/ui.h"
#include "runtime/core/engine.h"

namespace rb {

class Slider;
class ScrollView;
class InputState;

class UiSystem : public Ui, public EngineSystem {
public:
    UiSystem();
    ~UiSystem() override;
    bool click(Node& n) override;
    bool pointerDown(Node& n) override;
    bool pointerUp(Node& n) override;
    Node* selected() const override;
    void setSelected(Node* n) override;
    Node* hitTest(Vec2 pixel) override;
    Rect screenRect(const Node& n) override;
    void setInputBlocker(const void* owner, std::function<void(const Touch&)> onTouch) override;
    void clearInputBlocker(const void* owner) override;
    bool inputBlocked() const override { return blockerOwner_ != nullptr; }
    void setNavigation(bool on) override;
    bool navigation() const override { return navigation_; }
    // Whether the selection frame is drawn: after a navigation key, until a pointer.
    bool selectionShown() const { return navigation_ && navShown_ && navigable(selected_); }

    void readInput() override;
    void render() override;
    void sceneUnloading() override;
    // Rasterises the glyphs every label of the new scene can show (its text and the
    // digits counters step through, hidden panels included) and sizes its layout, so
    // text changing later in play neither rasterises nor allocates.
    void sceneLoaded() override;
    static void registerTypes();

    // Lays out every canvas now (done at the start of each frame and before drawing).
    void layoutNow();
    // Node scale (and a held control's pressed look) as a map from laid-out canvas units
    // to drawn ones: drawn = offset + laid * scale.
    struct Scaling {
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
        Rect apply(const Rect& r) const { return {offset.x + r.x * scale.x, offset.y + r.y * scale.y, r.w * scale.x, r.h * scale.y}; }
        // This map after a scale by s about the point p (laid-out units).
        Scaling about(Vec2 p, Vec2 s) const {
            return {{scale.x * s.x, scale.y * s.y}, {offset.x + scale.x * p.x * (1 - s.x), offset.y + scale.y * p.y * (1 - s.y)}};
        }
        bool identity() const { return scale.x == 1 && scale.y == 1 && offset.x == 0 && offset.y == 0; }
    };
    struct Element {
        Node* node;
        const class Canvas* canvas;
        Rect rect;          // canvas units, as drawn
        Rect clip;          // canvas units, when clipped
        bool clipped;
        bool hittable;
        Rect hit;           // canvas units: where it takes presses (a held button's full size)
        Rect laid;          // canvas units, before any scale: text is laid out here
        Scaling scaling;    // laid -> drawn
    };
    const std::vector<Element>& elements() const { return elements_; }
    // How the node's label lays out in its last laid-out rectangle at the canvas's scale:
    // its lines, their height and widest width in canvas units after any shrink to fit,
    // that shrink, and the box its glyphs cover as drawn (lines 0: no shown label, or no
    // font). For checks of the screens; it allocates.
    struct TextFit {
        int lines = 0;
        float height = 0, width = 0;
        float fit = 1;
        Rect ink{};  // canvas units, as drawn (node scale included); empty with no glyph
    };
    TextFit measureText(const Node& n) const;
    double lastCpuMs() const { return cpuMs_; }
    int lastDrawCalls() const { return drawCalls_; }

private:
    void warmNode(Node& n, const Canvas* canvas);
    void warmDraws();
    std::vector<int> warmSizes_;  // pixel size * 2 + bold of the labels seen by warmNode
    struct Pointer {
        bool active = false;
        int touchId = 0;
        ComponentId held{};          // button or toggle pressed by this pointer
        ComponentId dragComp{};      // slider, scroll view or drag handler
        Node* downNode = nullptr;
        Rect rect;
        Vec2 last;
    };
    bool down(Node& n, ComponentId& held);
    bool up(Node& n, ComponentId& held);
    void pointerBegan(const Touch& t);
    void pointerMoved(const Touch& t);
    void pointerEnded(const Touch& t, bool canceled);
    Pointer* findPointer(int id);
    void releaseAll();
    void layoutNode(Node& n, const Canvas& c, const Rect& parent, const Scaling& parentScaling, bool clipped, const Rect& clip);
    const Element* elementOf(const Node& n) const;
    Vec2 toCanvas(const Canvas& c, Vec2 pixel) const;
    void drawElements();
    void drawSelectionFrame();
    // Keyboard and pad navigation (ui_nav.cpp).
    void navigate(InputState& in);
    bool navigable(Node* n) const;
    void move(Vec2 dir);

    ComponentId pressed_{};  // the control held down through the path API, if any
    Node* selected_ = nullptr;
    std::array<Pointer, 10> pointers_{};
    std::vector<Element> elements_;
    std::vector<Canvas*> sortedCanvases_;
    const void* blockerOwner_ = nullptr;
    std::function<void(const Touch&)> blocker_;
    bool navigation_ = true;
    bool navShown_ = false;
    double cpuMs_ = 0;
    int drawCalls_ = 0;
};

// Script verbs: screenshot; probes: selected, rect.
void registerUiScriptVerbs();

// Live canvases, kept by their enable hooks.
std::vector<Canvas*>& liveCanvases();

}  // namespace rb
