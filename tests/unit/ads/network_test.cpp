// The two simulated networks and their controllers, without the ad manager, and the
// analytics log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/analytics.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"
#include "runtime/services/analytics/analytics_log.h"
#include "tests/unit/ads/ads_fixture.h"

using rb::AdFormat;
using rb::AdsSystem;

namespace {

// Turns each callback into one line of text and keeps the lines in order of arrival, so a test can
// check what came and in which order. One object can take all three listener roles of the video
// network.
struct VideoListener : rb::VideoAdsInitializationListener, rb::VideoAdsLoadListener, rb::VideoAdsShowListener {
    std::vector<std::string> calls;
    void OnInitializationComplete() override { calls.push_back("init"); }
    // The message is kept here because tests compare it. The load and show failures below record
    // only the error name, so a change of their wording goes unnoticed by this listener.
    void OnInitializationFailed(rb::VideoAdsInitError e, std::string_view m) override {
        calls.push_back(std::string("init-failed ") + rb::videoAdsInitErrorName(e) + " " + std::string(m));
    }
    void OnVideoAdLoaded(std::string_view p) override { calls.push_back("loaded " + std::string(p)); }
    void OnVideoAdFailedToLoad(std::string_view p, rb::VideoAdsLoadError e, std::string_view) override {
        calls.push_back("load-failed " + std::string(p) + " " + rb::videoAdsLoadErrorName(e));
    }
    void OnVideoAdShowFailure(std::string_view p, rb::VideoAdsShowError e, std::string_view) override {
        calls.push_back("show-failed " + std::string(p) + " " + rb::videoAdsShowErrorName(e));
    }
    void OnVideoAdShowStart(std::string_view p) override { calls.push_back("start " + std::string(p)); }
    void OnVideoAdShowClick(std::string_view p) override { calls.push_back("click " + std::string(p)); }
    void OnVideoAdShowComplete(std::string_view p, rb::VideoAdsCompletionState s) override {
        calls.push_back("complete " + std::string(p) + " " + rb::videoAdsCompletionName(s));
    }
    // Gives an empty string when nothing has arrived, since back() on an empty vector is
    // undefined. A comparison with an expected event then simply fails.
    std::string last() const { return calls.empty() ? "" : calls.back(); }
};

// The controllers-only scene; the test binds ad units and starts the networks itself.
class NetRun {
public:
    // Order matters: the configuration is changed before the scene starts, and the controllers get
    // their ad unit only once the scene exists. The networks stay unstarted so that tests can look
    // at the state before start-up; the others call startBoth().
    explicit NetRun(const std::function<void(rb::AdsConfig&)>& tweak = {}, std::uint64_t seed = 1) {
        rbtest::HarnessOptions o;
        o.contentDir = std::string(RB_TEST_FIXTURES) + "/ads/network";
        o.seed = seed;
        h = std::make_unique<rbtest::Harness>(o);
        if (tweak) {
            // The tweak edits a copy of the fixture's settings, which is then put back with an
            // empty error list. A list with entries would keep both networks from starting.
            rb::AdsConfig c = ads().config();
            tweak(c);
            ads().configure(c, {});
        }
        EXPECT_TRUE(h->start(0));
        for (const char* n : {"Interstitial", "Rewarded", "RewardedInterstitial", "AppOpen"})
            controller<rb::FullScreenAdController>(n)->setAdUnitSource(&unit);
        // Registers the run as a test device, without which the ad inspector refuses to open.
        rb::RequestConfiguration rc;
        rc.testDeviceIds = {"SIMULATOR"};
        ads().setRequestConfiguration(rc);
    }
    // Builds the scene path from the short name, so "Rewarded" becomes /Ads/Rewarded. The names
    // must match nodes in the fixture scene, because the result is used without a null check.
    template <class T> T* controller(const char* name) { return h->node(std::string("/Ads/") + name)->get<T>(); }
    rb::InterstitialController& interstitial() { return *controller<rb::InterstitialController>("Interstitial"); }
    rb::RewardedController& rewarded() { return *controller<rb::RewardedController>("Rewarded"); }
    rb::AppOpenController& appOpen() { return *controller<rb::AppOpenController>("AppOpen"); }
    AdsSystem& ads() { return *h->engine().system<AdsSystem>(); }
    // Both networks answer from later frames, hence the 0.2 s before the checks. The assertions
    // leave only this function when they fail; the calling test goes on.
    void startBoth() {
        ads().initialize([this](const rb::InitializationStatus* s) { primaryStatus = s ? 1 : 0; });
        ads().initialize("game", false, &video);
        h->seconds(0.2);
        ASSERT_EQ(primaryStatus, 1);
        ASSERT_TRUE(ads().isInitialized());
    }
    // Waits for the controller to finish and insists on an ad, so it suits only formats that the
    // configuration fills. Tests that expect a failed load call loadAd() directly.
    void load(rb::FullScreenAdController& c) {
        c.loadAd();
        ASSERT_TRUE(h->until([&] { return !c.loading(); }, 2));
        ASSERT_NE(c.ad(), nullptr);
    }

