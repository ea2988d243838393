#pragma once
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/ui.h"

class introLoader;

// The boot scene's screen: a loading bar that fills over the loader's wait, its
// percentage, and a driving tip that changes every few seconds.
class BootScreen : public rb::Component {
public:
    introLoader* loader = nullptr;     ///< whose wait the bar shows
    rb::Image* bar = nullptr;          ///< horizontal fill 0..1
    rb::Text* percent = nullptr;       ///< "42%"
    rb::Text* tip = nullptr;
    std::vector<std::string> tips;
    float tipSeconds = 5;              ///< seconds each tip stays

    void onFrame() override;

    static void describe(rb::TypeBuilder<BootScreen>& t);

private:
    float elapsed_ = 0;
    int shownPercent_ = -1;
    int shownTip_ = -1;
};
