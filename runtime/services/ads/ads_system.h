#pragma once
// Both simulated ad networks, as one runtime system. Nothing here reaches a real
// network: fill, latency, start-up, failures and durations come from the ads
// configuration, and every draw comes from a generator seeded from the run's seed, so a
// run is repeatable.
//
// Time: latencies, ad durations and expiries run on unscaled time, because a network
// and an ad on screen do not stop when the game pauses its clock.
//
// Events are queued and delivered from readInput(), on the main thread, in due order;
// an event queued while delivering waits for the next frame. Headless, a full-screen ad
// closes by itself when it reaches its end (autoComplete); in the window it is drawn
// (AdsOverlay) and waits for the player. The player's close and skip buttons, on screen
// or from a script, are act(). While a full-screen ad or the inspector is up it takes
// every input (the UI's input blocker), and a full-screen ad holds the game's sounds and
// covers the engine, whose game loop then stands still until the ad closes.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/primary_ads.h"
#include "platform/video_ads.h"
#include "runtime/core/engine.h"
#include "runtime/services/ads/ads_config.h"

namespace rb {

class AdsOverlay;

class AdsSystem final : public EngineSystem, public PrimaryAds, public VideoAds {
public:
    AdsSystem(AdsConfig config, std::vector<LoadError> configErrors, std::uint64_t seed, bool headless);
    ~AdsSystem() override;

    // Replaces the configuration; meant for before the game starts the networks.
    void configure(AdsConfig config, std::vector<LoadError> configErrors);
    const AdsConfig& config() const { return cfg_; }
    const std::vector<LoadError>& configErrors() const { return configErrors_; }

    // PrimaryAds
    void setIosAppPauseOnBackground(bool pause) override { iosPause_ = pause; }
    void setRaiseAdEventsOnMainThread(bool onMain) override { mainThread_ = onMain; }
    void setRequestConfiguration(const RequestConfiguration& c) override { request_ = c; }
    void initialize(std::function<void(const InitializationStatus*)> done) override;
    bool initialized() const override { return primaryState_ == NetState::Ready; }
    void openAdInspector(std::function<void(const AdInspectorError*)> done) override;

    // VideoAds
    void initialize(std::string_view gameId, bool testMode, VideoAdsInitializationListener* listener) override;
    bool isInitialized() const override { return videoState_ == NetState::Ready; }
    void load(std::string_view placement, VideoAdsLoadListener* listener) override;
    void show(std::string_view placement, VideoAdsShowListener* listener) override;

    bool iosAppPauseOnBackground() const { return iosPause_; }
    bool raisesEventsOnMainThread() const { return mainThread_; }
    const RequestConfiguration& requestConfiguration() const { return request_; }
    bool isTestDevice() const;
    bool videoTestMode() const { return videoTest_; }

    // Called by the controllers.
    std::uint32_t requestLoad(Component& owner, AdFormat format, const std::string& adUnit);
    void present(Component& owner, std::uint32_t ticket, AdFormat format, std::int64_t valueMicros);
    double appOpenMaxAge() const { return static_cast<double>(cfg_.primary.appOpenMaxAgeHours) * 3600.0; }

    // What the screen shows.
    enum class Network : std::uint8_t { Primary, Video };
    struct Showing {
        bool active = false;
        Network network = Network::Primary;
        AdFormat format = AdFormat::Interstitial;  // video placements: Interstitial or Rewarded
        std::string_view placement;                // video network only
        double start = 0;                          // unscaled seconds
        float duration = 0, closeAfter = -1, skipAfter = -1;
        bool finished = false;                     // ran to its end
        bool test = false;
        float elapsed() const;
        bool canClose() const;
        bool canSkip() const;
    };
    const Showing& showing() const { return showing_; }
    bool inspectorOpen() const { return inspectorOpen_; }
    // A full-screen ad or the inspector takes every input while it is up.
    bool coversScreen() const { return showing_.active || inspectorOpen_; }
    // Video placement state: "none", "loading", "loaded", "showing".
    const char* placementState(std::string_view placement) const;

    // The player's buttons on a full-screen ad. Close also closes the inspector when no
    // ad is up. False with the reason when the button is not there.
    enum class Action : std::uint8_t { Close, Skip, Click };
    bool act(Action a, std::string& why);

    // One JSON object of every format's state (the "ads" probe and the inspector's list).
    std::string stateJson() const;

    void readInput() override;  // advances both networks, then delivers due events
    void afterFrameSteps() override;  // the window's creatives follow this frame's calls
    void shutdown() override;
    void endFrame() override { syncScreen(); }

