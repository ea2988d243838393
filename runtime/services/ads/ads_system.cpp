/*
 * Simulates two ad networks over one queue of timed events. A load or show decides its outcome
 * when it is called, from the configuration and a seeded random stream, and queues the result with
 * a due time; readInput() later delivers what is due, in order, to controllers, listeners or
 * callbacks. Both networks share a single record of the full-screen ad, so one ad at a time can be
 * up, and while it is active the game loop and audio are held. A network's successful start must
 * have been delivered before a load on it can succeed.
 */
#include "runtime/services/ads/ads_system.h"
#include "runtime/core/service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/ui.h"
#include "runtime/services/ads/ads_overlay.h"
#include "platform/engine/audio.h"

namespace rb {

namespace {

// Not owned. setActiveAds() registers the instance and its destructor takes it out again.
AdsSystem* g_ads = nullptr;

// These views point at literals, so they stay valid however long an event carrying one waits in
// the queue.
constexpr std::string_view kNotStarted = "The network is not initialized.";
constexpr std::string_view kNoAdUnit = "The ad unit id is empty.";
constexpr std::string_view kNoFill = "No ad to show.";
constexpr std::string_view kCapped = "Frequency cap reached: try again later.";
constexpr std::string_view kAlreadyShowing = "Another full-screen ad is on screen.";
constexpr std::string_view kOpenFailed = "The ad failed to open.";
constexpr std::string_view kBadConfig = "The ads configuration has errors.";
constexpr std::string_view kInspectorNotTest = "The ad inspector is only available on test devices.";
constexpr std::string_view kInspectorFailed = "The ad inspector could not open.";
constexpr std::string_view kNoGameId = "The game id is empty.";
constexpr std::string_view kNoPlacement = "No placement of that name.";
constexpr std::string_view kPlacementNotLoaded = "The placement is not loaded.";
constexpr std::string_view kVideoFailed = "The video failed to play.";

// Picks the primary formats that earn a reward at their end and that use skipAfter instead of
// closeAfter.
bool rewardedFormat(AdFormat f) { return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial; }

}  // namespace

void setActiveAds(AdsSystem* ads) { g_ads = ads; }
AdsSystem* activeAds() { return g_ads; }

PrimaryAds& primaryAds() {
    return serviceOrStop<PrimaryAds>(g_ads, "primaryAds");
}

VideoAds& videoAds() {
    return serviceOrStop<VideoAds>(g_ads, "videoAds");
}

// The seed product wraps at 64 bits, and because the multiplier is odd two different seeds cannot
// reach reseed() as the same value.
AdsSystem::AdsSystem(AdsConfig config, std::vector<LoadError> configErrors, std::uint64_t seed, bool headless)
    : headless_(headless) {
    // Its own stream, so ad draws never shift the game's draws; still fixed by --seed.
    rng_.reseed(seed * 0x9E3779B97F4A7C15ull + 0xAD);
    // Pushes do not reallocate until more than 256 events wait at once.
    queue_.reserve(256);
    configure(std::move(config), std::move(configErrors));
}

// Clears the registration only if it is this instance's own, so destroying a replaced system
// leaves its successor registered.
AdsSystem::~AdsSystem() {
    if (g_ads == this) g_ads = nullptr;
}

void AdsSystem::configure(AdsConfig config, std::vector<LoadError> configErrors) {
    cfg_ = std::move(config);
    configErrors_ = std::move(configErrors);
    // One slot per configured placement at the same index, so a result of placementIndex()
    // addresses both lists.
    placements_.assign(cfg_.video.placements.size(), Slot::None);
    for (auto& e : configErrors_) logError("ads", e.str() + " (both ad networks will fail to start)");
}

// Brings the input blocker, the engine's covered flag and the audio in line with the current
// state. readInput() calls it before and after delivery, since a delivered callback can open or
// close an ad.
void AdsSystem::syncScreen() {
    const bool block = coversScreen();
    if (block != blocking_) {
        blocking_ = block;
        // Touches go to the creative's own buttons; headless there are none.
        if (block) ui().setInputBlocker(this, [this](const Touch& t) { if (overlay_) overlay_->touch(t); });
        else ui().clearInputBlocker(this);
    }
    const bool hold = showing_.active;
    // The ad is in front of the game: its loop holds until the ad closes. The networks
    // and the ad itself keep to the real clock.
    if (Engine* e = Engine::current()) e->setCovered(hold);
    // Must run on the change only. Reading paused() again on a later frame of the same ad would
    // see the ad's own pause and take it for the game's, and the sound would then stay off after
    // the close.
    if (hold != holdingAudio_) {
        holdingAudio_ = hold;
        // Keep a pause the game made itself (its pause menu) after the ad closes.
        if (hold) {
            audioWasPaused_ = audio().paused();
            audio().setPaused(true);
        } else if (!audioWasPaused_) {
            audio().setPaused(false);
        }
    }
}

// release() comes before reset() so that the overlay has forgotten its nodes, which belong to the
// engine, when it is destroyed. The queue is emptied together with the callback lists because its
// events hold indexes into them.
void AdsSystem::shutdown() {
    if (overlay_) overlay_->release();
    overlay_.reset();
    if (blocking_) ui().clearInputBlocker(this);
    blocking_ = false;
    if (Engine* e = Engine::current()) e->setCovered(false);
    queue_.clear();
    initCallbacks_.clear();
    inspectorCallbacks_.clear();
}

// Uses unscaled time, so latencies, countdowns and caps go on while game time is slowed or
// stopped. Without an engine the clock reads 0.
double AdsSystem::now() const {
    Engine* e = Engine::current();
    return e ? e->timeState().unscaledTime() : 0.0;
}

float AdsSystem::Showing::elapsed() const {
    Engine* e = Engine::current();
    return static_cast<float>((e ? e->timeState().unscaledTime() : 0.0) - start);
}
// A negative closeAfter means no close button before the end; a finished ad can be closed whatever
// its value. With closeAfter 5 the answer is false at 4.9 seconds and true from 5.0.
bool AdsSystem::Showing::canClose() const {
    return active && (finished || (closeAfter >= 0 && elapsed() >= closeAfter));
}
// The skip button lapses once the ad has finished, when canClose() takes over.
bool AdsSystem::Showing::canSkip() const {
    return active && !finished && skipAfter >= 0 && elapsed() >= skipAfter;
}

// The rising sequence number settles the order of events that share a due time, so they are
// delivered in the order they were pushed.
void AdsSystem::push(Pending p) {
    p.seq = ++seq_;
    queue_.push_back(p);
}

// An empty or reversed range returns lo without using a random number, so a fixed latency does not
// advance the stream.
float AdsSystem::draw(float lo, float hi) { return lo >= hi ? lo : rng_.range(lo, hi); }

// Chances of 0 and 1 are answered without a draw, which makes them exact and leaves the random
// stream where it was.
bool AdsSystem::chance(float p) {
    if (p <= 0) return false;
    if (p >= 1) return true;
    return rng_.value() < p;
}

// Keeps a component's id beside the pointer, so alive() can later tell whether it still exists. A
// null listener gives a reference that alive() rejects.
template <class L>
AdsSystem::ListenerRef AdsSystem::ref(L* l) const {
    ListenerRef r;
    r.object = l;
    if (auto* c = dynamic_cast<Component*>(l)) {
        r.isComponent = true;
        r.component = c->id();
    }
    return r;
}

// Only components can be checked. Any other listener counts as alive, so it must outlive the
// events queued for it.
bool AdsSystem::alive(const ListenerRef& l) const {
    if (!l.object) return false;
    if (!l.isComponent) return true;
    Engine* e = Engine::current();
    return e && e->resolve(l.component) != nullptr;
}

const AdFormatConfig& AdsSystem::formatConfig(AdFormat f) const {
    switch (f) {
        case AdFormat::Banner: return cfg_.primary.banner;
        case AdFormat::Interstitial: return cfg_.primary.interstitial;
        case AdFormat::Rewarded: return cfg_.primary.rewarded;
        case AdFormat::RewardedInterstitial: return cfg_.primary.rewardedInterstitial;
        case AdFormat::AppOpen: return cfg_.primary.appOpen;
    }
    return cfg_.primary.interstitial;
}

int AdsSystem::placementIndex(std::string_view name) const {
    for (std::size_t i = 0; i < cfg_.video.placements.size(); ++i)
        if (cfg_.video.placements[i].name == name) return static_cast<int>(i);
    return -1;
}

// Returns a view of the system's own copy, because the caller's text may be gone when the queued
// event is delivered. A string seen before reuses its earlier copy.
std::string_view AdsSystem::intern(std::string_view s) {
    for (auto& x : interned_)
        if (x == s) return x;
    interned_.emplace_back(s);
    return interned_.back();
}

bool AdsSystem::isTestDevice() const {
    for (auto& id : request_.testDeviceIds)
        if (id == "SIMULATOR" || id == cfg_.primary.deviceId) return true;
    return false;
}

// ---- primary network ----

void AdsSystem::initialize(std::function<void(const InitializationStatus*)> done) {
    Pending p;
    p.kind = Kind::PrimaryInit;
    // Events refer to callbacks by index. Delivery moves the function out but leaves its entry in
    // place, so the indexes of waiting events stay right.
    p.callback = static_cast<std::uint32_t>(initCallbacks_.size());
    initCallbacks_.push_back(std::move(done));
    const double t = now();
    if (!configErrors_.empty()) {
        p.due = t;
        p.ok = false;
    } else if (primaryState_ == NetState::Ready) {
        p.due = t;
        p.ok = true;
    } else {
        // Calls made while a start is under way share its due time. With a latency of 2 seconds, a
        // first call at 1.0 and a second at 2.0 are both answered at 3.0. After a failed start, a
        // new call begins another one.
        if (primaryState_ != NetState::Starting) {
            primaryState_ = NetState::Starting;
            primaryDue_ = t + cfg_.primary.initLatency;
        }
        p.due = primaryDue_;
        p.ok = cfg_.primary.initSucceeds;
    }
    push(p);
}

void AdsSystem::openAdInspector(std::function<void(const AdInspectorError*)> done) {
    Pending p;
    p.kind = Kind::Inspector;
    p.due = now();
    p.callback = static_cast<std::uint32_t>(inspectorCallbacks_.size());
    inspectorCallbacks_.push_back(std::move(done));
    // The first reason that applies is the one reported. The inspector does not open here but when
    // the event is delivered.
    if (primaryState_ != NetState::Ready) p.message = kNotStarted;
    else if (!isTestDevice()) p.message = kInspectorNotTest;
    else if (!cfg_.primary.inspectorOpens) p.message = kInspectorFailed;
    else p.ok = true;
    push(p);
}

std::uint32_t AdsSystem::requestLoad(Component& owner, AdFormat format, const std::string& adUnit) {
    // Ticket 0 stands for no load, so the counter steps over it when it wraps.
    if (++tickets_ == 0) tickets_ = 1;
    ++loadRequests_[static_cast<int>(format)];
    owners_[static_cast<int>(format)] = owner.id();
    Pending p;
    p.kind = Kind::Controller;
    p.target = owner.id();
    p.ev.ticket = tickets_;
    p.due = now();
    // A refused request keeps the current time as its due time, while one that reaches the network
    // adds a drawn latency. Both are answered through the queue, so the owner has its ticket
    // before the result comes.
    if (primaryState_ != NetState::Ready) {
        p.ev.kind = AdNetworkEvent::Kind::LoadFailed;
        p.ev.error = {AdErrorCode::InvalidRequest, kNotStarted};
    } else if (adUnit.empty()) {
        p.ev.kind = AdNetworkEvent::Kind::LoadFailed;
        p.ev.error = {AdErrorCode::InvalidRequest, kNoAdUnit};
    } else {
        const AdFormatConfig& fc = formatConfig(format);
        p.due += draw(fc.latency.min, fc.latency.max);
        if (chance(fc.fill)) {
            p.ev.kind = AdNetworkEvent::Kind::Loaded;
            // Ads on a test device are worth 0, whatever the configuration says.
            p.ev.testAd = isTestDevice();
            p.ev.value = {p.ev.testAd ? 0 : fc.valueMicros, cfg_.primary.currency};
            // The app-open age rule belongs to its controller; the network keeps it.
            p.ev.lifetime = format == AdFormat::AppOpen ? 1e9f : fc.expiry;
        } else {
            p.ev.kind = AdNetworkEvent::Kind::LoadFailed;
            p.ev.error = {AdErrorCode::NoFill, kNoFill};
        }
    }
    const bool bannerShown = format == AdFormat::Banner && p.ev.kind == AdNetworkEvent::Kind::Loaded;
    push(p);
    if (bannerShown) {
        // A banner is on screen as soon as it has loaded.
        Pending imp = p;
        // The three events share one due time, so their sequence numbers deliver them as Loaded,
        // Impression, Paid. The copy carries over the ticket and the value.
        imp.ev.kind = AdNetworkEvent::Kind::Impression;
        push(imp);
        imp.ev.kind = AdNetworkEvent::Kind::Paid;
        push(imp);
    }
    return tickets_;
}

// Counts the shows inside a sliding window. With 2 impressions per 60 seconds and shows at 10 and
// 50, the time 65 finds ages 55 and 15 and is full; at 70 the first is exactly 60 old, no longer
// counts, and a show is allowed.
bool AdsSystem::ShowWindow::full(const FrequencyCap& cap, double t) const {
    if (!cap.on()) return false;
    int recent = 0;
    for (int i = 0; i < count; ++i)
        if (t - at[i] < static_cast<double>(cap.seconds)) ++recent;
    return recent >= cap.impressions;
}

void AdsSystem::ShowWindow::add(const FrequencyCap& cap, double t) {
    if (!cap.on()) return;
    // Only the last `impressions` shows can decide the next one.
    at[next] = t;
    // The array is used as a ring: with 2 impressions the third show overwrites the first, while
    // count stays at 2.
    next = (next + 1) % cap.impressions;
    if (count < cap.impressions) ++count;
}

// Takes the ticket and value as the controller gives them and does not check the load again.
// Refusals are tested in a fixed order: another ad on screen, the frequency cap, then the random
// failure to open.
void AdsSystem::present(Component& owner, std::uint32_t ticket, AdFormat format, std::int64_t valueMicros) {
    Pending p;
    p.kind = Kind::Controller;
    p.target = owner.id();
    p.ev.ticket = ticket;
    p.due = now();
    const AdFormatConfig& fc = formatConfig(format);
    if (showing_.active) {
        p.ev.kind = AdNetworkEvent::Kind::ShowFailed;
        p.ev.error = {AdErrorCode::AlreadyShowing, kAlreadyShowing};
        push(p);
        return;
    }
    // Rewarded and app-open ads neither count towards the cap nor are stopped by it.
    const bool capped = format == AdFormat::Interstitial || format == AdFormat::RewardedInterstitial;
    if (capped && primaryShows_.full(cfg_.primary.frequencyCap, p.due)) {
        p.ev.kind = AdNetworkEvent::Kind::ShowFailed;
        p.ev.error = {AdErrorCode::FrequencyCapped, kCapped};
        push(p);
        return;
    }
    if (chance(fc.showFailure)) {
        p.ev.kind = AdNetworkEvent::Kind::ShowFailed;
        p.ev.error = {AdErrorCode::PlayerError, kOpenFailed};
        push(p);
        return;
    }
    // Recorded after the failure draw, so an ad that did not open uses up none of the cap.
    if (capped) primaryShows_.add(cfg_.primary.frequencyCap, p.due);
    showing_ = {};
    ++shows_;
    showing_.active = true;
    showing_.network = Network::Primary;
    showing_.format = format;
    showing_.start = p.due;
    showing_.duration = fc.duration;
    const bool closeButton = format == AdFormat::Interstitial || format == AdFormat::AppOpen;
    // Here -1 means the button does not exist before the end. A rewarded ad can therefore be left
    // early only by its skip button, if it has one.
    showing_.closeAfter = closeButton ? fc.closeAfter : -1;
    showing_.skipAfter = rewardedFormat(format) ? fc.skipAfter : -1;
    showing_.test = isTestDevice();
    showingController_ = owner.id();
    showingTicket_ = ticket;
    showingPlacement_ = -1;
    showingListener_ = {};
    p.ev.kind = AdNetworkEvent::Kind::Opened;
    // Opened, Impression and Paid have the same due time and rely on being pushed in this order.
    push(p);
    p.ev.kind = AdNetworkEvent::Kind::Impression;
    push(p);
    p.ev.kind = AdNetworkEvent::Kind::Paid;
    p.ev.value = {valueMicros, cfg_.primary.currency};
    push(p);
}

// ---- video network ----

void AdsSystem::initialize(std::string_view gameId, bool testMode, VideoAdsInitializationListener* listener) {
    // The test mode is stored before any check, so it changes even when the start is refused or
    // the network is already running.
    videoTest_ = testMode;
    Pending p;
    p.kind = Kind::VideoInit;
    p.listener = ref(listener);
    const double t = now();
    p.due = t;
    if (!configErrors_.empty()) {
        p.code = static_cast<std::uint8_t>(VideoAdsInitError::InvalidArgument);
        p.message = kBadConfig;
    } else if (gameId.empty()) {
        p.code = static_cast<std::uint8_t>(VideoAdsInitError::InvalidArgument);
        p.message = kNoGameId;
    } else if (videoState_ == NetState::Ready) {
        p.ok = true;
    } else {
        if (videoState_ != NetState::Starting) {
            videoState_ = NetState::Starting;
            videoDue_ = t + cfg_.video.initLatency;
        }
        p.due = videoDue_;
        // The error code and message are filled in for a successful start too; delivery reads them
        // only when ok is false.
        p.ok = cfg_.video.initSucceeds;
        p.code = static_cast<std::uint8_t>(cfg_.video.initError);
        p.message = cfg_.video.initMessage;
    }
    push(p);
}

// Failures are queued like results, so a listener is not called back from inside its own load() or
// show(). The code travels as a byte, and the event kind tells deliver() which error type to turn
// it back into.
void AdsSystem::videoFail(Kind kind, ListenerRef l, std::string_view placement, std::uint8_t code,
                          std::string_view msg) {
    Pending p;
    p.kind = kind;
    p.listener = l;
    p.due = now();
    p.placement = placement;
    p.code = code;
    p.message = msg;
    push(p);
}

void AdsSystem::videoFailLoad(ListenerRef l, std::string_view placement, VideoAdsLoadError e, std::string_view msg) {
    videoFail(Kind::VideoLoadFailed, l, placement, static_cast<std::uint8_t>(e), msg);
}

void AdsSystem::videoFailShow(ListenerRef l, std::string_view placement, VideoAdsShowError e, std::string_view msg) {
    videoFail(Kind::VideoShowFailure, l, placement, static_cast<std::uint8_t>(e), msg);
}

void AdsSystem::load(std::string_view placement, VideoAdsLoadListener* listener) {
    ListenerRef l = ref(listener);
    int i = placementIndex(placement);
    // The name must outlast the caller's view, so it comes from the configuration or, for an
    // unknown placement, from intern().
    std::string_view name = i >= 0 ? std::string_view(cfg_.video.placements[static_cast<std::size_t>(i)].name)
                                   : intern(placement);
    if (videoState_ != NetState::Ready) return videoFailLoad(l, name, VideoAdsLoadError::NotInitialized, kNotStarted);
    if (i < 0) return videoFailLoad(l, name, VideoAdsLoadError::InvalidArgument, kNoPlacement);
    const auto idx = static_cast<std::size_t>(i);
    Pending p;
    p.listener = l;
    p.placement = name;
    p.index = static_cast<std::int16_t>(i);
    p.due = now();
    if (placements_[idx] == Slot::Loaded) {
        p.kind = Kind::VideoLoaded;  // already loaded: report it again
        push(p);
        return;
    }
    const AdFormatConfig& fc = cfg_.video.placements[idx].ad;
    // The slot stays Loading until the result is delivered. A load asked for meanwhile is not
    // refused: it draws its own latency and queues its own result.
    placements_[idx] = Slot::Loading;
    p.due += draw(fc.latency.min, fc.latency.max);
    if (chance(fc.fill)) {
        p.kind = Kind::VideoLoaded;
    } else {
        p.kind = Kind::VideoLoadFailed;
        p.code = static_cast<std::uint8_t>(VideoAdsLoadError::NoFill);
        p.message = kNoFill;
    }
    push(p);
}

void AdsSystem::show(std::string_view placement, VideoAdsShowListener* listener) {
    ListenerRef l = ref(listener);
    int i = placementIndex(placement);
    std::string_view name = i >= 0 ? std::string_view(cfg_.video.placements[static_cast<std::size_t>(i)].name)
                                   : intern(placement);
    if (videoState_ != NetState::Ready) return videoFailShow(l, name, VideoAdsShowError::NotInitialized, kNotStarted);
    if (i < 0) return videoFailShow(l, name, VideoAdsShowError::InvalidArgument, kNoPlacement);
    const auto idx = static_cast<std::size_t>(i);
    if (placements_[idx] != Slot::Loaded) return videoFailShow(l, name, VideoAdsShowError::NotReady, kPlacementNotLoaded);
    if (showing_.active) return videoFailShow(l, name, VideoAdsShowError::AlreadyShowing, kAlreadyShowing);
    const VideoPlacementConfig& pc = cfg_.video.placements[idx];
    // A capped placement keeps its ad for a later chance.
    if (!pc.rewarded && videoShows_.full(cfg_.video.frequencyCap, now()))
        return videoFailShow(l, name, VideoAdsShowError::FrequencyCapped, kCapped);
    placements_[idx] = Slot::None;  // one show per load
    // The slot is emptied before this draw, so a video that fails to play uses up its load. The
    // refusals above leave the slot as it was.
    if (chance(pc.ad.showFailure)) return videoFailShow(l, name, VideoAdsShowError::PlayerError, kVideoFailed);
    if (!pc.rewarded) videoShows_.add(cfg_.video.frequencyCap, now());
    showing_ = {};
    ++shows_;
    showing_.active = true;
    showing_.network = Network::Video;
    showing_.format = pc.rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
    showing_.placement = name;
    showing_.start = now();
    showing_.duration = pc.ad.duration;
    showing_.closeAfter = -1;  // a video closes at its end, or by its skip button
    showing_.skipAfter = pc.ad.skipAfter;
    showing_.test = videoTest_;
    showingController_ = {};
    showingTicket_ = 0;
    // The slot itself now reads None; this index is what lets placementState() report the
    // placement as showing.
    showingPlacement_ = i;
    showingListener_ = l;
    Pending p;
    p.kind = Kind::VideoShowStart;
    p.listener = l;
    p.placement = name;
    p.index = static_cast<std::int16_t>(i);
    p.due = showing_.start;
    push(p);
}

const char* AdsSystem::placementState(std::string_view placement) const {
    int i = placementIndex(placement);
    if (i < 0) return "unknown";
    // Tested before the slot, so a placement on screen reads as showing even while a new load for
    // it is under way.
    if (showing_.active && showing_.network == Network::Video && showingPlacement_ == i) return "showing";
    switch (placements_[static_cast<std::size_t>(i)]) {
        case Slot::None: return "none";
        case Slot::Loading: return "loading";
        case Slot::Loaded: return "loaded";
        case Slot::Showing: return "showing";
    }
    return "none";
}

// ---- the screen ----

void AdsSystem::finishShowing() {
    // Setting the flag makes the ad closable and keeps readInput() from coming here twice for one
    // ad. The reward is earned at this moment, not at the close, so an ad skipped earlier queues
    // none.
    showing_.finished = true;
    if (showing_.network == Network::Primary && rewardedFormat(showing_.format)) {
        const AdFormatConfig& fc = formatConfig(showing_.format);
        Pending p;
        p.kind = Kind::Controller;
        p.target = showingController_;
        p.due = now();
        p.ev.kind = AdNetworkEvent::Kind::Reward;
        p.ev.ticket = showingTicket_;
        p.ev.reward = {fc.rewardType, fc.rewardAmount};
        push(p);
    }
}

// Builds one event about the current ad for whichever network owns it: by ticket to the
// controller, or by placement to the video listener.
AdsSystem::Pending AdsSystem::showingEvent(AdNetworkEvent::Kind primaryKind, Kind videoKind) const {
    Pending p;
    p.due = now();
    if (showing_.network == Network::Primary) {
        p.kind = Kind::Controller;
        p.target = showingController_;
        p.ev.kind = primaryKind;
        p.ev.ticket = showingTicket_;
    } else {
        p.kind = videoKind;
        p.listener = showingListener_;
        p.placement = showing_.placement;
    }
    return p;
}

void AdsSystem::closeShowing(bool skipped) {
    Pending p = showingEvent(AdNetworkEvent::Kind::Closed, Kind::VideoShowComplete);
    // A primary ad reports a skip and a normal close alike as Closed. The video network tells its
    // listener which of the two it was.
    if (showing_.network != Network::Primary) {
        p.index = static_cast<std::int16_t>(showingPlacement_);
        p.code = static_cast<std::uint8_t>(skipped ? VideoAdsCompletionState::Skipped : VideoAdsCompletionState::Completed);
    }
    showing_.active = false;
    push(p);
}

bool AdsSystem::act(Action a, std::string& why) {
    if (!showing_.active) {
        // The inspector can be closed this way only while no ad is active, since an active ad
        // takes the action first.
        if (a == Action::Close && inspectorOpen_) {
            inspectorOpen_ = false;
            return true;
        }
        why = "no ad on screen";
        return false;
    }
    switch (a) {
        case Action::Close:
            if (!showing_.canClose()) {
                why = "the ad has no close button yet";
                return false;
            }
            closeShowing(false);
            return true;
        case Action::Skip:
            if (!showing_.canSkip()) {
                // Separates a button that will not come, because the ad has none or has already
                // finished, from one that is not due yet.
                why = showing_.skipAfter < 0 || showing_.finished ? "the ad has no skip button"
                                                                  : "the ad has no skip button yet";
                return false;
            }
            closeShowing(true);
            return true;
        case Action::Click: {
            // A click is only reported; the ad stays on screen.
            push(showingEvent(AdNetworkEvent::Kind::Clicked, Kind::VideoShowClick));
            return true;
        }
    }
    return false;
}

// ---- delivery ----

void AdsSystem::readInput() {
    // The chrome is built on the first frame, when the engine can hold nodes.
    if (!headless_ && !overlay_ && Engine::current()) overlay_ = std::make_unique<AdsOverlay>(*this);
    // Read once, so the whole pass judges events against the same time.
    const double t = now();
    if (showing_.active) {
        // An ad started at 10 with a duration of 30 finishes on the first pass at 40 or later.
        // When a headless run closes it in the same pass, the reward has already been queued ahead
        // of the close.
        if (!showing_.finished && t - showing_.start >= showing_.duration) finishShowing();
        // In the window the player sees the ad and closes it; nobody sees a headless one.
        if (showing_.finished && cfg_.autoComplete && headless_) closeShowing(false);
    }
    // Runs before the early return, so a close made through act() reaches the blocker and the
    // audio even when no event is waiting.
    syncScreen();
    if (queue_.empty()) return;
    // std::sort does not keep the order of equal elements, so the sequence number has to break
    // ties between due times.
    std::sort(queue_.begin(), queue_.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // The count is fixed before delivery starts. Events that callbacks push land behind it and
    // wait for the next pass even if they are due now, so a listener that reloads on every failure
    // cannot trap this loop.
    std::size_t n = 0;
    while (n < queue_.size() && queue_[n].due <= t) ++n;
    for (std::size_t i = 0; i < n; ++i) {
        const Pending p = queue_[i];  // a copy: delivery may queue more
        deliver(p);
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    syncScreen();
}

void AdsSystem::afterFrameSteps() {
    if (overlay_) overlay_->sync();
}

// State is updated before the callback runs, so a listener may, for instance, call load() from
// inside its initialization callback.
void AdsSystem::deliver(const Pending& p) {
    ++delivered_;
    switch (p.kind) {
        case Kind::Controller: {
            Engine* e = Engine::current();
            Component* c = e ? e->resolve(p.target) : nullptr;
            if (!c) return;  // its controller is gone
            if (auto* f = dynamic_cast<FullScreenAdController*>(c)) f->handleNetworkEvent(p.ev);
            else if (auto* b = dynamic_cast<BannerController*>(c)) b->handleNetworkEvent(p.ev);
            return;
        }
        case Kind::PrimaryInit: {
            // Moved out first because the callback may call initialize() again, which can grow the
            // list and relocate its entries while the function is running.
            auto cb = std::move(initCallbacks_[p.callback]);
            if (p.ok) {
                primaryState_ = NetState::Ready;
                if (status_.adapters.empty())
                    for (auto& a : cfg_.primary.adapters)
                        status_.adapters[a.name] = {a.ready ? AdapterStatus::State::Ready : AdapterStatus::State::NotReady,
                                                    a.description, a.latency};
                if (cb) cb(&status_);
            } else {
                // A late failure does not take down a network that is already ready.
                if (primaryState_ != NetState::Ready) primaryState_ = NetState::Failed;
                if (cb) cb(nullptr);
            }
            return;
        }
        case Kind::Inspector: {
            auto cb = std::move(inspectorCallbacks_[p.callback]);
            if (p.ok) inspectorOpen_ = true;
            // The error lives on this stack frame, so the callback must not keep the pointer.
            AdInspectorError err{p.message};
            if (cb) cb(p.ok ? nullptr : &err);
            return;
        }
        case Kind::VideoInit: {
            // The network's state changes even if the listener is gone by now.
            if (p.ok) videoState_ = NetState::Ready;
            else if (videoState_ != NetState::Ready) videoState_ = NetState::Failed;
            if (!alive(p.listener)) return;
            auto* l = static_cast<VideoAdsInitializationListener*>(p.listener.object);
            if (p.ok) l->OnInitializationComplete();
            else l->OnInitializationFailed(static_cast<VideoAdsInitError>(p.code), p.message);
            return;
        }
        case Kind::VideoLoaded:
        case Kind::VideoLoadFailed: {
            if (p.index >= 0) {
                Slot& s = placements_[static_cast<std::size_t>(p.index)];
                if (p.kind == Kind::VideoLoaded) s = Slot::Loaded;
                else if (s == Slot::Loading) s = Slot::None;
            }
            if (!alive(p.listener)) return;
            auto* l = static_cast<VideoAdsLoadListener*>(p.listener.object);
            if (p.kind == Kind::VideoLoaded) l->OnVideoAdLoaded(p.placement);
            else l->OnVideoAdFailedToLoad(p.placement, static_cast<VideoAdsLoadError>(p.code), p.message);
            return;
        }
        case Kind::VideoShowFailure:
        case Kind::VideoShowStart:
        case Kind::VideoShowClick:
        case Kind::VideoShowComplete: {
            // A show event changes no state here, so without a living listener it is simply
            // dropped.
            if (!alive(p.listener)) return;
            auto* l = static_cast<VideoAdsShowListener*>(p.listener.object);
            if (p.kind == Kind::VideoShowFailure)
                l->OnVideoAdShowFailure(p.placement, static_cast<VideoAdsShowError>(p.code), p.message);
            else if (p.kind == Kind::VideoShowStart) l->OnVideoAdShowStart(p.placement);
            else if (p.kind == Kind::VideoShowClick) l->OnVideoAdShowClick(p.placement);
            else l->OnVideoAdShowComplete(p.placement, static_cast<VideoAdsCompletionState>(p.code));
            return;
        }
    }
}

}  // namespace rb
