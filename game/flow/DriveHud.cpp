#include "game/flow/DriveHud.h"

#include <cmath>
#include <cstdio>

#include "game/flow/GameManager.h"
#include "game/vehicle/CarController.h"

void DriveHud::onCreate() {
    // The readout's text changes in place; a few digits fit the string's own storage.
    if (speed) speed->text.reserve(16);
}

int DriveHud::shownSpeed(float metresPerSecond) {
    if (!std::isfinite(metresPerSecond)) return 0;
    const float kmh = std::fabs(metresPerSecond) * 3.6f;
    return kmh >= 999.0f ? 999 : static_cast<int>(std::lround(kmh));
}

bool DriveHud::keyboardDrives(const rb::Input& in, rb::Vec2 screen) {
    // A portrait window is laid out as a phone is held: no keyboard to hint at.
    if (screen.y > screen.x) return false;
    return !in.lastInputWasTouch() && !in.lastInputWasPad();
}

void DriveHud::onFrame() {
    if (speed) {
        float v = 0;
        GameManager* gm = GameManager::Instance;
        if (gm && gm->car)
            if (auto* cc = gm->car->get<CarController>()) v = cc->velocity();
        // The text is rewritten only when the whole number changes.
        const int kmh = shownSpeed(v);
        if (kmh != shown_) {
            shown_ = kmh;
            char buf[8];
            const int n = std::snprintf(buf, sizeof buf, "%d", kmh);
            speed->text.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }
    const int hints = keyboardDrives(rb::input(), rb::screenSize()) ? 1 : 0;
    if (hints != hintsShown_) {
        hintsShown_ = hints;
        for (rb::Node* n : keyHints)
            if (n) n->setActive(hints == 1);
    }
}

void DriveHud::describe(rb::TypeBuilder<DriveHud>& t) {
    t.field("speed", &DriveHud::speed);
    t.field("keyHints", &DriveHud::keyHints);
}
