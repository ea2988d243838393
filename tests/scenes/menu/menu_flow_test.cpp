// The real menu scene, entered through the boot scene (which holds the ad manager), driven
// by pressing its controls by path.
#include <gtest/gtest.h>

#include <functional>

#include "game/ads/AdsManager.h"
#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "runtime/render/registry.h"
#include "tests/support/harness.h"

namespace {

// Panels that the tests switch off before opening the ones they need. The garage views are listed
// beside their parent because each has an active flag of its own.
const char* const kPanels[] = {
    "/Canvas/menu_panel", "/Canvas/garage_panel", "/Canvas/mode_panel", "/Canvas/levelSelection_panel",
    "/Canvas/setting_panel", "/Canvas/quit_panel", "/Canvas/moreCoins", "/Canvas/dailyReward_panel",
    "/Canvas/dailyRewardReward_panel", "/Canvas/NotEnoughCoinsPanel", "/Canvas/loading_panel",
    "/Canvas/garage_panel/BaseView", "/Canvas/garage_panel/CustomView", "/Canvas/garage_panel/BodyPaintView",
    "/Canvas/garage_panel/RimPaintView",
};

// Reads the node's own flag and ignores its parents, so a view inside a closed garage can still
// read as on. A path that finds no node reads as off.
bool selfOn(const std::string& path) {
    rb::Node* n = rb::findNode(path);
    return n && n->activeSelf();
}

// Returns void because the gtest ASSERT macros need it. A missing node ends this helper and marks
// the test failed, but the calling test runs on.
void setOn(const std::string& path, bool on) {
    rb::Node* n = rb::findNode(path);
    ASSERT_NE(n, nullptr) << path;
    n->setActive(on);
}

// Needs the ad manager's instance to exist, which SetUp asserts before any test body runs.
const rb::BannerController::View& banner(rb::BannerSlot s) {
    return AdsManager::Instance->bannerViewController->view(s);
}

// gtest constructs a new object of this class for each test, so every case gets its own harness
// and enters the menu afresh.
class MenuFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.startAtMenu());
        ASSERT_NE(AdsManager::Instance, nullptr);
    }
    // Static, since it supplies the initialiser of h while the fixture object is still being
    // constructed.
    static rbtest::HarnessOptions testSettings() {
        rbtest::HarnessOptions o;
        o.adsFrequencyCap = false;  // the cases below ask for interstitials seconds apart
        return o;
    }
    rbtest::Harness h{testSettings()};
};

TEST_F(MenuFlow, FreshInstallDefaults) {
    EXPECT_TRUE(h.node("/Canvas/setting_panel/SoundToggle")->get<rb::Toggle>()->isOn);
    EXPECT_TRUE(h.node("/Canvas/setting_panel/MusicToggle")->get<rb::Toggle>()->isOn);
    EXPECT_TRUE(MainMenu::_instance->isSound);
    EXPECT_TRUE(MainMenu::_instance->isMusic);
    EXPECT_TRUE(selfOn("/Canvas/setting_panel/ButtonsScheme/buttonOptions"));
    EXPECT_FALSE(selfOn("/Canvas/setting_panel/SteeringScheme/steeringOptions"));
    EXPECT_FALSE(selfOn("/Canvas/setting_panel/TiltScheme/tiltOptions"));
    EXPECT_EQ(h.text("/Canvas/CoinBar/coinText"), "0");
    // Only the main panel and the garage's BaseView start switched on. BaseView counts although
    // the garage panel around it is off, because selfOn looks at the node's own flag.
    for (const char* p : kPanels)
        EXPECT_EQ(selfOn(p), std::string(p) == "/Canvas/menu_panel" || std::string(p) == "/Canvas/garage_panel/BaseView") << p;
    // Vehicle 0 owned and selected; its panels as the scene starts them.
    EXPECT_EQ(SaveData::Vehicle_index, 0);
    EXPECT_TRUE(selfOn("/Canvas/garage_panel/BaseView/vehicle_unlock_Panel"));
    EXPECT_FALSE(selfOn("/Canvas/garage_panel/BaseView/vehicle_lock_Panel"));
    EXPECT_FALSE(selfOn("/Canvas/garage_panel/BaseView/PreviousButton"));
    // The exhibit stands still on the turntable.
    rb::Node* car = MainMenu::_instance->_current_vehicle_gameObject;
    ASSERT_NE(car, nullptr);
    // Two seconds give the exhibit time to drop or drift if it were going to. Height is compared
    // with the Spot node within 0.6, while x must stay within 0.01 of zero.
    h.seconds(2);
    EXPECT_NEAR(car->position().y, h.node("/Showroom/Spot")->position().y, 0.6f);
    EXPECT_NEAR(car->position().x, 0, 0.01f);
    // Level 1 open, level 2 locked, list at the top.
    rb::Node* grid = h.node("/Canvas/levelSelection_panel/Scroll/level_panel");
    ASSERT_GE(grid->childCount(), 2u);
    EXPECT_TRUE(grid->child(0)->get<rb::Button>()->interactable);
    EXPECT_FALSE(grid->child(1)->get<rb::Button>()->interactable);
    // The first index picks the button of level 2, the second that button's child 1, which is
    // expected to be on while the level is locked.
    EXPECT_TRUE(grid->child(1)->child(1)->activeSelf());
    EXPECT_EQ(h.node("/Canvas/levelSelection_panel/Scroll")->get<rb::ScrollView>()->verticalNormalizedPosition, 1.0f);
    // Banners: the top one for the whole scene, no second or large one.
    EXPECT_TRUE(banner(rb::BannerSlot::Small).exists);
    EXPECT_EQ(banner(rb::BannerSlot::Small).position, rb::AdPosition::Top);
    EXPECT_FALSE(banner(rb::BannerSlot::Small2).exists);
    EXPECT_FALSE(banner(rb::BannerSlot::Large).exists);
}

