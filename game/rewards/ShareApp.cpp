/*
 * Carries a share from the button press to the return to the game. onStart hooks the ShareText
 * operation to the button; a press then looks for the chosen package among the installed ones and
 * starts a sequence. That sequence hands the text to Android, waits on isFocus, which the focus
 * hook keeps up to date, and then tries the one-time payout.
 */
#include "game/rewards/ShareApp.h"

#include "game/menu/MainMenu.h"
#include "game/rewards/RewardPay.h"
#include "platform/android_services.h"

namespace {
constexpr const char* kShareKey = "share";
}  // namespace

void ShareApp::onStart() {
    // The focus hook reports changes only; begin from the state now.
    isFocus = rb::app().focused();
    if (!shareButton) {
        rb::logError("share", "shareButton is not set; the share button does nothing");
        return;
    }
    rb::Call c;
    c.target = this;
    // Looked up by name, so this string must match the one registered in describe.
    c.op = type().findOp("ShareText");
    shareButton->onClick.push_back(std::move(c));
}

void ShareApp::ShareText() {
    if (!isProcessing && CheckIfAppInstalled()) startSequence(ShareTextInAnroid());
}

bool ShareApp::CheckIfAppInstalled() {
    rb::Activity* activity = rb::android().currentActivity();
    // Without a current activity the answer is no, so a press starts no share.
    if (!activity) return false;
    const std::vector<rb::PackageInfo> list = activity->getPackageManager().getInstalledPackages(rb::PackageManager::GET_ACTIVITIES);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].packageName == packageName) return true;
    return false;
}

std::string ShareApp::shareBody() const {
    return "I challenge you to finish all levels before me. Download the app Right now!.\n"
           "\n"
           "ANDROID: \n" +
           androidStoreUrl + "\n\nIOS: \n" + iosStoreUrl;
}

rb::Sequence ShareApp::ShareTextInAnroid() {
    isProcessing = true;
    if (rb::Activity* activity = rb::android().currentActivity()) {
        rb::Intent intent;
        intent.setAction(rb::Intent::ACTION_SEND);
        intent.setType("text/plain");
        intent.putExtra(rb::Intent::EXTRA_SUBJECT, kSubject);
        intent.putExtra(rb::Intent::EXTRA_TEXT, shareBody());
        intent.setPackage(packageName);
        activity->startActivity(rb::Intent::createChooser(intent, kChooserTitle));
    }
    co_await rb::until([this] { return isFocus; });
    isProcessing = false;
    // The order matters: with giveReward off, payOnce is not called and the key stays unused for
    // later. A share after the paid one gets false here and leaves shareRewardCoin alone.
    if (giveReward && rewards::payOnce(kShareKey, kCoins)) {
        if (MainMenu* m = MainMenu::_instance; m && m->shareRewardCoin) m->shareRewardCoin->setActive(false);
    }
}

void ShareApp::describe(rb::TypeBuilder<ShareApp>& t) {
    t.field("shareButton", &ShareApp::shareButton);
    t.field("isFocus", &ShareApp::isFocus);
    t.field("isProcessing", &ShareApp::isProcessing);
    t.field("giveReward", &ShareApp::giveReward);
    t.field("packageName", &ShareApp::packageName);
    t.field("androidStoreUrl", &ShareApp::androidStoreUrl);
    t.field("iosStoreUrl", &ShareApp::iosStoreUrl);
    t.op("ShareText", &ShareApp::ShareText);
}
