#pragma once
// The one component through which the game asks for ads: banners in four slots, an
// interstitial that alternates formats and falls back to the video network, a plain
// interstitial, rewarded videos that pay by reward code, the app-open ad and the ad
// inspector. Created once (the boot scene holds it) and kept across scene loads; a
// later copy destroys itself. Every scene reaches it through Instance.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/primary_ads.h"
#include "platform/video_ads.h"

class AdsManager : public rb::Component,
                   public rb::VideoAdsInitializationListener,
                   public rb::VideoAdsLoadListener,
                   public rb::VideoAdsShowListener {
public:
    // The live manager; set by the first one created.
    static inline AdsManager* Instance = nullptr;
    // Next Show_Interstitial_Ad tries the rewarded interstitial (true) or the plain one.
    static inline bool CanShowRewardedInterstitialAd = false;

    // The primary network's controllers, set in the scene.
    rb::BannerController* bannerViewController = nullptr;
    rb::InterstitialController* interstitialAdController = nullptr;
    rb::RewardedController* rewardedAdController = nullptr;
    rb::AppOpenController* appOpenAdController = nullptr;
    rb::RewardedInterstitialController* rewardedInterstitialAdController = nullptr;

    // Identifiers, as entered in the scene. The network takes its application id from
    // the app's platform configuration, so primaryNetworkAppId is never read.
    std::string primaryNetworkAppId;
    std::string appOpenId;
    std::string smallBannerId;
    std::string smallBanner2Id;
    std::string smallBannerGamePlayId;
    std::string largeBannerId;
    std::string interstitialId;
    std::string rewardVideoId;
    std::string rewardInterstitialId;
    std::string videoNetworkId;
    std::string _placementID = "video";  ///< the video network's interstitial placement
    bool videoNetworkTestMode = false;

    bool _showAdReward = false;  ///< "rewardedVideo" loaded and not shown or failed since
    bool _showAd = false;        ///< the interstitial placement likewise; recorded only

    // A rewarded ad has been requested from the primary network in this app run.
    static inline bool isInit = false;
    // Test devices handed to the primary network (from testDevices of the scene).
    static inline std::vector<std::string> TestDeviceIds;
    std::vector<std::string> testDevices;
    // Primary network: empty = not started or failed, false = starting, true = started.
    static inline std::optional<bool> _isInitialized;

    int reward = 0;  ///< reward code of the video in progress; 0 when none

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

    void Init();
    void InitializePrimaryNetwork();

    // Banners.
    void SmallBannerShow(rb::AdPosition position);
    void SmallBannerShow2(rb::AdPosition position);
    void SmallBannerShowGamePlay(rb::AdPosition position);
    void LargeBannerShow();
    void HideSmallBanner();
    void HideSmallBanner2();
    void HideSmallBannerGamePlay();
    void HideLargeBanner();

    // Full-screen ads.
    void Show_Interstitial_Ad();
    void ShowInterstitialAd();
    void ShowAd();
    void ShowRewardedVideo(int code);
    void ShowREWARD();
    void GetReward();
    void LoadAd(std::string placement);
    void InitializeAds();
    void AppOpenAd();
    void OpenAdInspector();

    // Video network listeners.
    void OnInitializationComplete() override;
    void OnInitializationFailed(rb::VideoAdsInitError error, std::string_view message) override;
    void OnVideoAdLoaded(std::string_view placement) override;
    void OnVideoAdFailedToLoad(std::string_view placement, rb::VideoAdsLoadError error,
                               std::string_view message) override;
    void OnVideoAdShowFailure(std::string_view placement, rb::VideoAdsShowError error,
                              std::string_view message) override;
    void OnVideoAdShowStart(std::string_view placement) override;
    void OnVideoAdShowClick(std::string_view placement) override;
    void OnVideoAdShowComplete(std::string_view placement, rb::VideoAdsCompletionState state) override;

    static void describe(rb::TypeBuilder<AdsManager>& t);

private:
    // The banners the game has asked for. Each shows unless it would cover one placed
    // before it (the medium rectangle first, then the slots in order): a portrait window
    // has no room beside the medium rectangle for a bottom banner. A banner left out
    // shows once there is room (the one in its way hidden, or the window reshaped).
    struct WantedBanner {
        bool on = false;
        rb::AdPosition position = rb::AdPosition::Top;
    };
    void WantBanner(rb::BannerSlot slot, rb::AdPosition position);
    void DropBanner(rb::BannerSlot slot);
    // fresh: the slot the game has just asked for, requested anew even where it already is.
    void PlaceBanners(int fresh);
    WantedBanner wanted_[rb::kBannerSlotCount];
    rb::Vec2 placedFor_{};  // the window size the banners were placed for

    void BindControllers();
    void OnPrimaryInitialized(const rb::InitializationStatus* status);
    void OnVideoAdFailed(std::string_view placement);
    rb::Node* RewardPanel() const;
    void SetRewardPanel(bool on) const;
    void SetNoVideoNotice(bool on) const;
};
