#pragma once
// Lets a button switch a panel on or off: scene bindings call operations of components,
// and a node's own active flag is not one.
#include "platform/engine.h"

class PanelSwitch : public rb::Component {
public:
    void SetActive(bool on) { node().setActive(on); }
    static void describe(rb::TypeBuilder<PanelSwitch>& t) { t.op("SetActive", &PanelSwitch::SetActive); }
};
