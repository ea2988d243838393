#pragma once
// The cross-promotion tile: one of our other games' pictures, picked at random when the
// tile is shown and again every 7.5 s of game time while it stays shown; a tap opens the
// link of the picture on display.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

class InHouse_Ads : public rb::Component {
public:
    rb::Image* AdImage = nullptr;            ///< shows the current picture
    std::vector<rb::Texture*> AdsSprites;    ///< the pictures
    std::vector<std::string> AdsURL;         ///< entry i opens while picture i is shown
    int index = 0;                           ///< the picture on display

    static constexpr float kPeriod = 7.5f;   ///< s of game time between picks

    void onEnable() override { ChangeAD(); }
    void onDisable() override { cancelInvoke(); }

    void ChangeAD();
    void OnAdClick();

    static void describe(rb::TypeBuilder<InHouse_Ads>& t);
};
