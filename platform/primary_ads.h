#pragma once
// The primary ad network as the game sees it. Start-up and request settings are calls on
// rb::primaryAds(); ads are asked for through five controller components that sit in the
// scene beside the game's ad manager (banner, interstitial, rewarded, rewarded
// interstitial, app open).
//
// Every event of the network reaches the game on the main thread, from the frame loop,
// and never from inside the call that caused it: a show that fails at once still reports
// its failure a frame later, as a real network's dispatch would.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/ui.h"

namespace rb {

// Where a banner sits: top centre, bottom centre, or one of three corners.
enum class AdPosition : std::uint8_t { Top, Bottom, TopLeft, BottomLeft, BottomRight };
const char* adPositionName(AdPosition p);  // "top", "bottom", "top-left", "bottom-left", "bottom-right"
bool adPositionFromName(std::string_view name, AdPosition& out);

struct AdSize {
    int width = 0;   ///< density-independent pixels
    int height = 0;
    bool operator==(const AdSize&) const = default;
};
inline constexpr AdSize kAdSizeBanner{320, 50};
inline constexpr AdSize kAdSizeMediumRectangle{300, 250};

enum class AdFormat : std::uint8_t { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* adFormatName(AdFormat f);  // "banner", "interstitial", "rewarded", ...

enum class AdErrorCode : std::uint8_t {
    Internal,        // the network broke
    InvalidRequest,  // no ad unit, or the network is not started
    NoFill,          // no ad to serve
    NotReady,        // show asked for an ad that cannot be shown
    AlreadyShowing,  // another full-screen ad covers the screen
    PlayerError,     // the creative failed while opening
    FrequencyCapped, // the network declines: too many full-screen ads shown lately
};
const char* adErrorCodeName(AdErrorCode c);

struct AdError {
    AdErrorCode code = AdErrorCode::Internal;
    std::string_view message;  // static text
};

// What an impression earned, reported with the paid event.
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string_view currency;
};

struct AdReward {
    std::string_view type;
    int amount = 0;
};

struct AdapterStatus {
    enum class State : std::uint8_t { NotReady, Ready };
    State state = State::NotReady;
    std::string description;
    float latency = 0;  ///< seconds the adapter took to start
};
const char* adapterStateName(AdapterStatus::State s);  // "NotReady", "Ready"

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;  // by adapter class name
};

struct RequestConfiguration {
    // Devices that receive test ads. The emulator marker "SIMULATOR" stands for any
    // emulator, which the desktop build counts as.
    std::vector<std::string> testDeviceIds;
};

struct AdInspectorError {
    std::string_view message;
};

class PrimaryAds {
public:
    virtual ~PrimaryAds() = default;
    // Pause the app while a full-screen ad covers it; only iOS honours it.
    virtual void setIosAppPauseOnBackground(bool pause) = 0;
    // Ask for every ad event on the main thread. The game runs everything on its main
    // thread and always asks for this.
    virtual void setRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& config) = 0;
    // Starts the network; done receives the status, or null when start-up failed.
    virtual void initialize(std::function<void(const InitializationStatus*)> done) = 0;
    virtual bool initialized() const = 0;
    // Opens the ad inspector overlay (test devices only); done receives null on success.
    virtual void openAdInspector(std::function<void(const AdInspectorError*)> done) = 0;
};
PrimaryAds& primaryAds();

// An event the network raises for one request of a controller (tickets tell requests
// apart, so an event of a replaced request is ignored).
struct AdNetworkEvent {
    enum class Kind : std::uint8_t {
        Loaded, LoadFailed, Opened, Impression, Paid, Clicked, Reward, Closed, ShowFailed
    };
    Kind kind = Kind::Loaded;
    std::uint32_t ticket = 0;
    AdError error;
    AdValue value;
    AdReward reward;
    bool testAd = false;   // Loaded: served to a test device
    float lifetime = 0;    // Loaded: seconds the ad stays showable
};

// A loaded full-screen ad, held by its controller until it is replaced.
class FullScreenAd {
public:
    AdFormat format() const { return format_; }
    const std::string& adUnitId() const { return adUnit_; }
    double loadedAt() const { return loadedAt_; }  ///< unscaled seconds of the run
    bool isTestAd() const { return test_; }
    std::int64_t valueMicros() const { return valueMicros_; }
    bool shown() const { return shown_; }
    // Not shown yet and not past the network's expiry.
    bool canShowAd() const;

private:
    friend class FullScreenAdController;
    AdFormat format_ = AdFormat::Interstitial;
    std::string adUnit_;
    double loadedAt_ = 0;
    double expiresAt_ = 0;
    std::uint32_t ticket_ = 0;
    std::int64_t valueMicros_ = 0;
    bool test_ = false;
    bool shown_ = false;
};

