// The primary network's controller components, on top of the simulated network.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/analytics.h"
#include "platform/engine/render.h"
#include "platform/engine/time.h"
#include "runtime/services/ads/ads_overlay.h"
#include "runtime/services/ads/ads_system.h"

namespace rb {

namespace {

// Gives the controllers their simulated network as a reference they use unchecked. It aborts when
// no system is set, so setActiveAds() has to run before a controller loads, shows or polls.
AdsSystem& network() {
    AdsSystem* a = activeAds();
    if (!a) {
        std::fputs("an ad controller ran before the runtime set up the ad networks\n", stderr);
        std::abort();
    }
    return *a;
}

// adUnitId() returns a reference, so its case without an ad unit needs a string that outlives the
// call.
const std::string kNoAdUnit;

// Debug lines are formatted on the stack: ad events arrive in play, whose frames allocate
// nothing.
__attribute__((format(printf, 1, 2))) void log(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the whole text would have had, not what it stored. A
    // 300-character line returns 300 and is cut to 255 here, the characters buf really holds
    // before its terminator.
    logDebug("ads", std::string_view(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1)));
}

// The precision of "%.*s" must be an int, and the texts in events are views that need not end in a
// null. Print them with this length and data(), not with a plain "%s".
int len(std::string_view s) { return static_cast<int>(s.size()); }

// A controller under a node being destroyed (a later copy of the ad objects) asks for
// nothing in its last frame.
bool goingAway(const Node& n) {
    // The walk starts at the node itself and climbs to the root, so one ancestor being destroyed
    // is enough.
    for (const Node* p = &n; p; p = p->parent())
        if (p->destroying()) return true;
    return false;
}

}  // namespace

// adPositionFromName() compares against these strings, so changing one also changes which input it
// accepts.
const char* adPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::TopLeft: return "top-left";
        case AdPosition::BottomLeft: return "bottom-left";
        case AdPosition::BottomRight: return "bottom-right";
    }
    return "?";
}

// The match is exact, including case. On failure out is left untouched, so a default the caller
// put there survives. A new position has to be added to this list as well as to adPositionName(),
// or it would have a name that cannot be read back.
bool adPositionFromName(std::string_view n, AdPosition& out) {
    for (AdPosition p : {AdPosition::Top, AdPosition::Bottom, AdPosition::TopLeft, AdPosition::BottomLeft,
                         AdPosition::BottomRight})
        if (n == adPositionName(p)) {
            out = p;
            return true;
        }
    return false;
}

// The interstitial's name also ends up as "format" in the analytics log, through
// afterImpression(), so renaming it changes logged data and not just debug text.
const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::RewardedInterstitial: return "rewarded-interstitial";
        case AdFormat::AppOpen: return "app-open";
    }
    return "?";
}

const char* adErrorCodeName(AdErrorCode c) {
    switch (c) {
        case AdErrorCode::Internal: return "internal";
        case AdErrorCode::InvalidRequest: return "invalid-request";
        case AdErrorCode::NoFill: return "no-fill";
        case AdErrorCode::NotReady: return "not-ready";
        case AdErrorCode::AlreadyShowing: return "already-showing";
        case AdErrorCode::PlayerError: return "player-error";
        case AdErrorCode::FrequencyCapped: return "frequency-capped";
    }
    return "?";
}

const char* adapterStateName(AdapterStatus::State s) { return s == AdapterStatus::State::Ready ? "Ready" : "NotReady"; }

const char* bannerSlotName(BannerSlot s) {
    switch (s) {
        case BannerSlot::Small: return "small";
        case BannerSlot::Small2: return "small2";
        case BannerSlot::GamePlay: return "gameplay";
        case BannerSlot::Large: return "large";
    }
    return "?";
}

AdSize bannerSlotSize(BannerSlot s) { return s == BannerSlot::Large ? kAdSizeMediumRectangle : kAdSizeBanner; }

// Works out where a banner sits on the screen, in the units of screenSize(): the ad's size goes
// through kAdUnitsPerDp and then the canvas's scale factor. Vertical positions count up from the
// bottom edge, which is why the top anchors have y = 1.
Rect bannerRect(AdSize size, AdPosition position) {
    const Canvas overlay;  // the overlay's canvas keeps the default reference and match
    const float k = overlay.scaleFactor();
    const float w = float(size.width) * kAdUnitsPerDp * k, h = float(size.height) * kAdUnitsPerDp * k;
    const Vec2 s = screenSize();
    // Pinned by its corner at the anchor, as the overlay pins it: a fraction of the room left.
    Vec2 a{0.5f, 1};
    switch (position) {
        case AdPosition::Top: a = {0.5f, 1}; break;
        case AdPosition::Bottom: a = {0.5f, 0}; break;
        case AdPosition::TopLeft: a = {0, 1}; break;
        case AdPosition::BottomLeft: a = {0, 0}; break;
        case AdPosition::BottomRight: a = {1, 0}; break;
    }
    // The anchor shares out the room the banner leaves free. On a screen 1000 wide, a banner 400
    // wide leaves 600: anchor 0 gives x = 0, 0.5 gives 300 and 1 gives 600, so the banner touches
    // the edge without crossing it.
    return {a.x * (s.x - w), a.y * (s.y - h), w, h};
}