// One row of the Back table: the panels to open, the flags expected after a single Back, and
// optionally the state of the two extra banners. Panels not named in the after list are not
// checked.
struct BackCase {
    const char* what;
    std::vector<const char*> open;                 // everything else closed first
    std::vector<std::pair<const char*, bool>> after;
    int small2 = -1;                               // -1 not checked, 0 hidden, else 1 + position
    int large = -1;                                // -1 not checked, 0 hidden, 1 shown
};

// Adding one keeps a position whose enum value is 0 apart from the 0 that means hidden. A position
// with value 1 is therefore written as 2.
constexpr int at(rb::AdPosition p) { return 1 + static_cast<int>(p); }

// The rows share one running menu, so each row first sets up its whole state: all panels closed,
// its own opened, both extra banners shown. Then Back is called directly and the outcome compared.
TEST_F(MenuFlow, BackWalksTheTableInOrder) {
    const std::string G = "/Canvas/garage_panel/";
    const BackCase cases[] = {
        {"nothing open: nothing happens", {}, {{"/Canvas/menu_panel", false}, {"/Canvas/quit_panel", false}}},
        {"popup over the garage closes alone", {"/Canvas/NotEnoughCoinsPanel", "/Canvas/garage_panel", "/Canvas/garage_panel/BaseView"},
         {{"/Canvas/NotEnoughCoinsPanel", false}, {"/Canvas/garage_panel", true}, {"/Canvas/menu_panel", false}}},
        {"claim popup over the daily reward", {"/Canvas/dailyRewardReward_panel", "/Canvas/dailyReward_panel"},
         {{"/Canvas/dailyRewardReward_panel", false}, {"/Canvas/dailyReward_panel", true}}},
        {"daily reward over more coins returns there", {"/Canvas/dailyReward_panel", "/Canvas/moreCoins"},
         {{"/Canvas/dailyReward_panel", false}, {"/Canvas/moreCoins", true}, {"/Canvas/menu_panel", false}}},
        {"daily reward alone returns to the main panel", {"/Canvas/dailyReward_panel"},
         {{"/Canvas/dailyReward_panel", false}, {"/Canvas/menu_panel", true}}, 0},
        {"main panel asks to quit", {"/Canvas/menu_panel"},
         {{"/Canvas/menu_panel", false}, {"/Canvas/quit_panel", true}}, at(rb::AdPosition::BottomLeft), 1},
        {"quit confirmation returns", {"/Canvas/quit_panel"},
         {{"/Canvas/quit_panel", false}, {"/Canvas/menu_panel", true}}, 0, 0},
        {"body paint view back to customisation", {"/Canvas/garage_panel", "/Canvas/garage_panel/BodyPaintView"},
         {{"/Canvas/garage_panel/BodyPaintView", false}, {"/Canvas/garage_panel/CustomView", true}}, at(rb::AdPosition::Bottom)},
        {"rim paint view back to customisation", {"/Canvas/garage_panel", "/Canvas/garage_panel/RimPaintView"},
         {{"/Canvas/garage_panel/RimPaintView", false}, {"/Canvas/garage_panel/CustomView", true}}, at(rb::AdPosition::Bottom)},
        {"customisation back to the base view", {"/Canvas/garage_panel", "/Canvas/garage_panel/CustomView"},
         {{"/Canvas/garage_panel/CustomView", false}, {"/Canvas/garage_panel/BaseView", true}, {"/Canvas/garage_panel", true}}},
        {"garage back to the main panel", {"/Canvas/garage_panel", "/Canvas/garage_panel/BaseView"},
         {{"/Canvas/garage_panel", false}, {"/Canvas/menu_panel", true}}, 0},
        {"mode choice back to the garage", {"/Canvas/mode_panel"}, {{"/Canvas/mode_panel", false}, {"/Canvas/garage_panel", true}}},
        {"level selection back to the mode choice", {"/Canvas/levelSelection_panel"},
         {{"/Canvas/levelSelection_panel", false}, {"/Canvas/mode_panel", true}}},
        {"settings back to the main panel", {"/Canvas/setting_panel"},
         {{"/Canvas/setting_panel", false}, {"/Canvas/menu_panel", true}}, 0, 0},
        {"more coins back to the main panel", {"/Canvas/moreCoins"},
         {{"/Canvas/moreCoins", false}, {"/Canvas/menu_panel", true}}, 0},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before leaves some panel open, and Back chooses by what is open, so everything
        // is closed before this row's panels go on.
        for (const char* p : kPanels) setOn(p, false);
        for (const char* p : c.open) setOn(p, true);
        // Both extra banners up, so a hide is visible.
        AdsManager::Instance->SmallBannerShow2(rb::AdPosition::Top);
        AdsManager::Instance->LargeBannerShow();
        // Kept to tell later whether Back replaced the exhibit. Only the address is compared; the
        // old object is not touched again.
        rb::Node* vehicleBefore = MainMenu::_instance->_current_vehicle_gameObject;
        MainMenu::_instance->Back();
        for (auto [p, on] : c.after) EXPECT_EQ(selfOn(p), on) << p;
        // The default of -1 skips the check, so a row that says nothing about this banner passes
        // whether it is shown or not.
        if (c.small2 >= 0) {
            EXPECT_EQ(banner(rb::BannerSlot::Small2).exists, c.small2 > 0);
            if (c.small2 > 0) {
                // Undoes nothing but repeats the encoding of at(), so the shown position and the
                // expected number are compared on the same scale.
                EXPECT_EQ(1 + static_cast<int>(banner(rb::BannerSlot::Small2).position), c.small2);
            }
        }
        if (c.large >= 0) {
            EXPECT_EQ(banner(rb::BannerSlot::Large).exists, c.large > 0);
        }
        // The text has to equal the row's label exactly. If the label is reworded without this
        // line, the exhibit check is silently skipped.
        if (std::string(c.what) == "garage back to the main panel" && vehicleBefore) {
            EXPECT_NE(MainMenu::_instance->_current_vehicle_gameObject, vehicleBefore);  // shown again
        }
        h.frame();
    }
    // The popup's second Back acts on the garage.
    for (const char* p : kPanels) setOn(p, false);
    for (const char* p : {"/Canvas/NotEnoughCoinsPanel", "/Canvas/garage_panel", "/Canvas/garage_panel/BaseView"}) setOn(p, true);
    // Here the real buttons are pressed instead of calling Back. The first press must close only
    // the popup, so that the second, on the garage's own button, can lead to the main panel.
    ASSERT_TRUE(h.press("/Canvas/NotEnoughCoinsPanel/Box/OkButton"));
    ASSERT_TRUE(h.press("/Canvas/garage_panel/BaseView/BackButton"));
    EXPECT_FALSE(selfOn("/Canvas/garage_panel"));
    EXPECT_TRUE(selfOn("/Canvas/menu_panel"));
}

