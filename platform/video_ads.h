#pragma once
// The video ad network as the game sees it: start it with a game identifier, then load
// and show placements by name ("video" for interstitial videos, "rewardedVideo" for
// rewarded ones). Results arrive through three listener interfaces, on the main thread,
// from the frame loop, never from inside the call that caused them. A listener that is a
// component and has been destroyed is not called.
#include <cstdint>
#include <string_view>

namespace rb {

enum class VideoAdsInitError : std::uint8_t { Internal, InvalidArgument, NetworkUnavailable };
enum class VideoAdsLoadError : std::uint8_t { NotInitialized, Internal, InvalidArgument, NoFill, Timeout };
enum class VideoAdsShowError : std::uint8_t { NotInitialized, NotReady, AlreadyShowing, PlayerError, InvalidArgument, FrequencyCapped };
enum class VideoAdsCompletionState : std::uint8_t { Completed, Skipped, Unknown };

const char* videoAdsInitErrorName(VideoAdsInitError e);
const char* videoAdsLoadErrorName(VideoAdsLoadError e);
const char* videoAdsShowErrorName(VideoAdsShowError e);
const char* videoAdsCompletionName(VideoAdsCompletionState s);

class VideoAdsInitializationListener {
public:
    virtual ~VideoAdsInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(VideoAdsInitError error, std::string_view message) = 0;
};

class VideoAdsLoadListener {
public:
    virtual ~VideoAdsLoadListener() = default;
    virtual void OnVideoAdLoaded(std::string_view placement) = 0;
    virtual void OnVideoAdFailedToLoad(std::string_view placement, VideoAdsLoadError error,
                                       std::string_view message) = 0;
};

class VideoAdsShowListener {
public:
    virtual ~VideoAdsShowListener() = default;
    virtual void OnVideoAdShowFailure(std::string_view placement, VideoAdsShowError error,
                                      std::string_view message) = 0;
    virtual void OnVideoAdShowStart(std::string_view placement) = 0;
    virtual void OnVideoAdShowClick(std::string_view placement) = 0;
    virtual void OnVideoAdShowComplete(std::string_view placement, VideoAdsCompletionState state) = 0;
};

class VideoAds {
public:
    virtual ~VideoAds() = default;
    // Test mode serves test creatives and never pays.
    virtual void initialize(std::string_view gameId, bool testMode, VideoAdsInitializationListener* listener) = 0;
    virtual bool isInitialized() const = 0;
    virtual void load(std::string_view placement, VideoAdsLoadListener* listener) = 0;
    // A placement plays once per load; showing one that is not loaded fails with NotReady.
    virtual void show(std::string_view placement, VideoAdsShowListener* listener) = 0;
};
VideoAds& videoAds();

}  // namespace rb