const char* videoAdsInitErrorName(VideoAdsInitError e) {
    switch (e) {
        case VideoAdsInitError::Internal: return "internal";
        case VideoAdsInitError::InvalidArgument: return "invalid-argument";
        case VideoAdsInitError::NetworkUnavailable: return "network-unavailable";
    }
    return "?";
}
const char* videoAdsLoadErrorName(VideoAdsLoadError e) {
    switch (e) {
        case VideoAdsLoadError::NotInitialized: return "not-initialized";
        case VideoAdsLoadError::Internal: return "internal";
        case VideoAdsLoadError::InvalidArgument: return "invalid-argument";
        case VideoAdsLoadError::NoFill: return "no-fill";
        case VideoAdsLoadError::Timeout: return "timeout";
    }
    return "?";
}
const char* videoAdsShowErrorName(VideoAdsShowError e) {
    switch (e) {
        case VideoAdsShowError::NotInitialized: return "not-initialized";
        case VideoAdsShowError::NotReady: return "not-ready";
        case VideoAdsShowError::AlreadyShowing: return "already-showing";
        case VideoAdsShowError::PlayerError: return "player-error";
        case VideoAdsShowError::InvalidArgument: return "invalid-argument";
        case VideoAdsShowError::FrequencyCapped: return "frequency-capped";
    }
    return "?";
}
const char* videoAdsCompletionName(VideoAdsCompletionState s) {
    switch (s) {
        case VideoAdsCompletionState::Completed: return "completed";
        case VideoAdsCompletionState::Skipped: return "skipped";
        case VideoAdsCompletionState::Unknown: return "unknown";
    }
    return "?";
}

// ---- full-screen controllers ----

bool FullScreenAd::canShowAd() const { return !shown_ && time().unscaledTime() < expiresAt_; }

const char* FullScreenAdController::label() const {
    switch (format_) {
        case AdFormat::Interstitial: return "Interstitial ad";
        case AdFormat::Rewarded: return "Rewarded ad";
        case AdFormat::RewardedInterstitial: return "Rewarded interstitial ad";
        case AdFormat::AppOpen: return "App open ad";
        // Not a full-screen format, so it shares the general label below.
        case AdFormat::Banner: break;
    }
    return "Ad";
}

const std::string& FullScreenAdController::adUnitId() const { return adUnit_ ? *adUnit_ : kNoAdUnit; }

// Gives up the ad in hand before asking for another, so until the new one arrives showAd() only
// logs that nothing is ready. Asking again while a request is under way replaces pending_, and the
// earlier answer is then ignored.
void FullScreenAdController::loadAd() {
    held_ = false;
    log("Loading the %s ad.", adFormatName(format_));
    // The network queues its answer and delivers it from readInput(), so pending_ already holds
    // the ticket when handleNetworkEvent() compares against it.
    pending_ = network().requestLoad(*this, format_, adUnitId());
}

// Three things must hold: an ad is held, it is neither shown nor expired, and mayShow(), the
// controller's own rule, agrees. Otherwise the call logs a line and changes nothing; it does not
// start a load.
void FullScreenAdController::showAd() {
    if (held_ && ad_.canShowAd() && mayShow()) {
        log("Showing %s.", label());
        // Set before the ad is presented, so one loaded ad is presented at most once. A ShowFailed
        // event does not clear it; the next successful load does, by replacing ad_.
        ad_.shown_ = true;
        showing_ = true;
        // Kept apart from pending_ and ad_, because the next ad may be requested and loaded while
        // this one is still on screen.
        showTicket_ = ad_.ticket_;
        network().present(*this, ad_.ticket_, format_, ad_.valueMicros_);
    } else {
        log("%s is not ready yet.", label());
    }
}

// Forgets only the ad in hand. A request under way keeps its ticket and is still accepted when it
// arrives, and an ad on screen still gets its events.
void FullScreenAdController::destroyAd() {
    if (held_) log("Destroying %s.", label());
    held_ = false;
}

void FullScreenAdController::onDestroy() {
    held_ = false;
    // Unlike destroyAd(), this also drops the request under way, so a late answer fails the ticket
    // check.
    pending_ = 0;
}

