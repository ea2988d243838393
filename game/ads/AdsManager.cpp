/*
 * Serves ads from a primary network with a video network as the fallback, keeps the wanted banners
 * from covering each other, and pays out rewarded videos. One instance lives across scene loads,
 * and network callbacks reach it through the static Instance or as the video network's listener.
 * Start-up runs from onCreate, which wires the controllers, through onStart to the primary
 * network's completion, which loads the first interstitials. A rewarded request stores its code,
 * opens the live scene's panel and looks for a video a second later; GetReward then pays by that
 * code and the active scene.
 */
#include "game/ads/AdsManager.h"

#include <exception>
#include <iterator>

#include "game/ads/RewardSink.h"
#include "game/flow/SaveData.h"
#include "game/rewards/RewardPay.h"
#include "platform/analytics.h"
#include "platform/engine/render.h"

namespace {

constexpr const char* kArea = "ads";
constexpr std::string_view kRewardedPlacement = "rewardedVideo";
constexpr int kMenuCoinReward = 250;
constexpr float kRewardDelay = 0.15f;  // lets the ad's close settle before the payout

void debug(const std::string& s) { rb::logDebug(kArea, s); }

// Banners that only touch along an edge both show whole.
bool overlap(const rb::Rect& a, const rb::Rect& b) {
    // Half a unit of slack: a 320 wide banner at x 0 and another at x 320 give 320.5 < 320, which
    // is false, so they count as clear. At x 319 the test is 319.5 < 320, and they overlap if
    // their rows cross too.
    const float e = 0.5f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

}  // namespace

// ---- creation ----

void AdsManager::onCreate() {
    // The first manager created stays; a copy that comes with a later scene destroys its own node.
    // Such a copy can still receive callbacks, so onStart, onFrame and onDestroy compare against
    // Instance before they touch anything shared.
    if (!Instance) {
        Instance = this;
        rb::keepAcrossLoads(&node());
        BindControllers();
        Init();
    } else if (Instance != this) {
        rb::destroy(&node());
    }
}

void AdsManager::onDestroy() {
    // Without this, removing a discarded copy would wipe the statics that the live manager is
    // using.
    if (Instance != this) return;
    // The live manager goes only when the runtime shuts down, which ends the app run;
    // its statics start afresh for the next run in the same process.
    Instance = nullptr;
    CanShowRewardedInterstitialAd = false;
    isInit = false;
    TestDeviceIds.clear();
    _isInitialized.reset();
    if (rewardedAdController) {
        rewardedAdController->onUserEarnedReward = nullptr;
        rewardedAdController->onAdClosed = nullptr;
    }
}

void AdsManager::BindControllers() {
    // The controllers read the ad units from this manager whenever they build a request.
    if (bannerViewController) {
        // The controllers get the addresses of this manager's id fields, not copies, so the fields
        // must stay where they are for as long as a controller may build a request.
        bannerViewController->setAdUnitSource(rb::BannerSlot::Small, &smallBannerId);
        bannerViewController->setAdUnitSource(rb::BannerSlot::Small2, &smallBanner2Id);
        bannerViewController->setAdUnitSource(rb::BannerSlot::GamePlay, &smallBannerGamePlayId);
        bannerViewController->setAdUnitSource(rb::BannerSlot::Large, &largeBannerId);
    }
    if (interstitialAdController) interstitialAdController->setAdUnitSource(&interstitialId);
    if (rewardedInterstitialAdController) rewardedInterstitialAdController->setAdUnitSource(&rewardInterstitialId);
    if (appOpenAdController) appOpenAdController->setAdUnitSource(&appOpenId);
    if (rewardedAdController) {
        rewardedAdController->setAdUnitSource(&rewardVideoId);
        // The handlers capture nothing and look Instance up when they run, so an event that
        // arrives after the manager is gone does nothing. Earning the reward schedules the payout;
        // closing the ad just hides the panel.
        rewardedAdController->onUserEarnedReward = [](const rb::AdReward&) {
            if (!Instance) return;
            Instance->SetRewardPanel(false);
            Instance->invoke<&AdsManager::GetReward>(kRewardDelay);
        };
        rewardedAdController->onAdClosed = [] {
            if (Instance) Instance->SetRewardPanel(false);
        };
    }
}

void AdsManager::Init() {
    // Both ready flags are cleared before the video network starts, because its load callbacks are
    // what set them.
    _showAdReward = false;
    _showAd = false;
    TestDeviceIds = testDevices;
    rb::videoAds().initialize(videoNetworkId, videoNetworkTestMode, this);
    rb::measurement().trackAppOpen();
}

void AdsManager::onStart() {
    if (Instance != this) return;  // a copy on its way out
    rb::PrimaryAds& net = rb::primaryAds();
    net.setIosAppPauseOnBackground(true);
    // The event handlers switch scene nodes on and off without any locking, so the events have to
    // arrive on the main thread.
    net.setRaiseAdEventsOnMainThread(true);
    rb::RequestConfiguration rc;
    rc.testDeviceIds = TestDeviceIds;
    // The configuration goes in ahead of initialization, so the test devices are already set when
    // completion triggers the first interstitial loads.
    net.setRequestConfiguration(rc);
    InitializePrimaryNetwork();
}

void AdsManager::InitializePrimaryNetwork() {
    // Three states: empty means not started, false means under way, true means done. A second call
    // returns in the last two, and a failure goes back to empty so that a later call may try
    // again.
    if (_isInitialized.has_value()) return;
    _isInitialized = false;
    debug("Initializing the primary ad network.");
    rb::primaryAds().initialize([](const rb::InitializationStatus* status) {
        if (Instance) Instance->OnPrimaryInitialized(status);
    });
}

void AdsManager::OnPrimaryInitialized(const rb::InitializationStatus* status) {
    if (!status) {
        rb::logError(kArea, "Primary ad network initialization failed.");
        _isInitialized.reset();
        return;
    }
    for (const auto& [name, adapter] : status->adapters)
        debug("Adapter " + name + " is " + rb::adapterStateName(adapter.state));
    debug("Primary ad network initialization complete.");
    _isInitialized = true;
    // Both kinds of interstitial are fetched ahead of need. The rewarded ad is left until the
    // first ShowRewardedVideo asks for it.
    if (interstitialAdController) interstitialAdController->loadAd();
    if (rewardedInterstitialAdController) rewardedInterstitialAdController->loadAd();
}

// ---- video network start-up and callbacks ----

void AdsManager::OnInitializationComplete() {
    invoke<&AdsManager::InitializeAds>(1.0f);
    debug("Video ad network initialization complete.");
}

// No load is requested after a failure, so the ready flags stay false and a rewarded request is
// left with the primary ad or the no-video notice.
void AdsManager::OnInitializationFailed(rb::VideoAdsInitError error, std::string_view message) {
    debug(std::string("Video ad network initialization failed: ") + rb::videoAdsInitErrorName(error) + " - " +
          std::string(message));
}

void AdsManager::InitializeAds() {
    rb::videoAds().load(_placementID, this);
    rb::videoAds().load(kRewardedPlacement, this);
}

void AdsManager::LoadAd(std::string placement) {
    // The network is given a view of the member or of the constant, not of the argument, which is
    // destroyed on return. Any name other than _placementID loads the rewarded placement.
    rb::videoAds().load(placement == _placementID ? std::string_view(_placementID) : kRewardedPlacement, this);
}

void AdsManager::OnVideoAdLoaded(std::string_view placement) {
    if (placement == kRewardedPlacement) _showAdReward = true;
    else _showAd = true;
}

void AdsManager::OnVideoAdFailedToLoad(std::string_view placement, rb::VideoAdsLoadError error,
                                       std::string_view message) {
    debug("Video ad " + std::string(placement) + " failed to load: " + rb::videoAdsLoadErrorName(error) + " - " +
          std::string(message));
    OnVideoAdFailed(placement);
}

void AdsManager::OnVideoAdShowFailure(std::string_view placement, rb::VideoAdsShowError error,
                                      std::string_view message) {
    debug("Video ad " + std::string(placement) + " failed to show: " + rb::videoAdsShowErrorName(error) + " - " +
          std::string(message));
    OnVideoAdFailed(placement);
}

void AdsManager::OnVideoAdFailed(std::string_view placement) {
    if (placement == _placementID) {
        _showAd = false;
    } else {
        // No notice here: the panel may be hidden, and a notice switched on now would
        // greet the next request before it has looked for a video. ShowREWARD tells.
        _showAdReward = false;
    }
}

void AdsManager::OnVideoAdShowStart(std::string_view) {}
void AdsManager::OnVideoAdShowClick(std::string_view) {}

void AdsManager::OnVideoAdShowComplete(std::string_view placement, rb::VideoAdsCompletionState) {
    // However the video ended, a rewarded one pays.
    if (placement == _placementID) {
        LoadAd(_placementID);
    } else {
        // The payout waits for the delay while the panel goes at once. The next video is requested
        // now because ShowREWARD cleared the ready flag when it showed this one.
        invoke<&AdsManager::GetReward>(kRewardDelay);
        SetRewardPanel(false);
        LoadAd(std::string(kRewardedPlacement));
    }
}

// ---- banners ----

void AdsManager::SmallBannerShow(rb::AdPosition p) { WantBanner(rb::BannerSlot::Small, p); }
void AdsManager::SmallBannerShow2(rb::AdPosition p) { WantBanner(rb::BannerSlot::Small2, p); }
void AdsManager::SmallBannerShowGamePlay(rb::AdPosition p) { WantBanner(rb::BannerSlot::GamePlay, p); }
void AdsManager::LargeBannerShow() { WantBanner(rb::BannerSlot::Large, rb::AdPosition::BottomRight); }
void AdsManager::HideSmallBanner() { DropBanner(rb::BannerSlot::Small); }
void AdsManager::HideSmallBanner2() { DropBanner(rb::BannerSlot::Small2); }
void AdsManager::HideSmallBannerGamePlay() { DropBanner(rb::BannerSlot::GamePlay); }
void AdsManager::HideLargeBanner() { DropBanner(rb::BannerSlot::Large); }

// The wish is recorded first and placement works from the records, so a banner with no room now is
// remembered and can appear later. Passing the slot as fresh makes its banner show again even if
// it is already up at the same position.
void AdsManager::WantBanner(rb::BannerSlot slot, rb::AdPosition position) {
    wanted_[static_cast<int>(slot)] = {true, position};
    PlaceBanners(static_cast<int>(slot));
}

void AdsManager::DropBanner(rb::BannerSlot slot) {
    wanted_[static_cast<int>(slot)].on = false;
    if (bannerViewController) bannerViewController->destroyBanner(slot);
    // -1 matches no slot, so banners already standing in the right place are not shown again.
    PlaceBanners(-1);  // one left out for it may fit now
}

// Lays out the wanted banners greedily in kOrder: each takes its place unless it overlaps one
// placed before it. With Large and Small both wanted at the bottom right, Large is placed and
// Small is destroyed but stays wanted. When HideLargeBanner runs, the next pass finds the corner
// clear and shows Small.
void AdsManager::PlaceBanners(int fresh) {
    if (!bannerViewController) return;
    placedFor_ = rb::screenSize();
    static constexpr rb::BannerSlot kOrder[] = {rb::BannerSlot::Large, rb::BannerSlot::Small, rb::BannerSlot::Small2,
                                                rb::BannerSlot::GamePlay};
    // A slot added to the enum but not to kOrder would never be placed; this stops the build
    // instead.
    static_assert(std::size(kOrder) == rb::kBannerSlotCount);
    rb::Rect placed[rb::kBannerSlotCount];
    int count = 0;
    for (rb::BannerSlot slot : kOrder) {
        const int i = static_cast<int>(slot);
        const WantedBanner& w = wanted_[i];
        if (!w.on) continue;
        const rb::BannerController::View& v = bannerViewController->view(slot);
        const rb::Rect r = rb::bannerRect(rb::bannerSlotSize(slot), w.position);
        bool clear = true;
        for (int j = 0; j < count && clear; ++j) clear = !overlap(r, placed[j]);
        if (!clear) {
            // A fixed line: this runs inside the win and fail sequences, which allocate nothing.
            if (v.exists) rb::logDebug(kArea, "A banner is left out: no room beside the others.");
            bannerViewController->destroyBanner(slot);
            continue;
        }
        placed[count++] = r;
        // Showing is skipped for a banner that already stands at its wanted position, so a pass
        // over unchanged banners leaves them alone.
        if (i == fresh || !v.exists || v.position != w.position) bannerViewController->showBanner(slot, w.position);
    }
}

void AdsManager::onFrame() {
    // A reshaped window may fit a banner left out, or no longer fit one shown.
    if (Instance != this) return;
    const rb::Vec2 s = rb::screenSize();
    if (s.x != placedFor_.x || s.y != placedFor_.y) PlaceBanners(-1);
}

// ---- interstitials ----

void AdsManager::Show_Interstitial_Ad() {
    // The flag alternates the two primary kinds and flips after a primary show. From false, a
    // ready interstitial is shown and the flag turns true; if the rewarded interstitial is not
    // ready at the next call, the video network is asked and the flag stays true, so the call
    // after that tries the same kind again. The casts give both branches the common base type that
    // the conditional needs.
    rb::FullScreenAdController* c = CanShowRewardedInterstitialAd
                                        ? static_cast<rb::FullScreenAdController*>(rewardedInterstitialAdController)
                                        : static_cast<rb::FullScreenAdController*>(interstitialAdController);
    const rb::FullScreenAd* ad = c ? c->ad() : nullptr;
    if (!ad || !ad->canShowAd()) {
        ShowAd();  // the video network serves; the alternation waits for a primary show
        return;
    }
    c->showAd();
    CanShowRewardedInterstitialAd = !CanShowRewardedInterstitialAd;
}

// Goes straight to the plain interstitial, with no fallback to the video network and no effect on
// the alternation.
void AdsManager::ShowInterstitialAd() {
    if (interstitialAdController) interstitialAdController->showAd();
}

void AdsManager::ShowAd() {
    _showAd = false;
    rb::videoAds().show(_placementID, this);
}

// ---- rewarded videos ----

void AdsManager::ShowRewardedVideo(int code) {
    // The code stays in this field until GetReward reads it, since the ad callbacks that lead
    // there do not carry it.
    reward = code;
    if (rewardedAdController) {
        if (isInit) {
            // Only a held ad that went stale is replaced; after a failed load none is held.
            const rb::FullScreenAd* ad = rewardedAdController->ad();
            if (ad && !ad->canShowAd()) rewardedAdController->loadAd();
        } else {
            rewardedAdController->loadAd();
            isInit = true;
        }
    }
    SetRewardPanel(true);
    SetNoVideoNotice(false);  // each request starts without the last one's notice
    // The one-second wait gives a load started above a chance to finish before ShowREWARD looks
    // for an ad.
    invoke<&AdsManager::ShowREWARD>(1.0f);
}

// Tries the primary network's ad, then a loaded rewarded video, and otherwise switches on the
// notice. In that last case the panel stays open, because the notice is inside it.
void AdsManager::ShowREWARD() {
    const rb::FullScreenAd* ad = rewardedAdController ? rewardedAdController->ad() : nullptr;
    if (ad && ad->canShowAd()) {
        rewardedAdController->showAd();
        SetRewardPanel(false);
    } else if (_showAdReward) {
        // Cleared before the show, as a loaded video serves once; OnVideoAdLoaded sets it again
        // when the replacement arrives.
        _showAdReward = false;
        rb::videoAds().show(kRewardedPlacement, this);
        SetRewardPanel(false);
    } else {
        SetNoVideoNotice(true);
    }
}

// Both networks' payouts end here. In the menu, code 1 gives the level reward and any other code
// pays 250 coins. In any other scene the code is ignored, and SaveData::IsGameCompleted picks
// between the two gameplay rewards.
void AdsManager::GetReward() {
    SetRewardPanel(false);
    if (rb::scenes().activeName() == "MainMenu") {
        if (reward == 1) {
            if (MenuRewardSink* menu = MenuRewardSink::current()) menu->LevelReward();
            else rb::logWarn(kArea, "level reward paid with no menu controller live");
        } else {
            rewards::payCoins(kMenuCoinReward);
        }
    } else if (GameplayRewardSink* game = GameplayRewardSink::current()) {
        if (SaveData::IsGameCompleted) game->Reward2();
        else game->Reward1();
    } else {
        rb::logWarn(kArea, "gameplay reward paid with no gameplay controller live");
    }
    // Back to 0, so that a level request's code does not carry over to a later payout.
    reward = 0;
}

// ---- app open and inspector ----

void AdsManager::AppOpenAd() {
    // An exception from the ad request is logged and goes no further, because the menu panel below
    // has to come up whether or not an ad was shown.
    try {
        if (appOpenAdController) appOpenAdController->showAd();
    } catch (const std::exception& e) {
        debug(std::string("App open ad request failed: ") + e.what());
    }
    if (MenuRewardSink* menu = MenuRewardSink::current())
        if (rb::Node* panel = menu->MenuPanel()) panel->setActive(true);
}

void AdsManager::OpenAdInspector() {
    debug("Opening ad Inspector.");
    rb::primaryAds().openAdInspector([](const rb::AdInspectorError* error) {
        // The result comes through the callback, where a null error means the inspector opened.
        if (error) debug("Ad Inspector failed to open with error: " + std::string(error->message));
        else debug("Ad Inspector opened successfully.");
    });
}

// ---- the reward panel of the live scene controller ----

rb::Node* AdsManager::RewardPanel() const {
    // The gameplay controller is asked first, so its panel is used if a menu controller is live as
    // well. With neither live the result is null and the two setters below do nothing.
    if (GameplayRewardSink* g = GameplayRewardSink::current()) return g->RewardPanel();
    if (MenuRewardSink* m = MenuRewardSink::current()) return m->RewardPanel();
    return nullptr;
}

void AdsManager::SetRewardPanel(bool on) const {
    if (rb::Node* p = RewardPanel()) p->setActive(on);
}

void AdsManager::SetNoVideoNotice(bool on) const {
    if (rb::Node* p = RewardPanel())
        if (rb::Node* notice = p->child(1)) notice->setActive(on);
}

// The quoted names are separate from the member pointers, so renaming a C++ member leaves the
// registered name as it was. The small banner shows take an AdPosition and are not registered as
// ops.
void AdsManager::describe(rb::TypeBuilder<AdsManager>& t) {
    t.field("bannerViewController", &AdsManager::bannerViewController).require();
    t.field("interstitialAdController", &AdsManager::interstitialAdController).require();
    t.field("rewardedAdController", &AdsManager::rewardedAdController).require();
    t.field("appOpenAdController", &AdsManager::appOpenAdController).require();
    t.field("rewardedInterstitialAdController", &AdsManager::rewardedInterstitialAdController).require();
    t.field("primaryNetworkAppId", &AdsManager::primaryNetworkAppId);
    t.field("appOpenId", &AdsManager::appOpenId);
    t.field("smallBannerId", &AdsManager::smallBannerId);
    t.field("smallBanner2Id", &AdsManager::smallBanner2Id);
    t.field("smallBannerGamePlayId", &AdsManager::smallBannerGamePlayId);
    t.field("largeBannerId", &AdsManager::largeBannerId);
    t.field("interstitialId", &AdsManager::interstitialId);
    t.field("rewardVideoId", &AdsManager::rewardVideoId);
    t.field("rewardInterstitialId", &AdsManager::rewardInterstitialId);
    t.field("videoNetworkId", &AdsManager::videoNetworkId);
    t.field("_placementID", &AdsManager::_placementID);
    t.field("videoNetworkTestMode", &AdsManager::videoNetworkTestMode);
    t.field("testDevices", &AdsManager::testDevices);

    t.op("LargeBannerShow", &AdsManager::LargeBannerShow);
    t.op("HideSmallBanner", &AdsManager::HideSmallBanner);
    t.op("HideSmallBanner2", &AdsManager::HideSmallBanner2);
    t.op("HideSmallBannerGamePlay", &AdsManager::HideSmallBannerGamePlay);
    t.op("HideLargeBanner", &AdsManager::HideLargeBanner);
    t.op("Show_Interstitial_Ad", &AdsManager::Show_Interstitial_Ad);
    t.op("ShowInterstitialAd", &AdsManager::ShowInterstitialAd);
    t.op("ShowAd", &AdsManager::ShowAd);
    t.op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
    t.op("ShowREWARD", &AdsManager::ShowREWARD);
    t.op("GetReward", &AdsManager::GetReward);
    t.op("LoadAd", &AdsManager::LoadAd);
    t.op("InitializeAds", &AdsManager::InitializeAds);
    t.op("AppOpenAd", &AdsManager::AppOpenAd);
    t.op("OpenAdInspector", &AdsManager::OpenAdInspector);
}