    // The controller that last asked for an ad of the format (an empty id before any).
    ComponentId owner(AdFormat f) const { return owners_[static_cast<int>(f)]; }
    // Full-screen ads opened so far (both networks).
    std::uint64_t showCount() const { return shows_; }
    // The window's drawing, or null (headless).
    AdsOverlay* overlay() const { return overlay_.get(); }

    // Events delivered so far, and loads asked of the primary network by format.
    std::uint64_t delivered() const { return delivered_; }
    int loadRequests(AdFormat f) const { return loadRequests_[static_cast<int>(f)]; }

private:
    friend class AdsOverlay;  // the inspector lists the networks' own state
    enum class NetState : std::uint8_t { NotStarted, Starting, Ready, Failed };
    struct ListenerRef {
        void* object = nullptr;   // the listener, as its own interface type
        ComponentId component{};  // when the listener is a component: checked before calling
        bool isComponent = false;
    };
    enum class Kind : std::uint8_t {
        Controller, PrimaryInit, Inspector,
        VideoInit, VideoLoaded, VideoLoadFailed, VideoShowFailure, VideoShowStart, VideoShowClick, VideoShowComplete
    };
    struct Pending {
        double due = 0;
        std::uint64_t seq = 0;
        Kind kind = Kind::Controller;
        ComponentId target{};
        AdNetworkEvent ev;
        ListenerRef listener;
        std::string_view placement;
        std::string_view message;
        std::int16_t index = -1;     // video placement
        std::uint32_t callback = 0;  // index into initCallbacks_ / inspectorCallbacks_
        std::uint8_t code = 0;       // error or completion state
        bool ok = false;
    };

    void push(Pending p);
    void deliver(const Pending& p);
    bool alive(const ListenerRef& l) const;
    template <class L> ListenerRef ref(L* l) const;
    float draw(float lo, float hi);
    bool chance(float p);
    const AdFormatConfig& formatConfig(AdFormat f) const;
    int placementIndex(std::string_view name) const;
    std::string_view intern(std::string_view s);
    void finishShowing();
    // An event of the ad on screen, for its controller or its video listener.
    Pending showingEvent(AdNetworkEvent::Kind primaryKind, Kind videoKind) const;
    void closeShowing(bool skipped);
    void videoFail(Kind kind, ListenerRef l, std::string_view placement, std::uint8_t code, std::string_view msg);
    void videoFailLoad(ListenerRef l, std::string_view placement, VideoAdsLoadError e, std::string_view msg);
    void videoFailShow(ListenerRef l, std::string_view placement, VideoAdsShowError e, std::string_view msg);
    double now() const;
    void syncScreen();  // input blocker and sound pause follow what covers the screen

    // Start times of a network's recent capped shows, oldest overwritten first.
    struct ShowWindow {
        double at[FrequencyCap::kMaxImpressions] = {};
        int count = 0, next = 0;
        bool full(const FrequencyCap& cap, double now) const;
        void add(const FrequencyCap& cap, double now);
    };

    AdsConfig cfg_;
    ShowWindow primaryShows_, videoShows_;
    std::vector<LoadError> configErrors_;
    Random rng_;
    bool headless_ = true;
    std::uint64_t seq_ = 0;
    std::uint32_t tickets_ = 0;
    std::uint64_t delivered_ = 0;
    int loadRequests_[5] = {};
    ComponentId owners_[5] = {};
    std::uint64_t shows_ = 0;
    std::vector<Pending> queue_;
    std::unique_ptr<AdsOverlay> overlay_;

    // primary
    NetState primaryState_ = NetState::NotStarted;
    double primaryDue_ = 0;
    bool iosPause_ = false;
    bool mainThread_ = false;
    RequestConfiguration request_;
    std::vector<std::function<void(const InitializationStatus*)>> initCallbacks_;
    std::vector<std::function<void(const AdInspectorError*)>> inspectorCallbacks_;
    InitializationStatus status_;
    bool inspectorOpen_ = false;

    // video
    NetState videoState_ = NetState::NotStarted;
    double videoDue_ = 0;
    bool videoTest_ = false;
    enum class Slot : std::uint8_t { None, Loading, Loaded, Showing };
    std::vector<Slot> placements_;
    std::deque<std::string> interned_;  // names of unknown placements, for their error events

    // screen
    Showing showing_;
    ComponentId showingController_{};
    std::uint32_t showingTicket_ = 0;
    int showingPlacement_ = -1;
    ListenerRef showingListener_;
    bool blocking_ = false;
    bool holdingAudio_ = false;
    bool audioWasPaused_ = false;
};

// The system rb::primaryAds() and rb::videoAds() hand out; null clears it.
void setActiveAds(AdsSystem* ads);
AdsSystem* activeAds();

// Component types of the primary network's controllers.
void registerAdTypes();
// "ad close|skip|click" and "print ads".
void registerAdScriptVerbs();

}  // namespace rb
