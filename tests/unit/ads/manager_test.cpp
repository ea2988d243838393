// The ad manager, driven through both simulated networks on the fixture scenes.
#include "tests/unit/ads/ads_fixture.h"

#include <climits>

using adstest::AdsRun;
using rb::AdFormat;
using rb::AdPosition;
using rb::BannerSlot;

namespace {

// Empties the primary network's rewarded format alone. The video network's "rewardedVideo"
// placement keeps its fill, so a rewarded request can still be served, but only from there.
void noPrimaryRewarded(rb::AdsConfig& c) { c.primary.rewarded.fill = 0; }
// The placement is matched by name, so "video" keeps its fill and only the rewarded path runs dry
// on both networks.
void noRewardedAnywhere(rb::AdsConfig& c) {
    c.primary.rewarded.fill = 0;
    for (auto& p : c.video.placements)
        if (p.name == "rewardedVideo") p.ad.fill = 0;
}
// Show_Interstitial_Ad picks one of these two formats by a flag. Both fills go to 0 so that the
// fallback is reached whichever way the flag stands.
void noPrimaryInterstitials(rb::AdsConfig& c) {
    c.primary.interstitial.fill = 0;
    c.primary.rewardedInterstitial.fill = 0;
}

}  // namespace

// Scene 1 carries its own manager, which has to give way to the one that survived the load. If it
// ran its start-up first, the counts at the end would rise above 1: app_open, both network start
// lines and the app-open load request.
TEST(AdsManager, StartsBothNetworksOnceAndALaterCopyRemovesItself) {
    AdsRun r;
    ASSERT_TRUE(r.started);
    AdsManager* first = AdsManager::Instance;
    ASSERT_NE(first, nullptr);
    r.settle();
    // The optional has three states: empty when no start has succeeded or is under way, false
    // while a start is waiting for its answer, and true once the network is up.
    EXPECT_EQ(AdsManager::_isInitialized, std::optional<bool>(true));
    EXPECT_TRUE(r.log.has("Adapter rb.ads.HouseAdapter is Ready"));
    EXPECT_TRUE(r.log.has("Adapter rb.ads.SleepyAdapter is NotReady"));
    // Start-up loads the two interstitial formats only; rewarded waits for a request.
    EXPECT_EQ(r.ads().loadRequests(AdFormat::Interstitial), 1);
    EXPECT_EQ(r.ads().loadRequests(AdFormat::RewardedInterstitial), 1);
    EXPECT_EQ(r.ads().loadRequests(AdFormat::Rewarded), 0);
    EXPECT_TRUE(r.mgr()._showAd);
    EXPECT_TRUE(r.mgr()._showAdReward);
    EXPECT_TRUE(r.ads().raisesEventsOnMainThread());
    EXPECT_TRUE(r.ads().isTestDevice());

    r.toScene(1);  // the menu scene holds a second manager
    r.h->frame(2);
    EXPECT_EQ(r.h->node("/AdsManagerCopy"), nullptr);
    // Compared with the pointer taken before the scene load, so a replaced Instance fails here
    // even if a node named /AdsManager is still present.
    EXPECT_EQ(AdsManager::Instance, first);
    EXPECT_NE(r.h->node("/AdsManager"), nullptr);  // kept across the load
    // Leaving and re-entering loads the menu scene a second time, so a second copy must also go
    // without a trace before the counts are read.
    r.toScene(2);
    r.toScene(1);
    r.h->frame(2);
    EXPECT_EQ(r.analyticsCount("app_open"), 1);
    EXPECT_EQ(r.log.count("Video ad network initialization complete."), 1);
    EXPECT_EQ(r.log.count("Initializing the primary ad network."), 1);
    EXPECT_EQ(r.ads().loadRequests(AdFormat::AppOpen), 1);  // the copy's controller asked for nothing
}

