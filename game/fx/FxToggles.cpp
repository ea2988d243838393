/*
 * Applies two remembered settings when their components start and saves them again when the player
 * flips a toggle. Each onStart brings the control and the thing it governs to the same state; each
 * Changed takes the toggle's isOn as the new choice, applies it and then stores it. Night vision
 * also depends on the selected level and mode.
 */
#include "game/fx/FxToggles.h"

#include "game/flow/SaveData.h"
#include "game/fx/FxOptions.h"
#include "platform/engine/store.h"

namespace {
// Only 1 means on: any other stored number (a damaged value) reads as the default off.
bool storedOn(const char* key) { return rb::store().getInt(key, 0) == 1; }
// Flushes at once, so a choice does not wait for some later save.
void storeOn(const char* key, bool on) {
    rb::store().setInt(key, on ? 1 : 0);
    rb::store().flush();
}
}  // namespace

// The menu stores levels counted from 1, so levels 3, 6 and 9 are night levels, except in mode 1.
bool NightVisionToggle::nightLevel() { return SaveData::Level_Selected % 3 == 0 && SaveData::Mode_Selected != 1; }

void NightVisionToggle::onStart() {
    if (!toggle) toggle = node().get<rb::Toggle>();
    bool night = nightLevel();
    bool on = night && storedOn(kKey);
    for (UBNightVisionsPE* e : effects)
        if (e) e->setEnabled(on);
    if (toggle) toggle->setIsOn(on);
    // A control that can do nothing on a day level is not shown there.
    if (!night || effects.empty()) node().setActive(false);
}

void NightVisionToggle::Changed() {
    if (!toggle) return;
    bool on = toggle->isOn;
    for (UBNightVisionsPE* e : effects)
        if (e) e->setEnabled(on);
    storeOn(kKey, on);
}

void NightVisionToggle::describe(rb::TypeBuilder<NightVisionToggle>& t) {
    t.field("effects", &NightVisionToggle::effects);
    t.field("toggle", &NightVisionToggle::toggle);
    t.op("Changed", &NightVisionToggle::Changed);
}

// The command-line option can only add the readout; without it the stored choice decides.
bool ShowFpsToggle::wanted() { return FxOptions::showFps || storedOn(kKey); }

void ShowFpsToggle::onStart() {
    if (!toggle) toggle = node().get<rb::Toggle>();
    bool on = wanted();
    if (toggle) toggle->setIsOn(on);
    if (readout) readout->setActive(on);
}

void ShowFpsToggle::Changed() {
    if (!toggle) return;
    bool on = toggle->isOn;
    if (readout) readout->setActive(on);
    storeOn(kKey, on);
}

void ShowFpsToggle::describe(rb::TypeBuilder<ShowFpsToggle>& t) {
    t.field("readout", &ShowFpsToggle::readout).require();
    t.field("toggle", &ShowFpsToggle::toggle);
    t.op("Changed", &ShowFpsToggle::Changed);
}