TEST_F(MenuFlow, SettingsAreStoredAndShownAgainAfterARestart) {
    ASSERT_TRUE(h.press("/Canvas/menu_panel/SettingsButton"));
    ASSERT_TRUE(h.press("/Canvas/setting_panel/SoundToggle"));
    // The fallback of 1 is neither the -80 stored for off nor the 0 stored for on, so a key that
    // was never written cannot pass for either.
    EXPECT_EQ(rb::store().getFloat("sounds", 1), -80.0f);
    EXPECT_FALSE(MainMenu::_instance->isSound);
    EXPECT_FALSE(h.node("/Canvas/setting_panel/SoundToggle")->get<rb::Toggle>()->isOn);
    float db = 0;
    // The mixer is read as well as the store: a choice that was saved but not applied to the sound
    // would fail here.
    ASSERT_TRUE(MainMenu::_instance->audioMixer->getFloat("sounds", db));
    EXPECT_EQ(db, -80.0f);
    ASSERT_TRUE(h.press("/Canvas/setting_panel/SoundToggle"));  // back on
    EXPECT_EQ(rb::store().getFloat("sounds", 1), 0.0f);
    EXPECT_TRUE(MainMenu::_instance->isSound);
    ASSERT_TRUE(h.press("/Canvas/setting_panel/MusicToggle"));
    EXPECT_EQ(rb::store().getFloat("musics", 1), -80.0f);
    ASSERT_TRUE(h.press("/Canvas/setting_panel/TiltScheme"));
    // The tilt scheme is stored as 2. The fallback of -1 makes a missing key fail the comparison.
    EXPECT_EQ(rb::store().getInt("control", -1), 2);
    EXPECT_TRUE(selfOn("/Canvas/setting_panel/TiltScheme/tiltOptions"));
    EXPECT_FALSE(selfOn("/Canvas/setting_panel/ButtonsScheme/buttonOptions"));
    EXPECT_FALSE(selfOn("/Canvas/setting_panel/SteeringScheme/steeringOptions"));

    // Entering the menu again reads them back.
    rb::scenes().load(1);
    h.frame(2);
    EXPECT_TRUE(h.node("/Canvas/setting_panel/SoundToggle")->get<rb::Toggle>()->isOn);
    EXPECT_FALSE(h.node("/Canvas/setting_panel/MusicToggle")->get<rb::Toggle>()->isOn);
    EXPECT_FALSE(MainMenu::_instance->isMusic);
    EXPECT_TRUE(selfOn("/Canvas/setting_panel/TiltScheme/tiltOptions"));
}