// The flag names the format to try next and flips with each successful show. Starting from false,
// the three rounds show plain, rewarded, plain and leave the flag at true.
TEST(AdsManager, InterstitialsAlternateWhenBothFormatsAreLoaded) {
    AdsRun r;
    r.settle();
    const AdFormat expected[] = {AdFormat::Interstitial, AdFormat::RewardedInterstitial, AdFormat::Interstitial};
    bool flag = false;
    for (AdFormat f : expected) {
        SCOPED_TRACE(rb::adFormatName(f));
        // An assertion rather than an expectation: with the flag out of step, the format checks
        // below would compare against the wrong turn.
        ASSERT_EQ(AdsManager::CanShowRewardedInterstitialAd, flag);
        r.mgr().Show_Interstitial_Ad();
        r.h->frame();
        ASSERT_TRUE(r.ads().showing().active);
        EXPECT_EQ(r.ads().showing().network, rb::AdsSystem::Network::Primary);
        EXPECT_EQ(r.ads().showing().format, f);
        flag = !flag;
        EXPECT_EQ(AdsManager::CanShowRewardedInterstitialAd, flag);
        ASSERT_TRUE(r.untilClosed());
        r.h->seconds(0.5);  // both controllers reload by themselves after a close
    }
    // Only the plain interstitial reports its impressions to the measurement service.
    EXPECT_EQ(r.analyticsCount("ad_impression"), 2);
}

// A fallback show is not a turn of the primary pair, so the flag must come out as it went in. Both
// values are tried, because a flag that was always cleared would pass with false alone.
TEST(AdsManager, InterstitialFallsBackToTheVideoPlacementAndKeepsTheFlag) {
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "rewarded interstitial next" : "interstitial next");
        AdsRun r(noPrimaryInterstitials);
        r.settle();
        // Set by hand after start-up, which leads to the rewarded interstitial's turn without
        // needing a primary show first.
        AdsManager::CanShowRewardedInterstitialAd = flag;
        r.mgr().Show_Interstitial_Ad();
        // Checked before any frame runs: the call itself marks the placement as used, since one
        // load is good for one show. It turns true again only after the reload below.
        EXPECT_FALSE(r.mgr()._showAd);
        r.h->frame();
        ASSERT_TRUE(r.ads().showing().active);
        EXPECT_EQ(r.ads().showing().network, rb::AdsSystem::Network::Video);
        EXPECT_EQ(r.ads().showing().placement, "video");
        EXPECT_EQ(AdsManager::CanShowRewardedInterstitialAd, flag);
        ASSERT_TRUE(r.untilClosed());
        r.h->seconds(0.5);
        EXPECT_TRUE(r.mgr()._showAd);  // reloaded after its show completed
    }
}

// ShowInterstitialAd and Show_Interstitial_Ad are different entry points. This one goes to the
// plain interstitial controller only: with nothing loaded it logs a line, leaves the flag alone
// and does not try the video network.
TEST(AdsManager, PlainInterstitialHasNoFallback) {
    AdsRun r(noPrimaryInterstitials);
    r.settle();
    r.mgr().ShowInterstitialAd();
    // Shows begin from the frame loop, so a few frames must pass before an empty screen proves
    // that no fallback was started.
    r.h->frame(3);
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_TRUE(r.log.has("Interstitial ad is not ready yet."));
    EXPECT_FALSE(AdsManager::CanShowRewardedInterstitialAd);
    EXPECT_TRUE(r.mgr()._showAd);  // the video placement was not touched
}

// The two networks start independently. A failed primary start makes no interstitial load
// requests, yet the video network is still able to serve Show_Interstitial_Ad.
TEST(AdsManager, PrimaryStartFailureLeavesItUnstartedAndInterstitialsFallBack) {
    AdsRun r([](rb::AdsConfig& c) { c.primary.initSucceeds = false; });
    r.settle();
    EXPECT_FALSE(AdsManager::_isInitialized.has_value());
    EXPECT_EQ(r.ads().loadRequests(AdFormat::Interstitial), 0);
    EXPECT_EQ(r.ads().loadRequests(AdFormat::RewardedInterstitial), 0);
    bool errorLine = false;
    // Accepts any error from the "ads" area, so the wording of the message can change without
    // breaking the test.
    for (auto& l : r.log.lines) errorLine |= l.level == rb::LogLevel::Error && l.area == "ads";
    EXPECT_TRUE(errorLine);
    r.mgr().InitializePrimaryNetwork();  // empty again, so a new attempt may start
    // Read straight after the call: the answer arrives in a later frame, so the attempt is still
    // pending and the value is false, neither empty nor true.
    EXPECT_EQ(AdsManager::_isInitialized, std::optional<bool>(false));
    r.mgr().Show_Interstitial_Ad();
    r.h->frame();
    EXPECT_EQ(r.ads().showing().network, rb::AdsSystem::Network::Video);
    EXPECT_FALSE(AdsManager::CanShowRewardedInterstitialAd);
}