    // Declared before the harness, so it is already there when the constructor body builds and
    // starts the scene, and it is destroyed after the harness.
    adstest::LogCapture log;
    std::unique_ptr<rbtest::Harness> h;
    std::string unit = "test/unit";
    VideoListener video;
    // Stays -1 until the network answers, then becomes 1 for a start that delivered a status and 0
    // for one that delivered null.
    int primaryStatus = -1;
};

}  // namespace

// Every call here is followed by a check that nothing has been heard yet or by a frame that
// delivers the answer. Code using these networks may rely on a callback never running inside its
// own call.
TEST(AdNetworks, EventsArriveFromTheFrameLoopNeverInsideTheCall) {
    NetRun r;
    VideoListener l;
    r.ads().show("video", &l);  // before start-up
    EXPECT_TRUE(l.calls.empty());
    r.h->frame();
    EXPECT_EQ(l.last(), "show-failed video not-initialized");

    r.startBoth();
    int calls = 0;
    // A repeated start is still answered, but even with the result already known the callback
    // waits for the next frame.
    r.ads().initialize([&](const rb::InitializationStatus*) { ++calls; });  // already started
    EXPECT_EQ(calls, 0);
    r.h->frame();
    EXPECT_EQ(calls, 1);

    r.ads().load("video", &l);
    // An unknown placement is refused on the next frame, while the valid load before it is still
    // running. That makes the refusal the last event even though it was requested second.
    r.ads().load("nowhere", &l);
    r.h->frame();
    EXPECT_EQ(l.last(), "load-failed nowhere invalid-argument");
    r.ads().show("video", &l);  // still loading
    r.h->frame();
    EXPECT_EQ(l.last(), "show-failed video not-ready");
    r.h->seconds(0.25);
    EXPECT_EQ(l.last(), "loaded video");
    r.ads().show("video", &l);
    // The first call uses up the loaded ad, so the second finds nothing ready. Both answers arrive
    // in the same frame and in call order: the start, then the failure.
    r.ads().show("video", &l);  // one show per load
    EXPECT_EQ(l.last(), "loaded video");
    r.h->frame();
    EXPECT_EQ(l.calls[l.calls.size() - 2], "start video");
    EXPECT_EQ(l.last(), "show-failed video not-ready");
}

