// The state of both networks as JSON, and the script verbs that act as the player on a
// full-screen ad.
#include <cstdio>

#include "runtime/services/ads/ads_system.h"
#include "runtime/services/script.h"

namespace rb {

namespace {

// The flags are tested in the order ready, starting, failed, so ready wins if more than one is
// set; with none set the network has not been asked to start.
const char* stateName(bool ready, bool starting, bool failed) {
    return ready ? "ready" : starting ? "starting" : failed ? "failed" : "none";
}

// A missing controller gives a bare JSON null, while a controller that holds no ad gives the
// quoted word "none", so a script can tell the two apart. Showing and loading are tested before
// the ad itself.
std::string controllerState(const FullScreenAdController* c) {
    if (!c) return "null";
    const char* s = "none";
    if (c->showing()) s = "showing";
    else if (c->loading()) s = "loading";
    else if (const FullScreenAd* a = c->ad()) s = a->canShowAd() ? "loaded" : a->shown() ? "shown" : "expired";
    return jsonQuote(s);
}

template <class T>
const T* first() {
    return findComponent<T>();
}

}  // namespace

// Returns a run of members without enclosing braces, the same shape as the fallback text in the
// "ads" probe below, so whoever embeds it must supply the outer object.
std::string AdsSystem::stateJson() const {
    std::string o = "\"primary\":{\"init\":";
    o += jsonQuote(stateName(primaryState_ == NetState::Ready, primaryState_ == NetState::Starting,
                             primaryState_ == NetState::Failed));
    o += ",\"mainThread\":";
    o += mainThread_ ? "true" : "false";
    o += ",\"testDevice\":";
    o += isTestDevice() ? "true" : "false";
    o += ",\"banners\":{";
    const BannerController* b = first<BannerController>();
    for (int i = 0; i < kBannerSlotCount; ++i) {
        auto slot = static_cast<BannerSlot>(i);
        if (i) o += ',';
        o += jsonQuote(bannerSlotName(slot)) + ":";
        // Without a banner controller every slot still gets its key, with null as the value, so
        // the set of keys does not depend on what the scene holds.
        const BannerController::View* v = b ? &b->view(slot) : nullptr;
        if (!v || !v->exists) {
            o += "null";
            continue;
        }
        o += "{\"state\":";
        o += jsonQuote(v->loaded ? "loaded" : v->failed ? "failed" : "loading");
        o += ",\"position\":" + jsonQuote(adPositionName(v->position));
        o += ",\"size\":[" + std::to_string(v->size.width) + "," + std::to_string(v->size.height) + "]}";
    }
    o += "},\"interstitial\":" + controllerState(first<InterstitialController>());
    o += ",\"rewarded\":" + controllerState(first<RewardedController>());
    o += ",\"rewardedInterstitial\":" + controllerState(first<RewardedInterstitialController>());
    o += ",\"appOpen\":" + controllerState(first<AppOpenController>());
    o += "},\"video\":{\"init\":";
    o += jsonQuote(stateName(videoState_ == NetState::Ready, videoState_ == NetState::Starting,
                             videoState_ == NetState::Failed));
    o += ",\"testMode\":";
    o += videoTest_ ? "true" : "false";
    // Each placement name becomes a key beside "init" and "testMode". The comma can lead each
    // entry because those two are already written.
    for (auto& p : cfg_.video.placements) o += "," + jsonQuote(p.name) + ":" + jsonQuote(placementState(p.name));
    o += "},\"showing\":";
    if (!showing_.active) {
        o += "null";
    } else {
        char el[32];
        // Two decimals keep the number short: 3.14159 seconds is written as 3.14.
        std::snprintf(el, sizeof el, "%.2f", static_cast<double>(showing_.elapsed()));
        o += "{\"network\":";
        o += showing_.network == Network::Primary ? "\"primary\"" : "\"video\"";
        o += ",\"format\":" + jsonQuote(adFormatName(showing_.format));
        if (showing_.network == Network::Video) o += ",\"placement\":" + jsonQuote(showing_.placement);
        o += std::string(",\"elapsed\":") + el;
        o += std::string(",\"close\":") + (showing_.canClose() ? "true" : "false");
        o += std::string(",\"skip\":") + (showing_.canSkip() ? "true" : "false") + "}";
    }
    o += std::string(",\"inspector\":") + (inspectorOpen_ ? "true" : "false");
    return o;
}

void registerAdScriptVerbs() {
    registerScriptVerb("ad", [](const ScriptContext& c) {
        const auto& w = c.line.words;
        // The size test comes first, so w[1] is read only when there are exactly two words.
        if (w.size() != 2 || (w[1] != "close" && w[1] != "skip" && w[1] != "click")) {
            c.fail("expected 'ad close|skip|click'");
            return false;
        }
        AdsSystem* ads = activeAds();
        if (!ads) {
            c.fail("this run has no ad networks");
            return false;
        }
        // The check above let three words through, so the last branch can only mean click.
        AdsSystem::Action a = w[1] == "close" ? AdsSystem::Action::Close
                              : w[1] == "skip" ? AdsSystem::Action::Skip
                                               : AdsSystem::Action::Click;
        std::string why;
        // act() fills the reason only when it refuses, for example when the close button is not
        // due yet; the script line then fails with that text.
        if (!ads->act(a, why)) {
            c.fail("ad " + w[1] + ": " + why);
            return false;
        }
        return true;
    });
    registerScriptProbe("ads", [](const ScriptContext& c) {
        AdsSystem* ads = activeAds();
        // With no networks the probe still succeeds and reports both as null, unlike the verb,
        // which fails.
        c.probe("ads", ads ? ads->stateJson() : std::string("\"primary\":null,\"video\":null"));
        return true;
    });
}

}  // namespace rb