// The request opens the panel at once and looks for a video only after a delay. The notice
// therefore has to be absent after one frame and present after 1.05 s, with the panel still open
// behind it.
TEST(AdsManager, NoRewardedVideoAnywhereShowsTheNoticeAndPaysNothing) {
    AdsRun r(noRewardedAnywhere);
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    r.mgr().ShowRewardedVideo(2);
    r.h->frame();
    EXPECT_TRUE(r.panelShown());
    EXPECT_FALSE(r.noticeShown());
    r.h->seconds(1.05);
    EXPECT_TRUE(r.noticeShown());
    EXPECT_TRUE(r.panelShown());
    // Extra time for a late payout to give itself away before the balances are compared.
    r.h->seconds(3);
    // A payout resets the code to 0, so a code still at 2 shows that none ran.
    EXPECT_EQ(r.mgr().reward, 2);
    EXPECT_EQ(SaveData::CASH(), cash);
    EXPECT_EQ(r.menu().levelRewards, 0);
    EXPECT_FALSE(r.ads().showing().active);
    // The next request starts without the last one's notice, and looks again.
    r.mgr().ShowRewardedVideo(2);
    r.h->frame();
    EXPECT_TRUE(r.panelShown());
    EXPECT_FALSE(r.noticeShown());
    r.h->seconds(1.05);
    EXPECT_TRUE(r.noticeShown());
}

// A rewarded load that fails while no one asked leaves no notice behind: the next
// request looks first, and its video plays and pays.
TEST(AdsManager, TheNoVideoNoticeComesOnlyFromARequestThatFindsNoVideo) {
    // Only the video placement is emptied. The primary network can still fill, so the later
    // request has a video to find even though the earlier placement load failed.
    AdsRun r([](rb::AdsConfig& c) {
        for (auto& p : c.video.placements)
            if (p.name == "rewardedVideo") p.ad.fill = 0;
    });
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    r.mgr().LoadAd("rewardedVideo");  // fails with the panel hidden
    r.h->seconds(0.5);
    EXPECT_FALSE(r.noticeShown());
    r.mgr().ShowRewardedVideo(2);
    r.h->frame();
    EXPECT_TRUE(r.panelShown());
    EXPECT_FALSE(r.noticeShown());
    r.h->seconds(1.05);
    ASSERT_TRUE(r.ads().showing().active);
    EXPECT_EQ(r.ads().showing().network, rb::AdsSystem::Network::Primary);
    EXPECT_FALSE(r.noticeShown());
    ASSERT_TRUE(r.untilClosed());
    r.h->seconds(0.5);
    // Code 2 in the menu is worth 250 coins, the same as in the payout table of
    // MenuPaysByRewardCode.
    EXPECT_EQ(SaveData::CASH() - cash, 250);

}

