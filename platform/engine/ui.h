#pragma once
// Retained user interface: controls are components on nodes under a canvas.
#include <string>
#include <vector>

#include "platform/engine/scene.h"

namespace rb {

// A pressable control. A click runs onPress at pointer down, then onRelease and onClick
// at pointer up (onClick only when released over the button).
class Button : public Component {
public:
    bool interactable = true;
    std::vector<Call> onPress;
    std::vector<Call> onRelease;
    std::vector<Call> onClick;
    static void describe(TypeBuilder<Button>& t);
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
    void setIsOn(bool on);
    static void describe(TypeBuilder<Toggle>& t);
};

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
    float fontSize = 36;
    static void describe(TypeBuilder<Text>& t);
};

class Ui {
public:
    virtual ~Ui() = default;
    // Presses the control on the node at path exactly as a click would; false when
    // there is no active, interactable control there.
    virtual bool click(Node& n) = 0;
    virtual bool pointerDown(Node& n) = 0;
    virtual bool pointerUp(Node& n) = 0;
    // The last pressed control's node (the currently selected object), or null.
    virtual Node* selected() const = 0;
    virtual void setSelected(Node* n) = 0;
};
Ui& ui();

}  // namespace rb