TEST(AdNetworks, TheSameSeedGivesTheSameRun) {
    auto run = [](std::uint64_t seed) {
        NetRun r(
            [](rb::AdsConfig& c) {
                // A fill of one half and a wide latency range leave both the outcome and the
                // timing to the seed. With the fixture's settings untouched the traces might not
                // vary enough to compare.
                c.primary.interstitial.fill = 0.5f;
                c.primary.interstitial.latency = {0.05f, 0.5f};
            },
            seed);
        r.startBoth();
        std::string trace;
        for (int i = 0; i < 16; ++i) {
            r.interstitial().loadAd();
            r.h->until([&] { return !r.interstitial().loading(); }, 2);
            // Each load adds a letter and the frame on which it ended, so two runs match only if
            // outcome and timing agree throughout.
            trace += r.interstitial().ad() ? 'L' : 'F';
            trace += std::to_string(r.h->engine().timeState().frameCount()) + " ";
        }
        return trace;
    };
    const std::string a = run(7);
    EXPECT_EQ(a, run(7));
    EXPECT_NE(a, run(8));
    // A trace of only L or only F would mean that the fill chance was not being drawn, and the
    // comparisons above would then prove less.
    EXPECT_NE(a.find('L'), std::string::npos);
    EXPECT_NE(a.find('F'), std::string::npos);
}

// Only the game's clock is stopped. The ad must still open, run its full length, close and start
// the next load.
TEST(AdNetworks, AdsRunOnUnscaledTimeWhileTheGameIsPaused) {
    NetRun r;
    r.startBoth();
    r.load(r.interstitial());
    rb::time().setTimeScale(0);
    r.interstitial().showAd();
    r.h->frame();
    ASSERT_TRUE(r.ads().showing().active);
    EXPECT_TRUE(r.ads().coversScreen());
    r.h->seconds(1.05);  // its duration is 1 s of real time
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_FALSE(r.interstitial().showing());
    EXPECT_TRUE(r.interstitial().loading());  // reloads by itself after closing
    rb::time().setTimeScale(1);
}

// The network pauses the sound for the length of the ad and afterwards restores the state it
// found. Without the case where the game had paused first, a plain unpause at the end would go
// unnoticed.
TEST(AdNetworks, AFullScreenAdTakesAllInputAndHoldsTheSound) {
    for (bool gamePaused : {false, true}) {
        SCOPED_TRACE(gamePaused ? "sound already paused by the game" : "sound playing");
        NetRun r;
        r.startBoth();
        r.load(r.interstitial());
        rb::audio().setPaused(gamePaused);
        r.interstitial().showAd();
        r.h->frame();
        EXPECT_TRUE(rb::ui().inputBlocked());
        EXPECT_TRUE(rb::audio().paused());
        ASSERT_TRUE(r.h->until([&] { return !r.ads().showing().active; }, 2));
        // One more frame after the ad has gone, because the release of input and sound is checked
        // on the frame after the close.
        r.h->frame();
        EXPECT_FALSE(rb::ui().inputBlocked());
        EXPECT_EQ(rb::audio().paused(), gamePaused);
        // The inspector is a debug overlay: it takes input but leaves the sound alone.
        r.ads().openAdInspector([](const rb::AdInspectorError*) {});
        r.h->frame();
        EXPECT_TRUE(rb::ui().inputBlocked());
        EXPECT_EQ(rb::audio().paused(), gamePaused);
        std::string why;
        // Close also applies to the inspector, which has to be shut before the input can be free
        // again.
        ASSERT_TRUE(r.ads().act(AdsSystem::Action::Close, why));
        r.h->frame();
        EXPECT_FALSE(rb::ui().inputBlocked());
        rb::audio().setPaused(false);
    }
}