TEST_F(MenuFlow, LeavingForGameplayShowsTheLoadingScreenAndAnInterstitial) {
    // The presses are made in order, mode is the expected SaveData::Mode_Selected, and delay is
    // the game time in seconds from the last press to the scene change.
    struct Case { const char* what; std::vector<const char*> presses; int mode; double delay; };
    const Case cases[] = {
        {"time trial: no level choice, 0.25 s + 1 s", {"/Canvas/mode_panel/CheckpointModeButton"}, 1, 1.25},
        {"level 1 from the grid, 1 s",
         {"/Canvas/mode_panel/LevelModeButton", "/Canvas/levelSelection_panel/Scroll/level_panel/0"}, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rb::scenes().load(1);
        h.frame(2);
        ASSERT_EQ(rb::scenes().activeName(), "MainMenu");
        // The previous case's interstitial closed and a new one loaded.
        ASSERT_TRUE(h.until([] { return !rb::ui().inputBlocked() && AdsManager::Instance->interstitialAdController->ad(); }, 15));
        for (const char* p : kPanels) setOn(p, false);
        setOn("/Canvas/mode_panel", true);
        for (const char* p : c.presses) ASSERT_TRUE(h.press(p)) << p;
        // Taken after the last press and before the next frame, so the measured delay includes
        // every frame of the wait.
        const double pressed = h.engine().timeState().time();
        h.frame();
        EXPECT_TRUE(AdsManager::Instance->interstitialAdController->showing()) << "asked for at the choice";
        EXPECT_EQ(SaveData::Mode_Selected, c.mode);
        if (c.mode == 0) {
            EXPECT_EQ(SaveData::Level_Selected, 1);
        }
        EXPECT_TRUE(selfOn("/Canvas/loading_panel"));
        // Every panel was closed above, so the time trial never has the level selection open; only
        // the grid route opens it and leaves it on.
        EXPECT_EQ(selfOn("/Canvas/levelSelection_panel"), c.mode == 0);  // stays beneath the loading screen
        // The interstitial (5 s in the shipped settings) holds the game, the load's wait too.
        ASSERT_TRUE(h.until([] { return rb::scenes().activeName() != "MainMenu"; }, 3 + 5));
        EXPECT_EQ(rb::scenes().activePosition(), 2);
        // Game time stands still while the interstitial shows, so the difference should be only
        // the delay, 1.25 or 1.0, without the ad's 5 seconds.
        EXPECT_NEAR(h.engine().timeState().time() - pressed, c.delay, 0.05);
        rb::scenes().load(1);
        h.frame(2);
    }
}

TEST_F(MenuFlow, CoinLabelFollowsTheBalanceWithinAFrame) {
    // The label reads 0 on a fresh install, so the new text after one frame can only come from
    // this change.
    SaveData::CASH(12345);
    h.frame();
    EXPECT_EQ(h.text("/Canvas/CoinBar/coinText"), "12345");
}

TEST(MenuRateOffer, PaysFiveHundredOnceAndStaysHiddenAfterARestart) {
    // Lives outside the inner block so that both harnesses use the same data folder. The first
    // harness is destroyed at the end of the block, before the second one starts.
    rbtest::TempDir data;
    {
        rbtest::HarnessOptions o;
        o.dataDir = data.path();
        rbtest::Harness h(o);
        ASSERT_TRUE(h.startAtMenu());
        ASSERT_TRUE(h.press("/Canvas/menu_panel/RateButton"));
        // Asserted rather than expected, because the next line reads element 0 and must not run on
        // an empty list.
        ASSERT_EQ(h.engine().openedUrls.size(), 1u);
        EXPECT_EQ(h.engine().openedUrls[0], MainMenu::_instance->_rate_us_URL);
        // The two waits bracket the payment: nothing after 0.4 seconds, 500 coins after 0.6. A
        // change to the payment delay has to stay between them or move these numbers too.
        h.seconds(0.4);
        EXPECT_EQ(SaveData::CASH(), 0);
        h.seconds(0.2);
        EXPECT_EQ(SaveData::CASH(), 500);
        EXPECT_FALSE(selfOn("/Canvas/menu_panel/RateButton/RateCoin"));
        ASSERT_TRUE(h.press("/Canvas/menu_panel/RateButton"));
        h.seconds(1);
        EXPECT_EQ(SaveData::CASH(), 500);
        EXPECT_EQ(h.engine().openedUrls.size(), 2u);  // the page opens again; the coins do not
    }
    rbtest::HarnessOptions o;
    o.dataDir = data.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.startAtMenu());
    EXPECT_FALSE(selfOn("/Canvas/menu_panel/RateButton/RateCoin"));
    EXPECT_EQ(SaveData::CASH(), 500);
}

