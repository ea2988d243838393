// Deferred main-thread actions and the FPS readout on a manual timer clock: the frame
// step runs what the timer thread marked ready, in order, and obeys the time scale.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/fx/ExecuteOnMainThread.h"
#include "game/fx/FpsGui.h"
#include "game/fx/FpsText.h"
#include "runtime/services/timers/timer_service.h"
#include "tests/support/content_dir.h"

namespace {

// The label starts as "-", so a test can tell that no refresh has happened yet.
const char* kScene = R"({"name": "T", "nodes": [
  {"name": "Runner", "components": [{"type": "ExecuteOnMainThread"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Fps", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "-"},
                                   {"type": "FpsGui", "Text": "/Canvas/Fps:Text"}]}]}
]})";

// Runs the engine on a hand-driven timer clock. Frame time and timer time are separate here:
// h->frame() moves the first, clock.advance() the second, and a test must move both where both
// matter.
struct Deferred : ::testing::Test {
    rb::TimerService clock{rb::TimerService::Clock::Manual};
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/t.json"]})"}, {"scenes/t.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    std::vector<std::string> log;

    void SetUp() override {
        // Set before the harness is built, so the components find this clock when they start.
        rb::setActiveTimers(&clock);
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        o.frameDt = 1.0 / 60.0;
        h = std::make_unique<rbtest::Harness>(o);
        ASSERT_TRUE(h->start());
    }
    void TearDown() override {
        h.reset();  // components and their timers go before the clock they use
        rb::setActiveTimers(nullptr);
    }
    ExecuteOnMainThread& runner() { return *h->node("/Runner")->get<ExecuteOnMainThread>(); }
    // The text is captured by value because the action runs in a later frame, when the parameter
    // is long gone.
    std::function<void()> note(std::string s) { return [this, s] { log.push_back(s); }; }
    // One frame with the timer clock moved on by ms first.
    void frame(double ms = 0) {
        // Advanced before the frame, so a timer that expires now is run by this same frame's step.
        clock.advance(ms);
        h->frame();
    }
};

TEST_F(Deferred, DelayZeroRunsAtTheNextStepAndTimedOnesInOrderOnceReady) {
    runner().Execute(note("b"), "g", 100, false);
    runner().Execute(note("a"), "g", 0, false);
    runner().Execute(note("c"), "g", 100, false);
    EXPECT_TRUE(log.empty()) << "nothing runs inside Execute";
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    // One millisecond short of the 100 ms delay, so b and c must still wait; the next frame lands
    // exactly on it.
    frame(99);
    EXPECT_EQ(log.size(), 1u);
    frame(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"})) << "ready ones run in the order they were asked for";
    frame(1000);
    EXPECT_EQ(log.size(), 3u) << "each runs once";
    EXPECT_EQ(runner().pendingCount(), 0u);
}

TEST_F(Deferred, StopOnTimeScaleHoldsWhileSlowedAndRunsOnceBackAtOne) {
    auto& t = h->engine().timeState();
    runner().Execute(note("stop"), "g", 100, true);
    runner().Execute(note("free"), "g", 100, false);
    runner().Execute(note("stop0"), "g", 0, true);
    t.setTimeScale(0);
    frame();
    // Only "free" comes due in these 200 ms. The stop-flag timer does not count time at scale 0,
    // nor at 0.5 below, so it still needs its full 100 ms once the scale is 1 again.
    frame(200);
    EXPECT_EQ(log, std::vector<std::string>{"free"}) << "the stop-flag actions wait while the scale is 0";
    t.setTimeScale(0.5f);
    frame(200);
    EXPECT_EQ(log.size(), 1u) << "any scale but 1 holds them";
    t.setTimeScale(1);
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"free", "stop0"})) << "the 0 ms one was ready all along";
    frame(99);
    EXPECT_EQ(log.size(), 2u) << "the paused timer kept its 100 ms";
    frame(1);
    EXPECT_EQ(log.back(), "stop");
}

TEST_F(Deferred, CancelDropsAGroupAndItsLaterExpiryDoesNothing) {
    runner().Execute(note("x1"), "x", 50, false);
    runner().Execute(note("keep"), "k", 50, false);
    // A delay of zero makes this one ready at once, so the cancel has to drop ready actions as
    // well as waiting ones.
    runner().Execute(note("x2"), "x", 0, false);
    runner().CancelExecute("x");
    EXPECT_EQ(runner().pendingCount(), 1u);
    frame(50);
    frame(1000);
    EXPECT_EQ(log, std::vector<std::string>{"keep"});
    // The dropped slot is used again; the old arming's expiry must not mark it ready.
    runner().Execute(note("x3"), "x", 100, false);
    // After 60 ms x3 must still be waiting, though this is longer than the 50 ms of the dropped
    // x1; another 40 ms completes its own 100.
    frame(60);
    EXPECT_EQ(log.size(), 1u);
    frame(40);
    EXPECT_EQ(log.back(), "x3");
}

