#pragma once
// Retained user interface: controls are components on nodes under a canvas. Positions
// are in canvas units (the reference resolution, 1920x1080 by default) from the
// bottom-left; the canvas scales them to the window.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/scene.h"

namespace rb {



struct Rect {
    float x = 0, y = 0, w = 0, h = 0;   // bottom-left corner and size
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool operator==(const Rect&) const = default;
};

// Root of a UI tree. Its scale follows the window: 1 at the reference resolution;
// matchWidthOrHeight 0 follows the width, 1 the height, between blends the two.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;                    ///< higher draws on top and takes input first

    float scaleFactor() const;            ///< window pixels per canvas unit
    Vec2 size() const;                    ///< the canvas in canvas units
    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<Canvas>& t);
};

// Placement inside the parent's rectangle. The anchors are fractions of the parent;
// when both anchors coincide, size is the rectangle's size, otherwise it is added to
// the stretch between them. position moves the pivot from the anchors' point.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};                  ///< canvas units
    Vec2 size{100, 100};                  ///< canvas units

    // The rectangle from the last layout, in canvas units.
    const Rect& rect() const { return rect_; }
    static Rect layout(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);
    static void describe(TypeBuilder<RectTransform>& t);

    Rect rect_;
};

// A coloured (optionally textured) rectangle. fillMethod "horizontal", "vertical" or
// "radial" shows only fillAmount of it: horizontal from the left (fillOrigin 1: from the
// right), vertical from the bottom (1: top), radial clockwise from the top.
class Image : public Component {
public:
    Color color = Color::white();
    Texture* texture = nullptr;
    std::string fillMethod = "none";
    float fillAmount = 1;
    int fillOrigin = 0;
    bool clockwise = true;
    bool raycastTarget = true;            ///< takes pointer presses (and blocks those below)
    void SetFillAmount(float v) { fillAmount = clamp01(v); }
    static void describe(TypeBuilder<Image>& t);
};

// A pressable control. A click runs onPress at pointer down, then onRelease and onClick
// at pointer up (onClick only when released over the button).
class Button : public Component {
public:
    bool interactable = true;
    std::vector<Call> onPress;
    std::vector<Call> onRelease;
    std::vector<Call> onClick;
    // Tint of the image on the button's node (or targetGraphic) by state.
    Image* targetGraphic = nullptr;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // While held the button and its children are drawn this much smaller about their
    // centre, so a press shows under the finger; it still takes presses over its full size.
    float pressedScale = 0.92f;
    bool isHeld() const { return held_; }
    static void describe(TypeBuilder<Button>& t);

    bool held_ = false;
};

// A switch. Its onPress bindings run before it changes its own state, so a handler
// sees the state from before the press; onValueChanged runs after.
class Toggle : public Component {
public:
    bool interactable = true;
    bool isOn = true;
    Node* onGraphic = nullptr;   // shown while on
    std::vector<Call> onPress;
    std::vector<Call> onValueChanged;
    float pressedScale = 0.92f;  ///< drawn this much smaller while held, as a button
    bool isHeld() const { return held_; }
    void setIsOn(bool on);
    void onStart() override;
    static void describe(TypeBuilder<Toggle>& t);

    bool held_ = false;
};

struct TextLayout;

// Text in a rectangle. Colour tags: "<color=green>3</color>", "<color=#ff8800>..".
class Text : public Component {
public:
    Text();
    ~Text() override;
    std::string text;
    Color color = Color::white();
    float fontSize = 36;
    // "upperLeft", "upperCenter", "upperRight", "middleLeft", "middleCenter",
    // "middleRight", "lowerLeft", "lowerCenter", "lowerRight".
    std::string alignment = "middleCenter";
    bool wrap = true;
    bool bold = false;
    bool richText = true;
    bool raycastTarget = false;
    // A line wider than the rectangle is drawn smaller, about the alignment's point, until
    // it fits (never below half size): an amount that can grow stays on its backdrop.
    bool shrinkToFit = false;
    void SetText(const std::string& t) { text = t; }
    static void describe(TypeBuilder<Text>& t);

    std::unique_ptr<TextLayout> layout_;   // renderer's cache
};

// A value between minValue and maxValue set by dragging across the control. The fill
// node's anchors (and the handle's) follow the value.
class Slider : public Component {
public:
    bool interactable = true;
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    Node* fillRect = nullptr;
    Node* handleRect = nullptr;
    // Bindings whose operation takes a float receive the new value; others their own argument.
    std::vector<Call> onValueChanged;
    float normalizedValue() const;
    void setValue(float v);               ///< clamps, moves fill and handle, runs onValueChanged
    void setValueWithoutNotify(float v);
    void SetValue(float v) { setValue(v); }
    void onStart() override;
    static void describe(TypeBuilder<Slider>& t);
};

// Vertical scrolling of content inside the viewport (clipped to it). 1 shows the top of
// the content, 0 the bottom; values outside 0..1 are kept as given.
class ScrollView : public Component {
public:
    Node* content = nullptr;
    Node* viewport = nullptr;             ///< default: this node
    float verticalNormalizedPosition = 1;
    bool interactable = true;
    void setVerticalNormalizedPosition(float v) { verticalNormalizedPosition = v; }
    static void describe(TypeBuilder<ScrollView>& t);
};

// A control that follows a dragging pointer (sliders, scroll views, the steering
// wheel). Points are in canvas units.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void dragBegin(Vec2 point, const Rect& rect) = 0;
    virtual void drag(Vec2 point, Vec2 delta, const Rect& rect) = 0;
    virtual void dragEnd(Vec2 point, const Rect& rect) = 0;
};

class Ui {
public:
    virtual ~Ui() = default;
    // Presses the control on the node at path exactly as a click would; false when
    // there is no active, interactable control there (or input is blocked).
    virtual bool click(Node& n) = 0;
    virtual bool pointerDown(Node& n) = 0;
    virtual bool pointerUp(Node& n) = 0;
    // The last pressed control's node (the currently selected object), or null.
    virtual Node* selected() const = 0;
    virtual void setSelected(Node* n) = 0;

    // The node whose element is top-most at a window pixel (bottom-left origin), or null.
    virtual Node* hitTest(Vec2 pixel) = 0;
    // The element's rectangle in window pixels.
    virtual Rect screenRect(const Node& n) = 0;

    // A full-screen overlay (an ad, a share sheet) takes every pointer: while set, the
    // UI and the game see no touches and clicks by path fail; touches go to onTouch.
    virtual void setInputBlocker(const void* owner, std::function<void(const Touch&)> onTouch) = 0;
    virtual void clearInputBlocker(const void* owner) = 0;
    virtual bool inputBlocked() const = 0;

    // Arrow keys (and a pad's d-pad) move the selection between the controls a pointer
    // could press, Return (a pad's A) presses it, with a frame drawn round it. On by
    // default; a screen that uses the arrows for something else turns it off.
    virtual void setNavigation(bool on) = 0;
    virtual bool navigation() const = 0;
};
Ui& ui();

}  // namespace rb