// Uses a plain TEST because the flag has to be set before the menu starts, and the MenuFlow
// fixture would already have entered it in SetUp.
TEST(MenuLevelReward, EntryOpensOnTheLevelSelectionOnce) {
    rbtest::Harness h;
    MainMenu::isLevelReward = true;
    ASSERT_TRUE(h.startAtMenu());
    EXPECT_TRUE(selfOn("/Canvas/levelSelection_panel"));
    EXPECT_FALSE(selfOn("/Canvas/menu_panel"));
    EXPECT_TRUE(banner(rb::BannerSlot::Small2).exists);
    EXPECT_EQ(banner(rb::BannerSlot::Small2).position, rb::AdPosition::Bottom);
    // The menu clears the static flag when it takes it, so the reload below opens on the main
    // panel and without the second banner.
    EXPECT_FALSE(MainMenu::isLevelReward);
    rb::scenes().load(1);
    h.frame(2);
    EXPECT_TRUE(selfOn("/Canvas/menu_panel"));
    EXPECT_FALSE(selfOn("/Canvas/levelSelection_panel"));
    EXPECT_FALSE(banner(rb::BannerSlot::Small2).exists);
}

TEST(MenuLoadingText, WholePercentWithASpaceWhileLoadingAndNoneAtTheEnd) {
    struct Case { float fill; bool done; const char* text; };
    // The percentage is rounded, not cut off: 0.994 gives 99 but 0.995 gives 100. The space before
    // the sign is dropped only when done is true, so a full bar and a finished load read
    // differently.
    const Case cases[] = {{0.45f, false, "45 %"}, {0.0f, false, "0 %"}, {0.994f, false, "99 %"},
                          {0.995f, false, "100 %"}, {1.0f, true, "100%"}};
    std::string out;
    for (const Case& c : cases) {
        MainMenu::loadingText(c.fill, c.done, out);
        EXPECT_EQ(out, c.text) << c.fill;
    }
    // The bar moves toward the progress by at most one frame's seconds.
    struct Step { float fill, progress, dt, after; };
    // In order: a full step of 0.1 from 0, a step from 0.85 that stops at 0.9 instead of reaching
    // 0.95, a step downwards from 0.5 to 0.4, and a bar already at its goal.
    const Step steps[] = {{0, 0.9f, 0.1f, 0.1f}, {0.85f, 0.9f, 0.1f, 0.9f}, {0.5f, 0.1f, 0.1f, 0.4f}, {0.3f, 0.3f, 0.016f, 0.3f}};
    for (const Step& s : steps) EXPECT_FLOAT_EQ(MainMenu::loadingBarStep(s.fill, s.progress, s.dt), s.after);
}

}  // namespace

