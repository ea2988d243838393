// A full-screen ad in front of the game holds the game's loop: game time, calls
// scheduled by member, sequences (a coin count-up) and physics stand still while it is
// up and go on from where they were once it closes; the ad itself runs on real time,
// and its close is no return of the app to the foreground.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "tests/support/content_dir.h"
#include "tests/unit/ads/ads_fixture.h"

namespace {

// A scheduled call and a count-up shaped like the win panel's: it moves toward its
// target by deltaTime each frame, 50 units a second.
class HoldProbe : public rb::Component {
public:
    int ticks = 0;
    int frames = 0;
    float counted = 0;
    double countFrom = -1, countDoneAt = -1;  // game time

    void Tick() { ++ticks; }
    void onFrame() override { ++frames; }
    void startCountUp() {
        countFrom = rb::time().time();
        startSequence(countUp());
    }
    static void describe(rb::TypeBuilder<HoldProbe>& t) { t.op("Tick", &HoldProbe::Tick); }

private:
    rb::Sequence countUp() {
        while (counted < 100) {
            counted = rb::moveTowards(counted, 100.0f, 50.0f * rb::time().deltaTime());
            co_await rb::nextFrame();
        }
        countDoneAt = rb::time().time();
    }
};

const char* kScene = R"({"name": "Hold", "nodes": [
  {"name": "Ads", "children": [
    {"name": "Interstitial", "components": [{"type": "InterstitialController"}]},
    {"name": "AppOpen", "components": [{"type": "AppOpenController", "loadWhenStarted": false}]}]},
  {"name": "Ball", "position": [0, 500, 0], "components": [{"type": "RigidBody", "mass": 1}],
   "children": [{"name": "shape", "components": [{"type": "SphereCollider", "radius": 0.5}]}]},
  {"name": "Probe", "components": [{"type": "HoldProbe"}]}
]})";

std::string fixtureAds() {
    std::ifstream f(std::string(RB_TEST_FIXTURES) + "/ads/network/config/ads.json");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct AdHold : ::testing::Test {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/hold.json"]})"},
                                {"scenes/hold.json", kScene},
                                {"config/ads.json", fixtureAds()}}};
    adstest::LogCapture log;
    std::unique_ptr<rbtest::Harness> h;
    std::string unit = "test/unit";

    void SetUp() override {
        static bool registered = false;
        if (!registered) rb::registerComponent<HoldProbe>("HoldProbe");
        registered = true;
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        rb::AdsConfig c = ads().config();
        ASSERT_EQ(c.primary.interstitial.duration, 1.0f) << "the fixture's interstitial lasts 1 s";
        c.primary.appOpenMaxAgeHours = 1;  // young for the whole test
        ads().configure(c, {});
        ASSERT_TRUE(h->start(0));
        interstitial().setAdUnitSource(&unit);
        appOpen().setAdUnitSource(&unit);
        rb::RequestConfiguration rc;
        rc.testDeviceIds = {"SIMULATOR"};
        ads().setRequestConfiguration(rc);
        ads().initialize([](const rb::InitializationStatus*) {});
        h->seconds(0.2);
        ASSERT_TRUE(ads().initialized());
        for (rb::FullScreenAdController* ctl : {static_cast<rb::FullScreenAdController*>(&interstitial()),
                                                static_cast<rb::FullScreenAdController*>(&appOpen())}) {
            ctl->loadAd();
            ASSERT_TRUE(h->until([&] { return !ctl->loading(); }, 2));
            ASSERT_NE(ctl->ad(), nullptr);
        }
    }
    rb::AdsSystem& ads() { return *h->engine().system<rb::AdsSystem>(); }
    rb::InterstitialController& interstitial() { return *h->node("/Ads/Interstitial")->get<rb::InterstitialController>(); }
    rb::AppOpenController& appOpen() { return *h->node("/Ads/AppOpen")->get<rb::AppOpenController>(); }
    HoldProbe& probe() { return *h->node("/Probe")->get<HoldProbe>(); }
    rb::RigidBody& ball() { return *h->node("/Ball")->get<rb::RigidBody>(); }
    std::string logText() const {
        std::string o;
        for (auto& l : log.lines) o += l.text + "\n";
        return o;
    }
    // Steps until the screen shows an app-open ad, or the time runs out.
    bool appOpenShownWithin(double s) {
        return h->until([&] { return ads().showing().active && ads().showing().format == rb::AdFormat::AppOpen; }, s);
    }
};

