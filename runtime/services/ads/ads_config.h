#pragma once
// Settings of the two simulated ad networks, read from content/config/ads.json (or the
// file given with --ads). Every key is optional and falls back to the default written
// here; a key that is present but wrong, or unknown, is an error naming the file and
// the JSON path, and the networks then refuse to start rather than guess.
#include <string>
#include <vector>

#include "platform/primary_ads.h"
#include "platform/video_ads.h"
#include "runtime/core/engine.h"

namespace rb {

// A delay drawn uniformly in [min, max] seconds; a single number in the file sets both.
struct LatencyRange {
    float min = 0.5f;
    float max = 0.5f;
};

struct AdFormatConfig {
    float fill = 1.0f;            ///< chance a load is filled, 0..1
    LatencyRange latency;         ///< seconds from request to loaded or failed
    float showFailure = 0.0f;     ///< chance a show fails as it opens, 0..1
    float duration = 5.0f;        ///< seconds the creative runs (video length, or display time)
    float closeAfter = 3.0f;      ///< seconds before the close button appears (interstitials, app open)
    float skipAfter = -1.0f;      ///< seconds before the skip button appears; < 0: never
    float expiry = 3600.0f;       ///< seconds a loaded ad stays showable
    long long valueMicros = 0;    ///< what one impression pays, in micros of the currency
    std::string rewardType = "coins";
    int rewardAmount = 1;
};

// How many non-rewarded full-screen ads a network shows within a window of real time.
// Past it the network declines a show (the ad stays loaded for a later chance), as real
// networks cap how often one user sees their interstitials. impressions 0: no cap.
struct FrequencyCap {
    static constexpr int kMaxImpressions = 16;
    int impressions = 0;    ///< shows allowed per window, 0..16
    float seconds = 60.0f;  ///< window length, real seconds
    bool on() const { return impressions > 0; }
};

struct AdapterConfig {
    std::string name;
    bool ready = true;
    std::string description;
    float latency = 0.1f;
};

struct PrimaryAdsConfig {
    bool initSucceeds = true;
    float initLatency = 0.5f;
    std::vector<AdapterConfig> adapters;  // default: one house adapter
    std::string deviceId = "DESKTOP-SIMULATED-DEVICE";  // this device's hashed id
    bool inspectorOpens = true;           ///< on test devices
    std::string currency = "USD";
    AdFormatConfig banner, interstitial, rewarded, rewardedInterstitial, appOpen;
    float appOpenMaxAgeHours = 4.0f;      ///< an app-open ad older than this is not shown
    FrequencyCap frequencyCap;            ///< interstitials and rewarded interstitials
};

struct VideoPlacementConfig {
    std::string name;
    AdFormatConfig ad;
    bool rewarded = false;
};

struct VideoAdsConfig {
    bool initSucceeds = true;
    float initLatency = 0.5f;
    VideoAdsInitError initError = VideoAdsInitError::Internal;
    std::string initMessage = "simulated start-up failure";
    std::vector<VideoPlacementConfig> placements;  // default: "video" and "rewardedVideo"
    FrequencyCap frequencyCap;                     ///< non-rewarded placements
};

struct AdsConfig {
    PrimaryAdsConfig primary;
    VideoAdsConfig video;
    // Headless, a full-screen ad that reaches its end closes by itself; otherwise it
    // waits for the player (or a script's "ad close").
    bool autoComplete = true;
    std::string source = "(defaults)";  // the file it came from
};

AdsConfig defaultAdsConfig();
// Parses text as the file `file`; errors are appended, and on any error the result is
// the defaults (which the caller must not use as if nothing happened).
AdsConfig parseAdsConfig(const std::string& text, const std::string& file, std::vector<LoadError>& errors);
// Reads the file; a missing file is an error too.
AdsConfig loadAdsConfig(const std::string& path, std::vector<LoadError>& errors);
// The content folder's config/ads.json; the defaults when the folder has none.
AdsConfig loadContentAdsConfig(const std::string& contentDir, std::vector<LoadError>& errors);

}  // namespace rb