namespace {

// The real grid lists every level, and opens with the row of the highest open level
// inside the view, at the desktop size and in a phone-sized window.
TEST(MenuLevelGridScroll, TheProgressRowIsInViewAtEveryProgress) {
    // Progress is the zero-based index of the highest open level, so 0 means only the first button
    // is open and 49 is the last of the 50.
    struct Case { int w, h, progress; };
    for (Case c : {Case{1280, 720, 0}, Case{1280, 720, 37}, Case{1280, 720, 49}, Case{800, 400, 22},
                   Case{800, 400, 49}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " progress " + std::to_string(c.progress));
        rb::setScreenSize(c.w, c.h);
        // The flag is static and outlives a harness, so it is cleared in case an earlier test in
        // this process left it set; otherwise the menu would open on the level selection.
        MainMenu::isLevelReward = false;
        rbtest::Harness h;
        // Starts at the boot scene instead of going straight to the menu, which leaves a moment to
        // store the progress before the menu scene is entered.
        ASSERT_TRUE(h.start(0));
        rb::store().setInt("LevelsUnlocked", c.progress);
        ASSERT_TRUE(h.until([] { return rb::scenes().activeName() == "MainMenu"; }, 20));
        h.frame();
        rb::Node* grid = h.node("/Canvas/levelSelection_panel/Scroll/level_panel");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->childCount(), 50u);
        setOn("/Canvas/menu_panel", false);
        setOn("/Canvas/levelSelection_panel", true);
        // The panel has just been switched on, so a frame is run before the rectangles are read.
        h.frame();
        const rb::Rect& view = h.node("/Canvas/levelSelection_panel/Scroll")->get<rb::RectTransform>()->rect();
        rb::Node* b = grid->child(static_cast<std::size_t>(c.progress));
        const rb::Rect& r = b->get<rb::RectTransform>()->rect();
        // Top and bottom edges are both checked, with half a unit of slack for rounding, so the
        // button must lie wholly inside the scroll view.
        EXPECT_GE(r.y, view.y - 0.5f);
        EXPECT_LE(r.y + r.h, view.y + view.h + 0.5f);
        EXPECT_TRUE(b->get<rb::Button>()->interactable);
        // At progress 49 there is no next button to look up, so the check that the following level
        // is locked is left out.
        if (c.progress + 1 < 50) {
            EXPECT_FALSE(grid->child(static_cast<std::size_t>(c.progress + 1))->get<rb::Button>()->interactable);
        }
    }
    // The screen size is global and stays after the harness is gone, so it is set back for the
    // tests that follow.
    rb::setScreenSize(1280, 720);
}

}  // namespace
