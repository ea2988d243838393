// The share button on the real menu scene, with the desktop's Android services: the
// installed packages from content/config, the chooser as a share sheet that takes the
// game's focus until it is closed.
#include <gtest/gtest.h>

#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/rewards/ShareApp.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"
#include "runtime/services/android/android_desktop.h"
#include "tests/support/harness.h"

namespace {

constexpr const char* kShareButton = "/Canvas/moreCoins/ShareButton";
constexpr const char* kBadge = "/Canvas/moreCoins/ShareButton/ShareCoin";

class Share : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.startAtMenu());
        android = rb::activeAndroid();
        ASSERT_NE(android, nullptr);
        share = rb::findComponent<ShareApp>();
        ASSERT_NE(share, nullptr);
        // The share button sits on the free coins panel, which has to be open before it can be
        // clicked.
        ASSERT_TRUE(h.press("/Canvas/menu_panel/MoreCoinsButton"));
        h.frame();
    }
    // Closes the sheet as the player would and lets the game see its focus again; the
    // app-open ad that comes with the return is let run out.
    void cancelAndReturn() {
        std::string why;
        ASSERT_TRUE(android->act(rb::AndroidDesktop::Action::Cancel, why)) << why;
        // Two frames let the game notice the focus coming back; the wait after them keeps a later
        // press from meeting blocked input.
        h.frame(2);
        ASSERT_TRUE(h.until([] { return !rb::ui().inputBlocked(); }, 10));
    }
    // Leaves a refused click to the caller, where Harness::press would fail the test. The node has
    // to exist.
    bool pressShare() { return rb::ui().click(*h.node(kShareButton)); }

    rbtest::Harness h;
    rb::AndroidDesktop* android = nullptr;
    ShareApp* share = nullptr;
};

TEST_F(Share, FirstReturnPaysOnceAndHidesTheBadge) {
    EXPECT_TRUE(h.active(kBadge));
    ASSERT_TRUE(pressShare());
    EXPECT_TRUE(pressShare()) << "the button stays pressable";  // but starts nothing more
    EXPECT_TRUE(android->sheetOpen());
    EXPECT_EQ(android->startCount(), 1) << "two quick presses start one share";
    EXPECT_TRUE(share->isProcessing);
    EXPECT_FALSE(rb::app().focused()) << "the sheet in front takes the focus";
    // Ten frames give a payment made too early the chance to show.
    h.frame(10);
    EXPECT_EQ(SaveData::CASH(), 0) << "nothing is paid while the sheet is up";

    const rb::Intent* chooser = android->lastIntent();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getAction(), rb::Intent::ACTION_CHOOSER);
    EXPECT_EQ(chooser->getStringExtra(rb::Intent::EXTRA_TITLE), "Share your high score");
    // The chooser only wraps the message; package, subject and text are on its target.
    const rb::Intent* send = chooser->chooserTarget();
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->getAction(), rb::Intent::ACTION_SEND);
    EXPECT_EQ(send->getType(), "text/plain");
    EXPECT_EQ(send->getPackage(), "com.whatsapp");
    EXPECT_EQ(send->getStringExtra(rb::Intent::EXTRA_SUBJECT), "KORVANO ");
    // Built from the component's own links, so a new store address needs no change here; the
    // checks below ask only for https on one and some text in the other.
    EXPECT_EQ(send->getStringExtra(rb::Intent::EXTRA_TEXT),
              "I challenge you to finish all levels before me. Download the app Right now!.\n\nANDROID: \n" +
                  share->androidStoreUrl + "\n\nIOS: \n" + share->iosStoreUrl);
    EXPECT_TRUE(share->androidStoreUrl.starts_with("https://"));
    EXPECT_FALSE(share->iosStoreUrl.empty());

    // The return of focus ends the share: isProcessing clears, 500 is paid and share becomes 1 in
    // the store. The second round below has the same return but leaves the cash at 500.
    cancelAndReturn();
    EXPECT_FALSE(share->isProcessing);
    EXPECT_EQ(SaveData::CASH(), 500);
    EXPECT_EQ(rb::store().getInt("share", 0), 1);
    EXPECT_FALSE(h.active(kBadge));

    ASSERT_TRUE(pressShare());
    EXPECT_TRUE(android->sheetOpen()) << "sharing again still works";
    EXPECT_EQ(android->startCount(), 2);
    cancelAndReturn();
    EXPECT_EQ(SaveData::CASH(), 500) << "the reward is paid once";
}

