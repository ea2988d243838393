#pragma once
// The garage's tuning view: four sliders (settings 0..1) on the vehicle on show, each
// labelled with the applied value in real units, SAVE and RESET, and a note while the
// settings differ from the stored ones. The vehicle itself picks the changes up on the
// next frame (MechanicTuning), so the exhibit changes live.
#include "game/menu/MechanicTuning.h"
#include "platform/engine.h"
#include "platform/engine/ui.h"

class TuningPanel : public rb::Component {
public:
    rb::Slider* radiusSlider = nullptr;
    rb::Slider* lengthSlider = nullptr;
    rb::Slider* strengthSlider = nullptr;
    rb::Slider* offsetSlider = nullptr;
    rb::Text* radiusText = nullptr;      ///< "WHEEL SIZE  38 cm"
    rb::Text* lengthText = nullptr;      ///< "SUSPENSION TRAVEL  36 cm"
    rb::Text* strengthText = nullptr;    ///< "SPRING FORCE  40.2 kN"
    rb::Text* offsetText = nullptr;      ///< "WHEEL OFFSET  4.0 cm"
    rb::Node* unsavedNote = nullptr;     ///< shown while the settings are not stored

    void onEnable() override;
    void onFrame() override;

    // Slider bindings.
    void SetRadius(float v);
    void SetSpringLength(float v);
    void SetSpringStrength(float v);
    void SetOffset(float v);
    // Buttons.
    void Save();
    void ResetDefaults();

    // The tuning of the vehicle on show, or null.
    static MechanicTuning* shown();

    static void describe(rb::TypeBuilder<TuningPanel>& t);

private:
    void sync(MechanicTuning* t);  // sliders and labels from the vehicle
    void refresh(MechanicTuning* t);  // labels and note
    rb::ComponentId last_{};  // the tuning the sliders show (ids are never reused)
};