// Sorts events by ticket: load answers must match pending_, events of a show must match
// showTicket_. If ad 7 is on screen and loadAd() draws ticket 8, pending_ is 8 while showTicket_
// stays 7, so both the closing of 7 and the loading of 8 get through.
void FullScreenAdController::handleNetworkEvent(const AdNetworkEvent& e) {
    using K = AdNetworkEvent::Kind;
    if (e.kind == K::Loaded || e.kind == K::LoadFailed) {
        if (e.ticket != pending_) return;  // a request that was replaced
        pending_ = 0;
        // loadAd() already cleared held_, so after a failure there is no ad to show. Nothing here
        // tries again; that takes another loadAd().
        if (e.kind == K::LoadFailed) {
            log("%s failed to load an ad with error: %.*s", label(), len(e.error.message), e.error.message.data());
            return;
        }
        // Moved out before the reset below, which would otherwise throw the buffer away. assign()
        // then reuses it when the new text fits.
        std::string unit = std::move(ad_.adUnit_);  // its buffer, kept for the next load
        unit.assign(adUnitId());
        ad_ = FullScreenAd{};
        ad_.format_ = format_;
        ad_.adUnit_ = std::move(unit);
        ad_.loadedAt_ = time().unscaledTime();
        // Both times are unscaled seconds, so a paused game does not stop an ad from expiring.
        // Loaded at 100 with a lifetime of 3600, it can be shown until just before 3700; at 3700
        // canShowAd() is already false.
        ad_.expiresAt_ = ad_.loadedAt_ + e.lifetime;
        ad_.ticket_ = e.ticket;
        ad_.valueMicros_ = e.value.valueMicros;
        ad_.test_ = e.testAd;
        held_ = true;
        log("%s loaded%s", label(), e.testAd ? " (test ad)." : ".");
        return;
    }
    // Drops events of any show but the latest one this controller started.
    if (e.ticket != showTicket_) return;
    switch (e.kind) {
        case K::Opened: log("%s full screen content opened.", label()); break;
        case K::Impression:
            log("%s recorded an impression.", label());
            afterImpression();
            break;
        case K::Paid:
            log("%s paid %lld %.*s micros.", label(), static_cast<long long>(e.value.valueMicros), len(e.value.currency),
                e.value.currency.data());
            break;
        case K::Clicked: log("%s was clicked.", label()); break;
        case K::Reward:
            log("%s granted a reward: %.*s %d.", label(), len(e.reward.type), e.reward.type.data(), e.reward.amount);
            if (onUserEarnedReward) onUserEarnedReward(e.reward);
            break;
        case K::Closed:
            // Cleared before the hook and the game's callback run, so code in them already finds
            // the ad gone. The controller's own hook goes first, and the callback may be unset.
            showing_ = false;
            log("%s full screen content closed.", label());
            afterClosed();
            if (onAdClosed) onAdClosed();
            break;
        case K::ShowFailed:
            // Same order as for Closed. A failed show ends here and does not also run the Closed
            // steps.
            showing_ = false;
            log("%s failed to open full screen content with error: %.*s", label(), len(e.error.message), e.error.message.data());
            afterShowFailed();
            if (onAdShowFailed) onAdShowFailed(e.error);
            break;
        // Handled above; listed so that the switch names every kind.
        case K::Loaded:
        case K::LoadFailed: break;
    }
}

// Reports the impression to the measurement service. ad() may return null here, and the impression
// is then still reported, with the controller's current ad unit and a value of 0.
void InterstitialController::afterImpression() {
    const FullScreenAd* a = ad();
    AdImpression imp;
    imp.network = "primary";
    imp.format = adFormatName(AdFormat::Interstitial);
    imp.adUnit = a ? std::string_view(a->adUnitId()) : std::string_view(adUnitId());
    imp.valueMicros = a ? a->valueMicros() : 0;
    imp.currency = network().config().primary.currency;
    measurement().trackAdImpression(imp);
}

// ---- app open ----

namespace {
// showsBefore is the show count from the moment focus came back. If it was 3 then and is 4 after
// the wait, another ad opened meanwhile and this one is given up. c is used after the wait, so the
// sequence must not outlive its controller.
Sequence showAfterForeground(AppOpenController* c, std::uint64_t showsBefore) {
    co_await realSeconds(0.2f);  // the app's own resume comes first
    // A full-screen ad opened in the meantime holds the game, this wait included: its
    // close is no return to the foreground.
    if (network().showCount() != showsBefore) co_return;
    c->showAd();
}
}  // namespace

// A second age limit beside the ad's own expiry; whichever is reached first stops the show. A
// setting of 4 hours gives 14400 seconds, and an ad exactly that old is refused.
bool AppOpenController::mayShow() const {
    const FullScreenAd* a = ad();
    return a && time().unscaledTime() - a->loadedAt() < network().appOpenMaxAge();
}

