#include "game/flow/DriveHud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/flow/GameManager.h"
#include "game/vehicle/CarController.h"

namespace {
// Plate width for a caption of n characters (as the scene generator sizes them).
float plateWidth(std::size_t n) { return std::max(64.0f, 24.0f + 20.0f * float(n)); }
}  // namespace

void DriveHud::onCreate() {
    // The readout's text changes in place; a few digits fit the string's own storage.
    if (speed) speed->text.reserve(16);
    plates_.assign(keyHints.size(), Plate{});
    for (std::size_t i = 0; i < plates_.size() && i < hintKeys.size(); ++i) {
        Plate& p = plates_[i];
        const std::string& names = hintKeys[i];
        std::size_t at = 0;
        while (at < names.size()) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            if (end > at) {
                const rb::Key k = rb::keyFromName(std::string_view(names).substr(at, end - at));
                if (k == rb::Key::Unknown)
                    rb::logError("hud", node().path() + ": DriveHud: unknown key '" + names.substr(at, end - at) + "'");
                else if (p.count < kMaxKeys)
                    p.game[p.count++] = k;
            }
            at = end + 1;
        }
    }
    for (rb::Node* n : keyHints)
        if (n && n->childCount() > 0)
            if (auto* t = n->child(0)->get<rb::Text>()) t->text.reserve(16);
}

void DriveHud::onStart() {
    // The key map is read at start-up: the plates are looked up now, and again only when
    // the map is replaced.
    const rb::Input& in = rb::input();
    platesFor_ = in.keyMapVersion();
    updatePlates(in);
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

rb::Key DriveHud::plateKey(const rb::Input& in, const rb::Key* game, int count) {
    // A key the player moved onto one of the control's keys is the one they use.
    rb::Key own = rb::Key::Unknown;
    for (int i = 0; i < count; ++i) {
        const rb::Key k = in.physicalKey(game[i]);
        if (k == rb::Key::Unknown) continue;
        if (k != game[i]) return k;
        if (own == rb::Key::Unknown) own = k;
    }
    return own;
}

const char* DriveHud::plateText(rb::Key k, char (&buf)[8]) {
    switch (k) {
        case rb::Key::Escape: return "ESC";
        case rb::Key::Return: return "ENTER";
        case rb::Key::Backspace: return "BKSP";
        default: break;
    }
    const char* name = rb::keyName(k);
    std::size_t n = 0;
    for (; name[n] && n + 1 < sizeof buf; ++n) buf[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    buf[n] = 0;
    return buf;
}

bool DriveHud::updatePlates(const rb::Input& in) {
    bool changed = false;
    for (std::size_t i = 0; i < plates_.size(); ++i) {
        Plate& p = plates_[i];
        const rb::Key k = plateKey(in, p.game, p.count);
        if (k == p.shown) continue;
        p.shown = k;
        changed = true;
        rb::Node* n = keyHints[i];
        if (!n || n->childCount() == 0) continue;
        rb::Text* t = n->child(0)->get<rb::Text>();
        if (!t || k == rb::Key::Unknown) continue;
        char buf[8];
        const char* s = plateText(k, buf);
        const std::size_t len = std::strlen(s);
        t->text.assign(s, len);
        if (auto* rt = n->get<rb::RectTransform>()) rt->size.x = plateWidth(len);
    }
    return changed;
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
    const rb::Input& in = rb::input();
    bool bindingChanged = false;
    if (in.keyMapVersion() != platesFor_) {
        platesFor_ = in.keyMapVersion();
        bindingChanged = updatePlates(in);
    }
    const int hints = keyboardDrives(in, rb::screenSize()) ? 1 : 0;
    if (hints != hintsShown_ || bindingChanged) {
        hintsShown_ = hints;
        for (std::size_t i = 0; i < keyHints.size(); ++i) {
            rb::Node* n = keyHints[i];
            // A control no key drives gets no plate: it would name a key that does nothing.
            const bool bound = i >= plates_.size() || plates_[i].count == 0 || plates_[i].shown != rb::Key::Unknown;
            if (n) n->setActive(hints == 1 && bound);
        }
    }
}

void DriveHud::describe(rb::TypeBuilder<DriveHud>& t) {
    t.field("speed", &DriveHud::speed);
    t.field("keyHints", &DriveHud::keyHints);
    t.field("hintKeys", &DriveHud::hintKeys);
}
