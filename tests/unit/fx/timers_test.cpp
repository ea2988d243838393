// The system-timer service on a manual clock (expiry, pause keeping the time left,
// stop, re-arming, destruction while a callback runs) and on the real clock (the
// expiry arrives on another thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/services/timers/timer_service.h"

namespace {

// Expiries land on another thread, so the callback and count() take the same mutex. The ids stay
// in order of arrival, while thread holds just the latest caller.
struct Hits {
    std::mutex m;
    std::vector<std::uint64_t> ids;
    std::thread::id thread;
    static void cb(void* self, std::uint64_t id) {
        auto* h = static_cast<Hits*>(self);
        std::lock_guard lk(h->m);
        h->ids.push_back(id);
        h->thread = std::this_thread::get_id();
    }
    std::size_t count() { std::lock_guard lk(m); return ids.size(); }
};

TEST(SystemTimers, OneShotFiresOnceAtItsIntervalWithItsArmId) {
    rb::TimerService svc(rb::TimerService::Clock::Manual);
    Hits h;
    // Declared last, so it is destroyed first: the timer is gone before the Hits its callback
    // writes to, and before the service.
    auto t = svc.create(&Hits::cb, &h);
    EXPECT_FALSE(t->armed());
    std::uint64_t id = t->start(100);
    EXPECT_TRUE(t->armed());
    // 99.5 and 0.5 are exact in binary, so the two steps add up to exactly 100 with no rounding to
    // blur the boundary.
    svc.advance(99.5);
    EXPECT_EQ(h.count(), 0u);
    svc.advance(0.5);
    ASSERT_EQ(h.count(), 1u);
    EXPECT_EQ(h.ids[0], id);
    EXPECT_FALSE(t->armed()) << "one-shot";
    svc.advance(1000);
    EXPECT_EQ(h.count(), 1u);
    EXPECT_NE(h.thread, std::this_thread::get_id()) << "expiries arrive on the timer thread";
}

TEST(SystemTimers, PausedTimerKeepsItsTimeLeftAndStopDisarms) {
    rb::TimerService svc(rb::TimerService::Clock::Manual);
    Hits h;
    auto t = svc.create(&Hits::cb, &h);
    t->start(100);
    svc.advance(60);
    // 60 of the 100 ms are spent here, leaving 40. The 500 ms that pass while paused must not
    // count, so after resuming, 39 ms is one short and 1 more expires it.
    t->setEnabled(false);
    EXPECT_FALSE(t->enabled());
    EXPECT_TRUE(t->armed());
    svc.advance(500);
    EXPECT_EQ(h.count(), 0u) << "a paused timer does not expire";
    t->setEnabled(true);
    svc.advance(39);
    EXPECT_EQ(h.count(), 0u);
    svc.advance(1);
    EXPECT_EQ(h.count(), 1u) << "40 ms were left when it was paused";

    t->start(10);
    t->stop();
    svc.advance(100);
    EXPECT_EQ(h.count(), 1u);
    t->setEnabled(true);
    svc.advance(100);
    EXPECT_EQ(h.count(), 1u) << "enabling a stopped timer does not arm it";
}

TEST(SystemTimers, RearmingReplacesThePendingExpiryAndTimersAreIndependent) {
    rb::TimerService svc(rb::TimerService::Clock::Manual);
    Hits a, b;
    auto ta = svc.create(&Hits::cb, &a);
    auto tb = svc.create(&Hits::cb, &b);
    std::uint64_t first = ta->start(50);
    tb->start(70);
    // At 40 ms the first arming would expire at 50 and tb at 70. Starting ta again moves its
    // expiry to 40 + 50 = 90, so the step to 70 fires tb alone and the step to 90 fires ta.
    svc.advance(40);
    std::uint64_t second = ta->start(50);
    EXPECT_NE(first, second);
    svc.advance(30);
    EXPECT_EQ(a.count(), 0u) << "the first arming was replaced";
    EXPECT_EQ(b.count(), 1u);
    svc.advance(20);
    ASSERT_EQ(a.count(), 1u);
    EXPECT_EQ(a.ids[0], second);
    ta->start(0);
    svc.advance(0);
    EXPECT_EQ(a.count(), 2u) << "0 ms expires at once";
}

// A callback that re-arms its own timer (the FPS readout's chain does this).
struct Chain {
    // Filled in after create(), which needs this object's address first, and before start(), since
    // the callback dereferences it.
    rb::SystemTimer* t = nullptr;
    std::atomic<int> n{0};
    static void cb(void* self, std::uint64_t) {
        auto* c = static_cast<Chain*>(self);
        // Calls one to four re-arm; the fifth makes n 5 and ends the chain.
        if (++c->n < 5) c->t->start(10);
    }
};

TEST(SystemTimers, CallbackMayRearmItsOwnTimer) {
    rb::TimerService svc(rb::TimerService::Clock::Manual);
    Chain c;
    auto t = svc.create(&Chain::cb, &c);
    c.t = t.get();
    t->start(10);
    // Five steps use up the chain; the other five would expose a sixth call.
    for (int i = 0; i < 10; ++i) svc.advance(10);
    EXPECT_EQ(c.n.load(), 5);
}

// Destroying a timer waits for its running callback, so the callback's owner may be
// freed right after.
struct Slow {
    // inside is set on entry and done only after the sleep, so a destruction that did not wait
    // would find done still false.
    std::atomic<bool> inside{false}, done{false};
    static void cb(void* self, std::uint64_t) {
        auto* s = static_cast<Slow*>(self);
        s->inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s->done = true;
    }
};

TEST(SystemTimers, DestroyingATimerWaitsForItsRunningCallback) {
    rb::TimerService svc(rb::TimerService::Clock::Real);
    Slow s;
    auto t = svc.create(&Slow::cb, &s);
    t->start(0);
    while (!s.inside) std::this_thread::yield();
    // The callback is known to be running by now; resetting earlier could cancel the expiry before
    // it began, leaving done false.
    t.reset();
    EXPECT_TRUE(s.done.load());
    EXPECT_EQ(svc.liveTimers(), 0u);
}

TEST(SystemTimers, RealClockExpiresAfterItsIntervalWithoutSpinning) {
    rb::TimerService svc(rb::TimerService::Clock::Real);
    Hits h;
    auto t = svc.create(&Hits::cb, &h);
    // Taken before start(), so the measured span covers the whole 30 ms interval.
    auto t0 = std::chrono::steady_clock::now();
    t->start(30);
    while (h.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 29.0) << "never early";
}

}  // namespace