TEST_F(Share, WithoutTheRewardSettingNothingIsPaid) {
    share->giveReward = false;
    // Two rounds, so that neither a first nor a repeated share pays.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pressShare());
        ASSERT_TRUE(android->sheetOpen());
        cancelAndReturn();
    }
    EXPECT_EQ(SaveData::CASH(), 0);
    EXPECT_EQ(rb::store().getInt("share", 0), 0);
    // getInt gives 0 for a missing key as well as for a stored 0; hasKey shows that nothing was
    // written.
    EXPECT_FALSE(rb::store().hasKey("share"));
    EXPECT_TRUE(h.active(kBadge));
}

TEST_F(Share, AppNotInstalledLeavesTheButtonInert) {
    share->packageName = "org.example.notinstalled";
    EXPECT_FALSE(share->CheckIfAppInstalled());
    // The click still succeeds because the button stays interactable; the checks after it show
    // that no intent was started.
    ASSERT_TRUE(pressShare());
    h.frame(3);
    EXPECT_FALSE(android->sheetOpen());
    EXPECT_FALSE(share->isProcessing);
    EXPECT_EQ(android->lastIntent(), nullptr);
    EXPECT_TRUE(rb::app().focused());
}

TEST_F(Share, SheetButtonsCopyOrOpenAWebShareLink) {
    ASSERT_TRUE(pressShare());
    std::string why;
    // Open closes the sheet and hands the engine a web link that carries the message as its text
    // parameter.
    ASSERT_TRUE(android->act(rb::AndroidDesktop::Action::Open, why)) << why;
    EXPECT_FALSE(android->sheetOpen());
    const auto& links = h.engine().openedUrls;
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links.back(), "https://share.ridgeback.example/send?text=" +
                                rb::urlEncode(android->lastIntent()->chooserTarget()->getStringExtra(rb::Intent::EXTRA_TEXT)));
    EXPECT_NE(links.back().find("I%20challenge%20you"), std::string::npos);
    // Read back, %0A%0A is two line breaks, %3A%20 a colon and a space, and https%3A%2F%2F the
    // start of the store link.
    EXPECT_NE(links.back().find("%0A%0AANDROID%3A%20%0Ahttps%3A%2F%2F"), std::string::npos);
    // The same wait as in cancelAndReturn, without its Cancel: Open has closed the sheet already,
    // so that action would fail.
    h.frame(2);
    ASSERT_TRUE(h.until([] { return !rb::ui().inputBlocked(); }, 10));

    ASSERT_TRUE(pressShare());
    ASSERT_TRUE(android->act(rb::AndroidDesktop::Action::Copy, why)) << why;
    EXPECT_EQ(android->copied(), android->lastIntent()->chooserTarget()->getStringExtra(rb::Intent::EXTRA_TEXT));
    EXPECT_FALSE(android->act(rb::AndroidDesktop::Action::Cancel, why)) << "the sheet closed with Copy";
}

TEST(AndroidConfig, FaultsAreReportedByPointerAndInstallNothing) {
    struct Case {
        const char* text;
        const char* error;  // "" when the file is sound
        std::size_t installed;
    };
    // A fault in one entry empties the whole result: the fourth case has a valid a.b in second
    // place, yet installs 0. Entries are counted from 0 in the pointer, and the file name passed
    // in leads each message.
    const Case cases[] = {
        {R"({"installedPackages": [{"packageName": "a.b", "label": "AB"}, {"packageName": "c.d"}]})", "", 2},
        {R"({"installedPackages": []})", "", 0},
        {R"({"installedPackages": [{"packageName": 3}]})", "f.json: /installedPackages/0/packageName: expected a text, found an integer", 0},
        {R"({"installedPackages": [{"label": "x"}, {"packageName": "a.b"}]})", "f.json: /installedPackages/0/packageName: a package needs a name", 0},
        {R"({"installedPackages": [{"packageName": "a.b", "webShare": "file:///etc/passwd"}]})",
         "f.json: /installedPackages/0/webShare: expected an http or https link", 0},
        {R"({"installedPackage": []})", "f.json: /installedPackage: unknown setting", 0},
        {R"({"installedPackages": {}})", "f.json: /installedPackages: expected a list, found an object", 0},
        {R"({"installedPackages": [)", "f.json: /: malformed JSON", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<rb::LoadError> errors;
        const rb::AndroidConfig cfg = rb::parseAndroidConfig(c.text, "f.json", errors);
        EXPECT_EQ(cfg.installed.size(), c.installed);
        if (!*c.error) {
            EXPECT_TRUE(errors.empty()) << errors.front().str();
        } else {
            ASSERT_FALSE(errors.empty());
            // rfind from position 0 tests for a prefix, so a message may go on after the expected
            // part.
            EXPECT_EQ(errors.front().str().rfind(c.error, 0), 0u) << errors.front().str();
        }
    }
    // é is two bytes in UTF-8, C3 and A9, and each is encoded on its own; the tilde stays as it is
    // and a space becomes %20, not a plus.
    EXPECT_EQ(rb::urlEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

}  // namespace
