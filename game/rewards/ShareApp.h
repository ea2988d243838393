#pragma once
// The share button: sends an invitation through one messaging app, picked out by its
// package, through the system chooser. The first return to the game after a share may
// pay a one-time 500 coins (key "share").
#include <string>

#include "platform/engine.h"
#include "platform/engine/ui.h"

class ShareApp : public rb::Component {
public:
    rb::Button* shareButton = nullptr;  ///< its press runs ShareText (added on the first frame)
    bool isFocus = false;               ///< the app has the input focus
    bool isProcessing = false;          ///< a share is under way; presses wait for the return
    bool giveReward = false;            ///< a completed share may pay the one-time reward
    std::string packageName = "com.whatsapp";

    // The game's store pages, the links in the invitation (scene settings).
    std::string androidStoreUrl;  ///< the Android store's details page of the game's package
    std::string iosStoreUrl;      ///< the iOS store's own link scheme, by the numeric store id

    static constexpr int kCoins = 500;
    static constexpr const char* kSubject = "KORVANO ";
    static constexpr const char* kChooserTitle = "Share your high score";

    void onStart() override;
    void onFocus(bool focused) override { isFocus = focused; }

    void ShareText();
    bool CheckIfAppInstalled();
    rb::Sequence ShareTextInAnroid();

    // The seven lines of the invitation.
    std::string shareBody() const;

    static void describe(rb::TypeBuilder<ShareApp>& t);
};