TEST_F(Deferred, ExecuteAndCancelFromInsideARunningActionDoNotDeadlock) {
    runner().Execute(
        [this] {
            // Both queued actions are ready in the same frame and this one runs first, so its
            // cancel reaches "later" before its turn. If the lock were held while an action runs,
            // the two calls below would block on it.
            log.push_back("outer");
            runner().Execute(note("inner"), "g", 0, false);
            runner().CancelExecute("later");
        },
        "g", 0, false);
    runner().Execute(note("later"), "later", 0, false);
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"outer"}) << "cancelled during the pass, and the new one waits a step";
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

// Sets the locale before the engine starts, so the label uses a decimal point whatever the
// machine's settings are.
struct Fps : Deferred {
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        // The formatter keeps the locale it has read, so a change of the environment needs this
        // call to take effect.
        resetFpsLocale();
        Deferred::SetUp();
    }
    void TearDown() override {
        // The engine goes first, so no readout formats a number while the locale is being put
        // back.
        Deferred::TearDown();
        unsetenv("LC_ALL");
        resetFpsLocale();
    }
    std::string shown() { return h->text("/Canvas/Fps"); }
    // n frames of 1/60 s, each with 1000/60 ms of timer time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame(1000.0 / 60.0);
    }
};

TEST_F(Fps, ShowsSixtyAtSixtyFramesPerSecondRefreshedEvery500ms) {
    FpsGui& g = *h->node("/Canvas/Fps")->get<FpsGui>();
    EXPECT_EQ(g.groupName.size(), 36u) << "a GUID";
    EXPECT_EQ(shown(), "-");
    // 29 frames are 483 ms. The first frame arms the refresh at 16.7 ms, so it is due at 516.7 ms,
    // which is the 31st frame.
    frames(29);
    EXPECT_EQ(shown(), "-") << "the first refresh comes 500 ms after the first frame";
    frames(2);
    EXPECT_EQ(shown(), "60.0 fps");
    EXPECT_EQ(g.pendingCount(), 1u) << "exactly one CallGui pending";
    frames(120);
    EXPECT_EQ(shown(), "60.0 fps") << "steady windows carry their remainder without drifting";
}

TEST_F(Fps, KeepsRefreshingWhilePausedWithTheLastMeasurementHeld) {
    FpsGui& g = *h->node("/Canvas/Fps")->get<FpsGui>();
    // 40 frames are 667 ms, past the first refresh.
    frames(40);
    ASSERT_EQ(shown(), "60.0 fps");
    h->engine().timeState().setTimeScale(0);
    // A made-up value that no measurement here would give: if it reaches the label, the refresh
    // still runs, and if it stays unchanged, measuring has stopped.
    g.fps = 12.34f;
    frames(30);
    EXPECT_EQ(shown(), "12.3 fps") << "the refresh chain runs on real time";
    EXPECT_FLOAT_EQ(g.fps, 12.34f) << "no game time passes, so nothing is measured";
    h->engine().timeState().setTimeScale(1);
    // A full second leaves room for a new measurement and for the refresh that shows it.
    frames(60);
    EXPECT_EQ(shown(), "60.0 fps");
}

bool localeInstalled(const char* name) {
    // newlocale returns a null handle when the locale is not installed. It does not touch the
    // process's current locale, so the probe has no side effect.
    locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (l) freelocale(l);
    return l != static_cast<locale_t>(0);
}

TEST(FpsText, OneDecimalWithTheLocalesGroupingAndSeparator) {
    struct Case { const char* locale; float v; const char* want; };
    // 30.25 is exact in binary and therefore a true tie: it is expected to round up to 30,3, where
    // printf's usual rounding to even would give 30,2. 59.96 carries into the whole part and
    // becomes 60.0, and infinity is shown as 0.0.
    const Case cases[] = {
        {"C", 59.96f, "60.0 fps"},
        {"C", 0.04f, "0.0 fps"},
        {"C", 1234.56f, "1,234.6 fps"},   // no grouping in C: English grouping
        {"C", std::numeric_limits<float>::infinity(), "0.0 fps"},
        {"de_DE.UTF-8", 1234.56f, "1.234,6 fps"},
        {"de_DE.UTF-8", 30.25f, "30,3 fps"},
    };
    int ran = 0;
    for (const Case& c : cases) {
        if (!localeInstalled(c.locale)) continue;  // only C is guaranteed on a bare machine
        setenv("LC_ALL", c.locale, 1);
        resetFpsLocale();
        char buf[32];
        formatFps(c.v, buf, sizeof buf);
        EXPECT_STREQ(buf, c.want) << c.locale << " " << c.v;
        ++ran;
    }
    // The four cases in the C locale can run anywhere, so fewer means that the loop skipped
    // something it should not.
    EXPECT_GE(ran, 4);
    char tiny[5];
    // Five bytes hold four characters and the terminator. The result is the length written, not
    // the length the whole text would need.
    EXPECT_EQ(formatFps(1234.5f, tiny, sizeof tiny), 4u) << "cut to the buffer, still terminated";
    unsetenv("LC_ALL");
    resetFpsLocale();
}

}  // namespace