// Each row plays one ad by hand and presses one button at a set time. Skip and interstitial close
// are refused at 0.2 s and accepted at 0.6 s; a rewarded ad can be closed only once it has run
// out, which 2.1 s covers.
TEST(AdNetworks, PlayerButtonsFollowTheCreative) {
    enum class Ad { Interstitial, Rewarded, Video, RewardedVideo };
    struct Case {
        const char* name;
        Ad ad;
        // Counted from the frame in which the ad appeared, so the true age at the press is
        // slightly higher.
        double at;  // seconds after the show
        AdsSystem::Action action;
        bool accepted;
        // For the two primary formats this is everything the callbacks wrote; for the video
        // placements it is only the last event. An empty text on a primary row demands silence.
        const char* outcome;  // what the game heard, after the action
    };
    using A = AdsSystem::Action;
    const Case cases[] = {
        {"interstitial close too early", Ad::Interstitial, 0.2, A::Close, false, ""},
        {"interstitial close", Ad::Interstitial, 0.6, A::Close, true, "closed"},
        {"interstitial has no skip", Ad::Interstitial, 0.6, A::Skip, false, ""},
        {"rewarded closes only at its end", Ad::Rewarded, 0.6, A::Close, false, ""},
        {"rewarded skip too early", Ad::Rewarded, 0.2, A::Skip, false, ""},
        {"rewarded skip forfeits", Ad::Rewarded, 0.6, A::Skip, true, "closed"},
        {"rewarded watched to the end", Ad::Rewarded, 2.1, A::Close, true, "reward closed"},
        {"rewarded click", Ad::Rewarded, 0.1, A::Click, true, ""},
        {"video skip", Ad::Video, 0.6, A::Skip, true, "complete video skipped"},
        {"rewarded video skip", Ad::RewardedVideo, 0.6, A::Skip, true, "complete rewardedVideo skipped"},
        {"rewarded video to the end", Ad::RewardedVideo, 2.1, A::Close, true, "complete rewardedVideo completed"},
        {"rewarded video click", Ad::RewardedVideo, 0.1, A::Click, true, "click rewardedVideo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps ads on screen until a button is pressed. With automatic closing, an ad could
        // vanish before the action and the row would test nothing.
        NetRun r([](rb::AdsConfig& cfg) { cfg.autoComplete = false; });
        r.startBoth();
        std::string heard;
        rb::FullScreenAdController* ctl = nullptr;
        // The two networks report differently: the primary formats through callbacks on their
        // controller, the video placements through the listener passed to load and show.
        if (c.ad == Ad::Interstitial || c.ad == Ad::Rewarded) {
            ctl = c.ad == Ad::Interstitial ? static_cast<rb::FullScreenAdController*>(&r.interstitial())
                                           : static_cast<rb::FullScreenAdController*>(&r.rewarded());
            // Both callbacks append to one string, so "reward closed" also fixes the order: the
            // reward is reported before the close. A forfeited ad leaves just "closed".
            ctl->onUserEarnedReward = [&](const rb::AdReward&) { heard += "reward "; };
            ctl->onAdClosed = [&] { heard += "closed"; };
            r.load(*ctl);
            ctl->showAd();
        } else {
            const char* placement = c.ad == Ad::Video ? "video" : "rewardedVideo";
            r.ads().load(placement, &r.video);
            r.h->seconds(0.25);
            r.ads().show(placement, &r.video);
        }
        r.h->frame();
        ASSERT_TRUE(r.ads().showing().active);
        r.h->seconds(c.at);
        ASSERT_TRUE(r.ads().showing().active);  // nothing closes by itself here
        std::string why;
        EXPECT_EQ(r.ads().act(c.action, why), c.accepted) << why;
        // The answers to a button come from the frame loop as well, so frames must pass before the
        // outcome is compared.
        r.h->frame(2);
        if (ctl) {
            EXPECT_EQ(heard, c.outcome);
        } else if (*c.outcome) {
            EXPECT_EQ(r.video.last(), c.outcome);
        }
        // A click on a primary ad touches neither callback above, so the controller's log line is
        // the evidence. The only such row uses the rewarded ad, which is why the text names it.
        if (c.action == A::Click && ctl) {
            EXPECT_TRUE(r.log.has("Rewarded ad was clicked."));
        }
        // A refused button must have no side effect: the ad is still up.
        if (!c.accepted) {
            EXPECT_TRUE(r.ads().showing().active);
        }
    }
}

TEST(AdNetworks, AFullScreenAdAtATimeAndStaleAdsCannotShow) {
    // Shortens the rewarded ad's life to 2 s so that it can go stale within the test.
    NetRun r([](rb::AdsConfig& c) { c.primary.rewarded.expiry = 2; });
    r.startBoth();
    r.load(r.interstitial());
    r.load(r.rewarded());
    r.interstitial().showAd();
    // The ad is spent by the show call itself, before any frame has put it on screen.
    EXPECT_FALSE(r.interstitial().ad()->canShowAd());  // shown once
    // Rejected because the interstitial holds the screen. The rewarded ad reports this as a
    // failure to open and the interstitial stays in place.
    r.rewarded().showAd();
    r.h->frame();
    EXPECT_TRUE(r.log.has("Rewarded ad failed to open full screen content with error: Another full-screen ad is on screen."));
    EXPECT_EQ(r.ads().showing().format, AdFormat::Interstitial);
    // Outlasts the interstitial's 1 s, so the screen is free and the later refusal can only come
    // from the ad's age.
    r.h->seconds(1.1);
    r.rewarded().loadAd();
    r.h->seconds(0.3);
    ASSERT_TRUE(r.rewarded().ad() && r.rewarded().ad()->canShowAd());
    // The ad was loaded some time before this wait began, so its age is now past the 2 s limit.
    r.h->seconds(2);
    EXPECT_FALSE(r.rewarded().ad()->canShowAd());  // expired
    // Here the controller finds its ad unusable and says so itself. The message differs from the
    // one above, where the network turned down a valid ad.
    r.rewarded().showAd();
    r.h->frame();
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_TRUE(r.log.has("Rewarded ad is not ready yet."));
}

TEST(AdNetworks, AppOpenShowsOnReturnToTheForegroundOnlyWhileYoung) {
    NetRun r;
    r.startBoth();
    r.load(r.appOpen());
    r.h->engine().setFocus(false);
    r.h->frame();
    r.h->engine().setFocus(true);
    r.h->seconds(0.1);
    EXPECT_FALSE(r.ads().showing().active);
    r.h->seconds(0.15);
    ASSERT_TRUE(r.ads().showing().active);
    EXPECT_EQ(r.ads().showing().format, AdFormat::AppOpen);
    r.h->seconds(1.1);
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_TRUE(r.appOpen().loading());  // loads a new one after closing
    r.h->seconds(0.3);
    ASSERT_NE(r.appOpen().ad(), nullptr);
    // The limit of 0.001 h is 3.6 s, so 3.7 s is just enough to pass it.
    r.h->seconds(3.7);  // past the fixture's age limit of 0.001 h
    EXPECT_TRUE(r.appOpen().ad()->canShowAd());  // the network would still show it
    r.h->engine().setFocus(false);
    r.h->engine().setFocus(true);
    // Longer than the 0.25 s that was enough for the first return, so an empty screen means the
    // show was refused and not merely still to come.
    r.h->seconds(0.3);
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_TRUE(r.log.has("App open ad is not ready yet."));
}

// The first row meets all three conditions and each other row breaks exactly one, so every error
// text is tied to its own cause.
TEST(AdNetworks, InspectorOpensOnlyOnTestDevices) {
    struct Case {
        const char* name;
        bool start, testDevice, opens;
        const char* error;  // empty: opened
    };
    const Case cases[] = {
        {"opens", true, true, true, ""},
        {"not started", false, true, true, "The network is not initialized."},
        {"not a test device", true, false, true, "The ad inspector is only available on test devices."},
        {"refuses", true, true, false, "The ad inspector could not open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r([&](rb::AdsConfig& cfg) { cfg.primary.inspectorOpens = c.opens; });
        if (c.start) r.startBoth();
        rb::RequestConfiguration rc;
        if (c.testDevice) rc.testDeviceIds = {"FIXTURE-DEVICE"};  // this device's own id
        r.ads().setRequestConfiguration(rc);
        // Starts as "none" so that a callback that never came can be told from a success, which
        // leaves the text empty.
        std::string result = "none";
        r.ads().openAdInspector([&](const rb::AdInspectorError* e) { result = e ? std::string(e->message) : ""; });
        r.h->frame();
        EXPECT_EQ(result, c.error);
        // An empty expected error means the inspector should be open, so the same test on its
        // first character predicts both the open state and whether Close finds something to close.
        EXPECT_EQ(r.ads().inspectorOpen(), !*c.error);
        std::string why;
        EXPECT_EQ(r.ads().act(AdsSystem::Action::Close, why), !*c.error);
        EXPECT_FALSE(r.ads().inspectorOpen());
    }
}

TEST(AdNetworks, ConfigurationErrorsStopBothNetworks) {
    NetRun r;
    // The settings are passed back unchanged and only the error list is new, so the failures below
    // come from the list alone.
    r.ads().configure(r.ads().config(), {{"config/ads.json", "/primary/banner/fill", "expected a number"}});
    int status = -1;
    r.ads().initialize([&](const rb::InitializationStatus* s) { status = s ? 1 : 0; });
    r.ads().initialize("game", false, &r.video);
    r.h->seconds(1);
    // A value of 0 means the callback ran and was given null; -1 would mean the failure was never
    // reported.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r.video.last(), "init-failed invalid-argument The ads configuration has errors.");
    // Loading after the failed start must also end in an error and must not leave the controller
    // waiting.
    r.interstitial().loadAd();
    r.h->frame();
    EXPECT_EQ(r.interstitial().ad(), nullptr);
    EXPECT_TRUE(r.log.has("Interstitial ad failed to load an ad with error: The network is not initialized."));
}

TEST(AdNetworks, VideoStartUpFailureAndTestModeComeFromTheCall) {
    NetRun r([](rb::AdsConfig& c) {
        c.video.initSucceeds = false;
        c.video.initError = rb::VideoAdsInitError::NetworkUnavailable;
        c.video.initMessage = "offline";
    });
    VideoListener a, b;
    // The empty id is refused for its own reason: this listener hears invalid-argument, although
    // the configuration would have every start fail with network-unavailable.
    r.ads().initialize("", true, &a);
    r.ads().initialize("game", true, &b);
    r.h->seconds(1);
    EXPECT_EQ(a.last(), "init-failed invalid-argument The game id is empty.");
    EXPECT_EQ(b.last(), "init-failed network-unavailable offline");
    // The mode follows the second argument of the call and holds even though the start failed.
    EXPECT_TRUE(r.ads().videoTestMode());
    r.ads().load("video", &b);
    r.h->frame();
    EXPECT_EQ(b.last(), "load-failed video not-initialized");
}

TEST(Analytics, EventsAreFlushedLinesThatNameTheirService) {
    // Lives outside the loop, so the second run opens the file the first one left behind.
    rbtest::TempDir data;
    for (int run = 0; run < 2; ++run) {
        rbtest::HarnessOptions o;
        o.contentDir = std::string(RB_TEST_FIXTURES) + "/ads/network";
        o.dataDir = data.path();
        rbtest::Harness h(o);
        ASSERT_TRUE(h.start(0));
        h.seconds(0.5);
        rb::analytics().logEvent("level_start0", "level_index", 3 + run);
        rb::analytics().logEvent("bare");
        rb::measurement().trackAppOpen();
        // The amount is in millionths of the currency unit, so 2500 stands for 0.0025 USD. The log
        // must keep it as the whole number.
        rb::measurement().trackAdImpression({"primary", "interstitial", "u/1", 2500, "USD"});
        // Read while the run is still live: each line is on disk already.
        std::ifstream f(data.path() + "/" + rb::kAnalyticsFileName);
        std::vector<nlohmann::json> lines;
        // Each line has to be a complete JSON document on its own; a half-written one would make
        // parse() throw and fail the test.
        for (std::string l; std::getline(f, l);) lines.push_back(nlohmann::json::parse(l));
        // Each run writes four events, so the file holds 4 lines after the first run and 8 after
        // the second.
        ASSERT_EQ(lines.size(), 4u * (run + 1));  // appended, never truncated
        // Points at the first line of the current run: index 0, then index 4.
        const auto* e = &lines[4 * run];
        EXPECT_EQ(e[0]["service"], "analytics");
        EXPECT_EQ(e[0]["name"], "level_start0");
        EXPECT_EQ(e[0]["params"]["level_index"], 3 + run);
        // The time restarts with each harness, so both runs expect about 0.5 s even though they
        // share a file.
        EXPECT_NEAR(e[0]["time"].get<double>(), 0.5, 0.02);
        EXPECT_TRUE(e[0]["utc"].is_string());
        EXPECT_TRUE(e[1]["params"].empty());
        EXPECT_EQ(e[2]["service"], "measurement");
        EXPECT_EQ(e[2]["name"], "app_open");
        EXPECT_EQ(e[3]["name"], "ad_impression");
        EXPECT_EQ(e[3]["params"]["ad_unit"], "u/1");
        EXPECT_EQ(e[3]["params"]["value_micros"], 2500);
    }
}

// Each network caps its non-rewarded full-screen shows per window of real time: a capped
// show is declined and the ad stays loaded; rewarded ads are never capped.
TEST(AdNetworks, AFrequencyCapDeclinesInterstitialsUntilItsWindowHasPassed) {
    // One show per 5 s on either network, set separately because each keeps its own count.
    NetRun r([](rb::AdsConfig& c) {
        c.primary.frequencyCap = {.impressions = 1, .seconds = 5};
        c.video.frequencyCap = {.impressions = 1, .seconds = 5};
    });
    r.startBoth();
    // Real time, since the cap does not follow the game's clock. It is read before the load and so
    // lies a little ahead of the show that opens the window.
    const double t0 = r.h->engine().timeState().unscaledTime();
    r.load(r.interstitial());
    r.interstitial().showAd();
    r.h->seconds(1.2);  // the fixture's interstitial runs 1 s and closes by itself
    ASSERT_FALSE(r.ads().showing().active);
    EXPECT_EQ(r.ads().showCount(), 1u);

    // A fresh ad is loaded first, so the refusal can come only from the cap and not from a missing
    // ad.
    r.load(r.interstitial());
    r.interstitial().showAd();
    r.h->frame();
    EXPECT_FALSE(r.ads().showing().active);
    EXPECT_TRUE(r.log.has("Interstitial ad failed to open full screen content with error: Frequency cap reached: try again later."));

    // A rewarded ad is the player's choice: the cap does not apply.
    r.load(r.rewarded());
    r.rewarded().showAd();
    r.h->frame();
    EXPECT_EQ(r.ads().showing().format, AdFormat::Rewarded);
    r.h->seconds(2.2);
    ASSERT_FALSE(r.ads().showing().active);

    // The video network keeps its own window; a declined placement stays loaded.
    r.ads().load("video", &r.video);
    r.h->seconds(0.3);
    // Taken right before the video network's first show. Its window opens later than the primary
    // one's, so the end of the test waits for it separately.
    const double v0 = r.h->engine().timeState().unscaledTime();
    r.ads().show("video", &r.video);
    r.h->seconds(1.2);
    EXPECT_EQ(r.video.last(), "complete video completed");
    r.ads().load("video", &r.video);
    r.h->seconds(0.3);
    r.ads().show("video", &r.video);
    r.h->frame();
    EXPECT_EQ(r.video.last(), "show-failed video frequency-capped");
    // The declined show did not use up the ad, which is why the last show of this test needs no
    // new load.
    EXPECT_STREQ(r.ads().placementState("video"), "loaded");

    // Past the window both networks show again.
    r.h->until([&] { return r.h->engine().timeState().unscaledTime() - t0 > 5.2; }, 10);
    r.load(r.interstitial());
    r.interstitial().showAd();
    r.h->frame();
    EXPECT_EQ(r.ads().showing().format, AdFormat::Interstitial);
    // Lets the interstitial play out its 1 s and close, so the screen is free before the video is
    // shown.
    r.h->seconds(1.2);
    r.h->until([&] { return r.h->engine().timeState().unscaledTime() - v0 > 5.2; }, 10);
    r.ads().show("video", &r.video);
    r.h->frame();
    EXPECT_EQ(r.video.last(), "start video");
}
