/*
 * Runs lists of calls when a named key goes down or up. onCreate() looks the name up once, so
 * changing the key field later has no effect, and an unknown name leaves onFrame() doing nothing.
 */
#include "runtime/input/key_action.h"

#include "platform/engine/app.h"

namespace rb {

void KeyAction::onCreate() {
    key_ = keyFromName(key);
    if (key_ == Key::Unknown) logError("input", node().path() + ": KeyAction: unknown key '" + key + "'");
}

void KeyAction::onFrame() {
    if (key_ == Key::Unknown) return;
    if (input().keyDown(key_))
        for (std::size_t i = 0; i < onKeyDown.size(); ++i) onKeyDown[i].run();
    if (input().keyUp(key_))
        for (std::size_t i = 0; i < onKeyUp.size(); ++i) onKeyUp[i].run();
}

void KeyAction::describe(TypeBuilder<KeyAction>& t) {
    t.field("key", &KeyAction::key);
    t.field("onKeyDown", &KeyAction::onKeyDown);
    t.field("onKeyUp", &KeyAction::onKeyUp);
}

}  // namespace rb