void AppOpenController::onFrame() {
    // Polled each frame because the network becomes ready some time after it is started. Once
    // firstLoadAsked_ is set the condition stops there, so later frames do not reach the network.
    if (loadWhenStarted && !firstLoadAsked_ && network().initialized() && !goingAway(node())) {
        firstLoadAsked_ = true;
        loadAd();
    }
}

void AppOpenController::onFocus(bool focused) {
    if (!focused) return;
    // Focus can return again within the wait. Stopping the earlier sequence leaves at most one
    // waiting, so one return does not lead to two attempts. This comes before the check below, so
    // an old wait ends even when the player returns to an ad.
    stopSequence(foreground_);
    // Back to a full-screen ad still on screen: the player returns to that ad.
    if (network().showing().active) return;
    foreground_ = startSequence(showAfterForeground(this, network().showCount()));
}

void AppOpenController::describe(TypeBuilder<AppOpenController>& t) {
    t.field("loadWhenStarted", &AppOpenController::loadWhenStarted);
}

// ---- banners ----

void BannerController::showBanner(BannerSlot slot, AdPosition position) {
    // The slot's value indexes both views_ and sources_, and handleNetworkEvent() casts the index
    // back to a slot, so the arrays must keep the enum's order.
    const int i = static_cast<int>(slot);
    View& v = views_[i];
    if (v.exists) log("Destroying banner view (%s).", bannerSlotName(slot));
    // Room for an ad unit in every slot now, so a banner first shown mid-run (the result
    // screens' large one) reuses a buffer.
    for (View& w : views_) w.adUnitId.reserve(64);
    std::string unit = std::move(v.adUnitId);  // its buffer, kept for the new banner
    unit.assign(sources_[i] ? *sources_[i] : std::string_view());
    // Replacing the view also drops the old ticket, so late events for the previous banner in this
    // slot find no match.
    v = View{};
    v.exists = true;
    v.position = position;
    v.size = bannerSlotSize(slot);
    v.adUnitId = std::move(unit);
    log("Creating banner view (%s) at %s.", bannerSlotName(slot), adPositionName(position));
    // Has to follow the reset above, which would wipe the ticket. The answer comes in a later
    // delivery, when the view already holds it.
    v.ticket = network().requestLoad(*this, AdFormat::Banner, v.adUnitId);
}

void BannerController::destroyBanner(BannerSlot slot) {
    View& v = views_[static_cast<int>(slot)];
    if (!v.exists) return;
    log("Destroying banner view (%s).", bannerSlotName(slot));
    // Carried around the reset so the slot keeps its reserved buffer; clear() empties the text but
    // not the capacity.
    std::string unit = std::move(v.adUnitId);
    unit.clear();
    v = View{};
    v.adUnitId = std::move(unit);
}

void BannerController::onDestroy() {
    for (auto& v : views_) v = View{};
}

void BannerController::handleNetworkEvent(const AdNetworkEvent& e) {
    // Finds the banner by ticket. exists is tested too, so an empty view's leftover default ticket
    // cannot match.
    int i = 0;
    while (i < kBannerSlotCount && !(views_[i].exists && views_[i].ticket == e.ticket)) ++i;
    if (i == kBannerSlotCount) return;  // that banner was destroyed or replaced
    View& v = views_[i];
    const char* name = bannerSlotName(static_cast<BannerSlot>(i));
    using K = AdNetworkEvent::Kind;
    switch (e.kind) {
        case K::Loaded:
            v.loaded = true;
            log("Banner view (%s) loaded an ad%s", name, e.testAd ? " (test ad)." : ".");
            break;
        case K::LoadFailed:
            // The view stays in its slot after a failure and is not requested again here; a new
            // showBanner() replaces it.
            v.failed = true;
            log("Banner view (%s) failed to load an ad with error: %.*s", name, len(e.error.message), e.error.message.data());
            break;
        case K::Impression: log("Banner view (%s) recorded an impression.", name); break;
        case K::Paid:
            log("Banner view (%s) paid %lld %.*s micros.", name, static_cast<long long>(e.value.valueMicros), len(e.value.currency),
                e.value.currency.data());
            break;
        case K::Clicked: log("Banner view (%s) was clicked.", name); break;
        case K::Opened: log("Banner view (%s) full screen content opened.", name); break;
        case K::Closed: log("Banner view (%s) full screen content closed.", name); break;
        case K::Reward:
        case K::ShowFailed: break;
    }
}

void registerAdTypes() {
    registerComponent<BannerController>("BannerController");
    registerComponent<InterstitialController>("InterstitialController");
    registerComponent<RewardedController>("RewardedController");
    registerComponent<RewardedInterstitialController>("RewardedInterstitialController");
    registerComponent<AppOpenController>("AppOpenController");
}

}  // namespace rb
