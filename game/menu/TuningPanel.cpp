/*
 * Keeps the sliders, labels and unsaved note in step with the MechanicTuning of the vehicle on
 * show. A slider operation writes one setting into that component and then refreshes the labels; a
 * change of vehicle runs the other way, through sync, which places the sliders first. The
 * component is looked up afresh on each call and only its id is remembered, so no pointer outlives
 * a vehicle. With no vehicle on show the widgets stay as they were.
 */
#include "game/menu/TuningPanel.h"

#include <cmath>
#include <cstdio>

#include "game/menu/MainMenu.h"

namespace {

// Formats in two steps because the number's precision differs per label: 40200 N arrives as 40.2,
// "%.1f" makes it "40.2", and the line becomes "SPRING FORCE  40.2 kN". fmt must take exactly one
// floating-point value.
void label(rb::Text* t, const char* what, float value, const char* unit, const char* fmt) {
    if (!t) return;
    char buf[64];
    char num[24];
    std::snprintf(num, sizeof num, fmt, value);
    std::snprintf(buf, sizeof buf, "%s  %s %s", what, num, unit);
    if (t->text != buf) t->text = buf;
}

// A slider value that is not a number never reaches the wheels.
float setting(float v) { return std::isfinite(v) ? rb::clamp01(v) : 0.5f; }

// Setting the value without notification keeps the slider's binding from writing back what was
// just read from the vehicle.
void place(rb::Slider* s, float v) {
    if (s) s->setValueWithoutNotify(v);
}

}  // namespace

MechanicTuning* TuningPanel::shown() {
    MainMenu* m = MainMenu::_instance;
    rb::Node* car = m ? m->_current_vehicle_gameObject : nullptr;
    // A vehicle already being destroyed counts as none.
    return car && !car->destroying() ? car->get<MechanicTuning>() : nullptr;
}

void TuningPanel::onEnable() {
    MechanicTuning* t = shown();
    // Noting the id here keeps the next onFrame from syncing the same vehicle again.
    last_ = t ? t->id() : rb::ComponentId{};
    sync(t);
}

void TuningPanel::onFrame() {
    // A vehicle stepped to while the view is open, or a reset applied last frame.
    MechanicTuning* t = shown();
    const rb::ComponentId id = t ? t->id() : rb::ComponentId{};
    if (!(id == last_)) {
        last_ = id;
        sync(t);
    }
}

void TuningPanel::sync(MechanicTuning* t) {
    if (!t) return;
    place(radiusSlider, t->wheelRadius);
    place(lengthSlider, t->springLength);
    place(strengthSlider, t->springStrength);
    place(offsetSlider, t->wheelOfset);
    refresh(t);
}

void TuningPanel::refresh(MechanicTuning* t) {
    if (!t) return;
    label(radiusText, "WHEEL RADIUS", t->CurrentRadius() * 100, "cm", "%.0f");
    label(lengthText, "SUSPENSION TRAVEL", t->CurrentSpringLength() * 100, "cm", "%.0f");
    label(strengthText, "SPRING FORCE", t->CurrentSpringStrength() / 1000, "kN", "%.1f");
    label(offsetText, "WHEEL OFFSET", t->CurrentOffset() * 100, "cm", "%.1f");
    if (unsavedNote) unsavedNote->setActive(t->unsaved());
}

void TuningPanel::SetRadius(float v) {
    // An infinite value becomes the middle setting 0.5 as well, and 1.7 becomes 1.
    if (MechanicTuning* t = shown()) t->wheelRadius = setting(v), refresh(t);
}
void TuningPanel::SetSpringLength(float v) {
    if (MechanicTuning* t = shown()) t->springLength = setting(v), refresh(t);
}
void TuningPanel::SetSpringStrength(float v) {
    if (MechanicTuning* t = shown()) t->springStrength = setting(v), refresh(t);
}
void TuningPanel::SetOffset(float v) {
    if (MechanicTuning* t = shown()) t->wheelOfset = setting(v), refresh(t);
}

void TuningPanel::Save() {
    if (MechanicTuning* t = shown()) {
        t->SaveSetting();
        refresh(t);
    }
}

void TuningPanel::ResetDefaults() {
    if (MechanicTuning* t = shown()) {
        t->SetDefaults();
        // The settings changed without a slider moving, so the sliders are placed again too; Save
        // needs only the labels and the note.
        sync(t);
    }
}

void TuningPanel::describe(rb::TypeBuilder<TuningPanel>& t) {
    t.field("radiusSlider", &TuningPanel::radiusSlider);
    t.field("lengthSlider", &TuningPanel::lengthSlider);
    t.field("strengthSlider", &TuningPanel::strengthSlider);
    t.field("offsetSlider", &TuningPanel::offsetSlider);
    t.field("radiusText", &TuningPanel::radiusText);
    t.field("lengthText", &TuningPanel::lengthText);
    t.field("strengthText", &TuningPanel::strengthText);
    t.field("offsetText", &TuningPanel::offsetText);
    t.field("unsavedNote", &TuningPanel::unsavedNote);
    t.op("SetRadius", &TuningPanel::SetRadius);
    t.op("SetSpringLength", &TuningPanel::SetSpringLength);
    t.op("SetSpringStrength", &TuningPanel::SetSpringStrength);
    t.op("SetOffset", &TuningPanel::SetOffset);
    t.op("Save", &TuningPanel::Save);
    t.op("ResetDefaults", &TuningPanel::ResetDefaults);
}