// What the four full-screen controllers share: one held ad, load, show, and hooks the
// game may set. Each controller logs every event of its ad; the hooks run after that.
class FullScreenAdController : public Component {
public:
    // Discards any held ad and requests a new one.
    void loadAd();
    // The held ad, or null while none is held (never loaded, loading, or the load failed).
    FullScreenAd* ad() { return held_ ? &ad_ : nullptr; }
    const FullScreenAd* ad() const { return held_ ? &ad_ : nullptr; }
    bool loading() const { return pending_ != 0; }
    bool showing() const { return showing_; }
    // Shows the held ad if it can be shown; otherwise only logs that it is not ready.
    void showAd();
    void destroyAd();
    AdFormat format() const { return format_; }

    // The ad unit is read from here whenever a request is built; unbound means none.
    void setAdUnitSource(const std::string* adUnit) { adUnit_ = adUnit; }
    const std::string& adUnitId() const;

    std::function<void(const AdReward&)> onUserEarnedReward;
    std::function<void()> onAdClosed;
    std::function<void(const AdError&)> onAdShowFailed;

    // Called by the network, from the frame loop.
    void handleNetworkEvent(const AdNetworkEvent& e);
    void onDestroy() override;

protected:
    explicit FullScreenAdController(AdFormat f) : format_(f) {}
    // Whether a held, showable ad may be shown now (the app-open age rule).
    virtual bool mayShow() const { return true; }
    virtual void afterImpression() {}
    virtual void afterClosed() {}
    virtual void afterShowFailed() {}
    const char* label() const;

private:
    AdFormat format_;
    FullScreenAd ad_;
    bool held_ = false;
    bool showing_ = false;
    std::uint32_t pending_ = 0;     // ticket of the load in flight
    std::uint32_t showTicket_ = 0;  // ticket of the ad on screen
    const std::string* adUnit_ = nullptr;
};

// Holds at most one interstitial; reloads after it closes or fails to show, and reports
// each impression to the measurement service as its ad-impression event.
class InterstitialController final : public FullScreenAdController {
public:
    InterstitialController() : FullScreenAdController(AdFormat::Interstitial) {}
protected:
    void afterImpression() override;
    void afterClosed() override { loadAd(); }
    void afterShowFailed() override { loadAd(); }
};

// Holds at most one rewarded ad; does not reload by itself.
class RewardedController final : public FullScreenAdController {
public:
    RewardedController() : FullScreenAdController(AdFormat::Rewarded) {}
};

// Holds at most one rewarded interstitial; reloads after it closes or fails to show.
// Its reward grants nothing in the game.
class RewardedInterstitialController final : public FullScreenAdController {
public:
    RewardedInterstitialController() : FullScreenAdController(AdFormat::RewardedInterstitial) {}
protected:
    void afterClosed() override { loadAd(); }
    void afterShowFailed() override { loadAd(); }
};

// Shows its ad only while it is younger than the network's app-open age limit (4 hours
// by default); 0.2 s after each return of the app to the foreground it tries to show;
// after its ad closes or fails to show it loads a new one. It loads its first ad once
// the network has started, when loadWhenStarted is set.
class AppOpenController final : public FullScreenAdController {
public:
    bool loadWhenStarted = true;

    AppOpenController() : FullScreenAdController(AdFormat::AppOpen) {}
    void onFrame() override;
    void onFocus(bool focused) override;
    static void describe(TypeBuilder<AppOpenController>& t);

protected:
    bool mayShow() const override;
    void afterClosed() override { loadAd(); }
    void afterShowFailed() override { loadAd(); }

private:
    bool firstLoadAsked_ = false;
    SequenceHandle foreground_{};
};

enum class BannerSlot : std::uint8_t { Small, Small2, GamePlay, Large };
inline constexpr int kBannerSlotCount = 4;
const char* bannerSlotName(BannerSlot s);  // "small", "small2", "gameplay", "large"
// Small slots take the standard banner, the large one the medium rectangle.
AdSize bannerSlotSize(BannerSlot s);
// Where a banner of this size at this position draws in the window now: pixels from the
// bottom-left, at the scale of the network's own canvas.
Rect bannerRect(AdSize size, AdPosition position);

// The four banner slots. A banner is drawn once it has loaded.
class BannerController final : public Component {
public:
    struct View {
        bool exists = false;
        bool loaded = false;
        bool failed = false;
        AdPosition position = AdPosition::Top;
        AdSize size;
        std::string adUnitId;
        std::uint32_t ticket = 0;
    };
    // Destroys the slot's banner (no other slot is touched), creates a new one of the
    // slot's size at the position with the slot's ad unit, and requests a load.
    void showBanner(BannerSlot slot, AdPosition position);
    void destroyBanner(BannerSlot slot);
    const View& view(BannerSlot slot) const { return views_[static_cast<int>(slot)]; }
    void setAdUnitSource(BannerSlot slot, const std::string* adUnit) { sources_[static_cast<int>(slot)] = adUnit; }

    void handleNetworkEvent(const AdNetworkEvent& e);
    void onDestroy() override;

private:
    View views_[kBannerSlotCount];
    const std::string* sources_[kBannerSlotCount] = {};
};

}  // namespace rb