// In the menu, code 1 grants a level and the other codes tried here (0, 2 and 7) pay 250 coins.
// The network that served the video makes no difference to the payout.
TEST(AdsManager, MenuPaysByRewardCode) {
    struct Case {
        int code;
        int levelRewards;
        int coins;
        bool videoNetwork;  // served by the video network instead of the primary one
        // Starting balance, 0 unless a row sets it. The last row starts at INT_MAX - 100, where
        // adding 250 would pass the limit by 150, so the balance stops at INT_MAX and the gain is
        // 100.
        int balance = 0;
    };
    const Case cases[] = {
        {1, 1, 0, false},   // plays the chosen level once
        {0, 0, 250, false},
        {2, 0, 250, false},
        {1, 1, 0, true},
        {7, 0, 250, true},
        {2, 0, 100, false, INT_MAX - 100},  // held at the largest balance, not wrapped to a debt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + (c.videoNetwork ? " (video network)" : ""));
        // With no tweak both networks can fill, and the primary one is expected to win. The tweak
        // is what sends a row to the video network.
        AdsRun r(c.videoNetwork ? noPrimaryRewarded : nullptr);
        r.settle();
        r.toScene(1);
        // Set after the scene change and read back on the next line, so the gain is measured from
        // what was really stored.
        SaveData::CASH(c.balance);
        const int cash = SaveData::CASH();
        r.mgr().ShowRewardedVideo(c.code);
        r.h->seconds(1.05);
        ASSERT_TRUE(r.ads().showing().active);
        EXPECT_EQ(r.ads().showing().network, c.videoNetwork ? rb::AdsSystem::Network::Video : rb::AdsSystem::Network::Primary);
        EXPECT_FALSE(r.panelShown());
        ASSERT_TRUE(r.untilClosed());
        // The payout is a delayed step after the close, not part of it, hence the short wait
        // before the balances are read.
        r.h->seconds(0.3);
        EXPECT_EQ(r.menu().levelRewards, c.levelRewards);
        EXPECT_EQ(SaveData::CASH() - cash, c.coins);
        EXPECT_EQ(r.mgr().reward, 0);
        EXPECT_FALSE(r.panelShown());
    }
}

// In the gameplay scene SaveData::IsGameCompleted alone picks the branch: true raises reward2,
// false raises reward1. Each outcome is run with two codes to show that the code has no say, and
// no coins are paid either way.
TEST(AdsManager, GameplayIgnoresTheCode) {
    struct Case {
        bool completed;
        int code;
        int reward1, reward2;
    };
    const Case cases[] = {
        {true, 0, 0, 1},   // a win is doubled
        {false, 0, 1, 0},  // a failed level is skipped
        {true, 1, 0, 1},
        {false, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("completed " + std::to_string(c.completed) + " code " + std::to_string(c.code));
        AdsRun r;
        r.settle();
        r.toScene(2);
        // Has to be set before the request is paid, and is set after the scene load so that
        // nothing done while loading can override it.
        SaveData::IsGameCompleted = c.completed;
        const int cash = SaveData::CASH();
        r.mgr().ShowRewardedVideo(c.code);
        r.h->seconds(1.05);
        ASSERT_TRUE(r.ads().showing().active);
        ASSERT_TRUE(r.untilClosed());
        r.h->seconds(0.3);
        EXPECT_EQ(r.game().reward1, c.reward1);
        EXPECT_EQ(r.game().reward2, c.reward2);
        EXPECT_EQ(SaveData::CASH(), cash);
        EXPECT_EQ(r.mgr().reward, 0);
    }
}

// The video network reports a skip as a completion with the state "skipped", and the manager pays
// for that as it does for a full view: code 0 still brings 250 coins. The primary network behaves
// differently, as the next test shows.
TEST(AdsManager, SkippedVideoNetworkVideoStillPays) {
    AdsRun r(noPrimaryRewarded);
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    r.mgr().ShowRewardedVideo(0);
    r.h->seconds(1.05);
    ASSERT_EQ(r.ads().showing().placement, "rewardedVideo");
    // A skip is refused during the first part of the ad, so the test waits for canSkip() instead
    // of assuming a fixed time.
    ASSERT_TRUE(r.h->until([&] { return r.ads().showing().canSkip(); }, 1));
    std::string why;
    ASSERT_TRUE(r.ads().act(rb::AdsSystem::Action::Skip, why)) << why;
    r.h->seconds(0.3);
    EXPECT_EQ(SaveData::CASH() - cash, 250);
    EXPECT_EQ(r.mgr().reward, 0);
}

// On the primary network payment hangs on the earned-reward event, and a skipped ad closes without
// raising it. The code stays at 3 because the payout is also what clears it.
TEST(AdsManager, SkippedPrimaryRewardedAdDoesNotPay) {
    AdsRun r;
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    r.mgr().ShowRewardedVideo(3);
    r.h->seconds(1.05);
    ASSERT_EQ(r.ads().showing().format, AdFormat::Rewarded);
    ASSERT_TRUE(r.h->until([&] { return r.ads().showing().canSkip(); }, 1));
    std::string why;
    ASSERT_TRUE(r.ads().act(rb::AdsSystem::Action::Skip, why)) << why;
    // Well over the 0.3 s in which the other tests see their payout, so an unchanged balance is
    // not just one read too early.
    r.h->seconds(1);
    EXPECT_EQ(SaveData::CASH(), cash);
    EXPECT_FALSE(r.panelShown());  // closing the ad hides the panel
    EXPECT_EQ(r.mgr().reward, 3);  // no payout ran
}

// The first request asks the primary network for a rewarded ad, and that load fails. Later
// requests must not ask again: the count stays at 1 while the video placement, which reloads after
// every show, serves all three.
TEST(AdsManager, AfterTheOnlyPrimaryRewardedLoadFailedTheVideoNetworkServes) {
    AdsRun r(noPrimaryRewarded);
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        r.mgr().ShowRewardedVideo(0);
        EXPECT_EQ(r.ads().loadRequests(AdFormat::Rewarded), 1);
        r.h->seconds(1.05);
        ASSERT_TRUE(r.ads().showing().active);
        EXPECT_EQ(r.ads().showing().network, rb::AdsSystem::Network::Video);
        ASSERT_TRUE(r.untilClosed());
        r.h->seconds(0.5);  // paid, and the placement reloaded
        // The gain is measured from before the loop, so it grows by 250 a round: 250, 500, 750. A
        // missed or doubled payout shows in the round where it happens.
        EXPECT_EQ(SaveData::CASH() - cash, 250 * i);
    }
}

