#pragma once
// Scene data binding a key to calls: {"type": "KeyAction", "key": "escape", "onKeyDown": [...]}.
// Menus use it for the back key without code of their own.
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/scene.h"

namespace rb {

class KeyAction : public Component {
public:
    std::string key = "escape";
    std::vector<Call> onKeyDown;
    std::vector<Call> onKeyUp;
    void onCreate() override;
    void onFrame() override;
    static void describe(TypeBuilder<KeyAction>& t);
private:
    Key key_ = Key::Unknown;
};

}  // namespace rb
