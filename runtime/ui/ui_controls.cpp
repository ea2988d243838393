// Field tables of the UI types and the behaviour of the value controls.
#include "platform/onscreen_input.h"
#include "runtime/input/key_action.h"
#include "runtime/ui/ui_system.h"

namespace rb {

// In these tables the name is given apart from the member pointer, so renaming a member in C++
// does not change the name it is listed under.
void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1);
    t.field("sortOrder", &Canvas::sortOrder);
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("position", &RectTransform::position);
    t.field("size", &RectTransform::size);
}

void Image::describe(TypeBuilder<Image>& t) {
    t.field("color", &Image::color);
    t.field("texture", &Image::texture);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillAmount", &Image::fillAmount).range(0, 1);
    t.field("fillOrigin", &Image::fillOrigin).range(0, 1);
    t.field("clockwise", &Image::clockwise);
    t.field("raycastTarget", &Image::raycastTarget);
    t.op("SetFillAmount", &Image::SetFillAmount);
}

void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable);
    t.field("onPress", &Button::onPress);
    t.field("onRelease", &Button::onRelease);
    t.field("onClick", &Button::onClick);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("normalColor", &Button::normalColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.field("pressedScale", &Button::pressedScale).range(0.5, 1);
}

// Does not run onValueChanged; a caller that wants the listeners told has to do that itself.
void Toggle::setIsOn(bool on) {
    if (isOn == on) return;
    isOn = on;
    if (onGraphic) onGraphic->setActive(on);
}

void Toggle::onStart() {
    // Applied directly because setIsOn() returns early when the value is unchanged, which would
    // leave the graphic out of step with the starting isOn.
    if (onGraphic) onGraphic->setActive(isOn);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    t.field("interactable", &Toggle::interactable);
    // Bound to the member itself, so a write through this pointer bypasses setIsOn() and does not
    // touch onGraphic.
    t.field("isOn", &Toggle::isOn);
    t.field("onGraphic", &Toggle::onGraphic);
    t.field("onPress", &Toggle::onPress);
    t.field("onValueChanged", &Toggle::onValueChanged);
    t.field("pressedScale", &Toggle::pressedScale).range(0.5, 1);
}

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("color", &Text::color);
    t.field("fontSize", &Text::fontSize).range(1, 1000);
    t.field("alignment", &Text::alignment);
    t.field("wrap", &Text::wrap);
    t.field("bold", &Text::bold);
    t.field("richText", &Text::richText);
    t.field("raycastTarget", &Text::raycastTarget);
    t.field("shrinkToFit", &Text::shrinkToFit);
    t.op("SetText", &Text::SetText);
}

float Slider::normalizedValue() const {
    // Position within the range: 15 between 10 and 30 gives 0.25. An empty or reversed range gives
    // 0, which also avoids dividing by zero.
    return maxValue > minValue ? clamp01((value - minValue) / (maxValue - minValue)) : 0;
}

void Slider::setValueWithoutNotify(float v) {
    // std::clamp needs its bounds in order, so an empty or reversed range settles on minValue
    // instead.
    value = maxValue > minValue ? std::clamp(v, minValue, maxValue) : minValue;
    float t = normalizedValue();
    // The fill keeps its left anchor and stretches to the value. The handle below has both anchors
    // moved together, so it travels without being stretched. Either node may be unset or lack a
    // RectTransform.
    if (fillRect)
        if (auto* rt = fillRect->get<RectTransform>()) rt->anchorMax.x = t;
    if (handleRect)
        if (auto* rt = handleRect->get<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = t;
}

void Slider::setValue(float v) {
    float before = value;
    setValueWithoutNotify(v);
    // Compared after clamping: with a maximum of 10 and the slider already there, setValue(12)
    // leaves 10 and tells nobody.
    if (value == before) return;
    for (std::size_t i = 0; i < onValueChanged.size(); ++i) {
        const Call& c = onValueChanged[i];
        // An operation that takes a float receives the slider's current value; any other call goes
        // through run(), which is not handed the value. The member is read afresh for each call,
        // so if a listener moves the slider, those after it get the newer number.
        if (c.target && c.op && c.op->arg == CallArg::Kind::Float) c.op->invoke(*c.target, CallArg::ofFloat(value));
        else c.run();
    }
}

// Brings the starting value into range and places fill and handle to match, without calling the
// listeners.
void Slider::onStart() { setValueWithoutNotify(value); }

void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("interactable", &Slider::interactable);
    // A write through this pointer skips the clamping and the moving of fill and handle that
    // setValueWithoutNotify() does.
    t.field("value", &Slider::value);
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.op("SetValue", &Slider::SetValue);
}

void ScrollView::describe(TypeBuilder<ScrollView>& t) {
    t.field("content", &ScrollView::content);
    t.field("viewport", &ScrollView::viewport);
    t.field("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition);
    t.field("interactable", &ScrollView::interactable);
}

// Ties each component type to a name passed as a separate string, so renaming a class in C++
// leaves its registered name as it was. The wheel, the axis button and KeyAction are registered
// here too, alongside the types whose field tables stand above.
void UiSystem::registerTypes() {
    registerComponent<Canvas>("Canvas");
    registerComponent<RectTransform>("RectTransform");
    registerComponent<Image>("Image");
    registerComponent<Button>("Button");
    registerComponent<Toggle>("Toggle");
    registerComponent<Text>("Text");
    registerComponent<Slider>("Slider");
    registerComponent<ScrollView>("ScrollView");
    registerComponent<SteeringWheel>("SteeringWheel");
    registerComponent<AxisButton>("AxisButton");
    registerComponent<KeyAction>("KeyAction");
}

}  // namespace rb