// Unlike the interstitials, a used rewarded ad is replaced only when the next request comes, and
// that request must then show the new ad within its own delay.
TEST(AdsManager, ShownRewardedAdIsReplacedOnTheNextRequest) {
    AdsRun r;
    r.settle();
    r.toScene(1);
    r.mgr().ShowRewardedVideo(0);
    r.h->seconds(1.05);
    ASSERT_TRUE(r.untilClosed());
    r.h->seconds(0.3);
    EXPECT_EQ(r.ads().loadRequests(AdFormat::Rewarded), 1);  // it does not reload by itself
    r.mgr().ShowRewardedVideo(0);  // the held ad was shown: a new one is asked for
    EXPECT_EQ(r.ads().loadRequests(AdFormat::Rewarded), 2);
    r.h->seconds(1.05);
    EXPECT_EQ(r.ads().showing().format, AdFormat::Rewarded);
}

// Each slot owns one view, and a new show call on a slot replaces that view. A load still in
// flight for the old view must then be ignored, and other slots must not be disturbed.
TEST(AdsManager, BannerSlotsKeepTheirOwnViewAndPosition) {
    AdsRun r;
    r.settle();
    rb::BannerController& b = *r.mgr().bannerViewController;
    r.mgr().SmallBannerShow2(AdPosition::BottomLeft);
    r.mgr().SmallBannerShow(AdPosition::TopLeft);
    // The first Small request is made at 0 s and its replacement at 0.1 s. At 0.25 s only the
    // first load would be due, so the view must still be unloaded; by 0.45 s the replacement has
    // its own.
    r.h->seconds(0.1);
    r.mgr().SmallBannerShow(AdPosition::Bottom);  // replaces the first, still loading
    r.h->seconds(0.15);
    // The first request's load is due now; it must not land on the new view.
    EXPECT_FALSE(b.view(BannerSlot::Small).loaded);
    r.h->seconds(0.2);
    EXPECT_TRUE(b.view(BannerSlot::Small).loaded);
    EXPECT_EQ(b.view(BannerSlot::Small).position, AdPosition::Bottom);
    EXPECT_EQ(b.view(BannerSlot::Small).size, rb::kAdSizeBanner);
    EXPECT_EQ(b.view(BannerSlot::Small).adUnitId, "fixture/small");
    EXPECT_EQ(b.view(BannerSlot::Small2).position, AdPosition::BottomLeft);
    EXPECT_TRUE(b.view(BannerSlot::Small2).loaded);

    // The second pass calls show while the first large banner is still up, so replacing a loaded
    // view is covered as well.
    for (int i = 0; i < 2; ++i) {
        r.mgr().LargeBannerShow();
        r.h->seconds(0.3);
        EXPECT_EQ(b.view(BannerSlot::Large).position, AdPosition::BottomRight);
        EXPECT_EQ(b.view(BannerSlot::Large).size, rb::kAdSizeMediumRectangle);
        EXPECT_TRUE(b.view(BannerSlot::Large).loaded);
    }
    // A fourth slot is filled before two are hidden, so the checks can tell hiding one slot from
    // clearing them all. Hiding removes the view, which is why exists is tested.
    r.mgr().SmallBannerShowGamePlay(AdPosition::Top);
    r.mgr().HideSmallBanner();
    r.mgr().HideLargeBanner();
    EXPECT_FALSE(b.view(BannerSlot::Small).exists);
    EXPECT_FALSE(b.view(BannerSlot::Large).exists);
    EXPECT_TRUE(b.view(BannerSlot::Small2).exists);
    EXPECT_TRUE(b.view(BannerSlot::GamePlay).exists);
    r.mgr().HideSmallBanner2();
    r.mgr().HideSmallBannerGamePlay();
    EXPECT_FALSE(b.view(BannerSlot::Small2).exists);
    EXPECT_FALSE(b.view(BannerSlot::GamePlay).exists);
}