TEST_F(AdHold, AnInterstitialHoldsGameTimeCallsSequencesAndPhysicsUntilItCloses) {
    const double asked = rb::time().time();
    probe().invoke<&HoldProbe::Tick>(0.5f);
    probe().startCountUp();
    h->seconds(0.2);
    interstitial().showAd();
    h->frame();  // the frame that showed it still ran
    ASSERT_TRUE(ads().showing().active);
    ASSERT_TRUE(h->engine().covered());

    const double game = rb::time().time(), real = rb::time().unscaledTime();
    const float counted = probe().counted, y = h->node("/Ball")->position().y, vy = ball().velocity().y;
    const int frames = probe().frames;
    const std::uint64_t steps = rb::time().frameCount();
    ASSERT_GT(counted, 5.0f) << "the count-up was under way";
    ASSERT_LT(vy, -1.0f) << "the ball was falling";
    h->seconds(0.7);  // past the call's due time, were the game running
    EXPECT_TRUE(ads().showing().active) << "the ad runs its 1 s of real time";
    EXPECT_NEAR(rb::time().unscaledTime() - real, 0.7, 1e-6);
    EXPECT_GT(rb::time().frameCount(), steps);
    EXPECT_EQ(rb::time().time(), game);
    EXPECT_EQ(rb::time().deltaTime(), 0.0f);
    EXPECT_EQ(probe().ticks, 0);
    EXPECT_EQ(probe().counted, counted);
    EXPECT_EQ(probe().frames, frames) << "no frame step behind the ad";
    EXPECT_EQ(h->node("/Ball")->position().y, y);
    EXPECT_EQ(ball().velocity().y, vy);
    EXPECT_TRUE(rb::audio().paused());
    EXPECT_TRUE(rb::ui().inputBlocked());

    ASSERT_TRUE(h->until([&] { return !ads().showing().active; }, 1));
    h->frame(2);
    EXPECT_FALSE(h->engine().covered());
    EXPECT_GT(rb::time().time(), game);
    EXPECT_GT(probe().frames, frames);
    EXPECT_LT(h->node("/Ball")->position().y, y);
    EXPECT_LT(ball().velocity().y, vy) << "the fall goes on from the speed it had";
    // The call comes 0.5 s of game time after it was made, whatever the ad took.
    ASSERT_LT(rb::time().time(), asked + 0.5);
    EXPECT_EQ(probe().ticks, 0);
    ASSERT_TRUE(h->until([&] { return probe().ticks > 0; }, 1));
    EXPECT_NEAR(rb::time().time(), asked + 0.5, 1.5 / 60);
    // The count-up seen after the close takes its normal 2 s of game time.
    ASSERT_TRUE(h->until([&] { return probe().countDoneAt >= 0; }, 3));
    EXPECT_NEAR(probe().countDoneAt - probe().countFrom, 2.0, 1.5 / 60);
    EXPECT_GT(rb::time().unscaledTime() - real, 2.0 - 0.2);
    EXPECT_FALSE(rb::audio().paused());
}

TEST_F(AdHold, ClosingAnAdIsNoReturnToTheForeground) {
    struct Case {
        const char* what;
        bool focusAwayDuringTheAd;
    };
    for (Case c : {Case{"the ad closes", false}, Case{"focus leaves and comes back while the ad is up", true}}) {
        SCOPED_TRACE(c.what);
        interstitial().showAd();
        h->frame();
        ASSERT_TRUE(ads().showing().active);
        if (c.focusAwayDuringTheAd) {
            h->engine().setFocus(false);
            h->frame();
            h->engine().setFocus(true);
        }
        ASSERT_TRUE(h->until([&] { return !ads().showing().active; }, 2));
        EXPECT_FALSE(appOpenShownWithin(1.0)) << logText();
        ASSERT_NE(appOpen().ad(), nullptr) << "the app-open ad is still there for a real return";
        ASSERT_TRUE(h->until([&] { return interstitial().ad() != nullptr; }, 2));
    }
    // A real return to the foreground shows it, as before.
    h->engine().setFocus(false);
    h->frame();
    h->engine().setFocus(true);
    EXPECT_TRUE(appOpenShownWithin(0.5));
}

}  // namespace