// The manager's delays run on game time and the networks on real time. The test freezes the first
// delay, then the payout, and checks that the ads themselves carry on in both cases.
TEST(AdsManager, TimedStepsStandStillWhileTimeScaleIsZero) {
    AdsRun r;
    r.settle();
    r.toScene(1);
    const int cash = SaveData::CASH();
    r.mgr().ShowRewardedVideo(4);
    rb::time().setTimeScale(0);
    r.h->seconds(3);
    EXPECT_FALSE(r.ads().showing().active);  // ShowREWARD waits for game time
    EXPECT_TRUE(r.panelShown());
    ASSERT_NE(r.mgr().rewardedAdController->ad(), nullptr);  // the network did not wait
    rb::time().setTimeScale(1);
    r.h->seconds(1.05);
    ASSERT_TRUE(r.ads().showing().active);
    rb::time().setTimeScale(0);  // paused under the ad: the ad runs on, the payout waits
    ASSERT_TRUE(r.untilClosed());
    r.h->seconds(2);
    EXPECT_EQ(SaveData::CASH(), cash);
    EXPECT_EQ(r.mgr().reward, 4);
    // The payout is queued but not run: it waits as a pending GetReward call and fires once game
    // time moves again.
    EXPECT_TRUE(AdsManager::Instance->isInvoking("GetReward"));
    rb::time().setTimeScale(1);
    r.h->seconds(0.3);
    EXPECT_EQ(SaveData::CASH() - cash, 250);
    EXPECT_EQ(r.mgr().reward, 0);
}

// The panel is checked before any frame, because AppOpenAd opens it within the call and does not
// wait to learn whether an ad will show.
TEST(AdsManager, AppOpenAdShowsTheMenuPanelWhetherOrNotAnAdIsReady) {
    for (bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "ad ready" : "no ad");
        AdsRun r([&](rb::AdsConfig& c) { c.primary.appOpen.fill = filled ? 1.0f : 0.0f; });
        r.settle();
        r.toScene(1);
        r.mgr().AppOpenAd();
        EXPECT_TRUE(r.h->active("/Canvas/menu_panel"));
        r.h->frame();
        EXPECT_EQ(r.ads().showing().active, filled);
        if (filled) {
            EXPECT_EQ(r.ads().showing().format, AdFormat::AppOpen);
        } else {
            EXPECT_TRUE(r.log.has("App open ad is not ready yet."));
        }
    }
}

TEST(AdsManager, AdInspectorReportsHowItOpened) {
    AdsRun r;
    r.settle();
    r.mgr().OpenAdInspector();
    r.h->frame();
    EXPECT_TRUE(r.log.has("Opening ad Inspector."));
    EXPECT_TRUE(r.log.has("Ad Inspector opened successfully."));
    EXPECT_TRUE(r.ads().inspectorOpen());

    // An empty configuration lists no test device ids, which the inspector requires. The second
    // attempt logs a different line, so the earlier success in the same log cannot satisfy the
    // last check.
    r.ads().setRequestConfiguration({});  // no longer a test device
    r.mgr().OpenAdInspector();
    r.h->frame();
    EXPECT_TRUE(r.log.has("Ad Inspector failed to open with error: The ad inspector is only available on test devices."));
}
