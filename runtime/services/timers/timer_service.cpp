/*
 * Fires timer callbacks from one background thread. Timer methods change fields under the service
 * mutex m_ and raise changes_; run() wakes on that, rescans the list and fires one due timer at a
 * time with the mutex released. When nothing is due it copies the count it scanned under into
 * idleAt_, which is how advance() learns that the thread has caught up. Timers must be destroyed
 * before their service, since their destructor locks its mutex.
 */
#include "runtime/services/timers/timer_service.h"

#include <algorithm>
#include <limits>

namespace rb {

class TimerService::Timer final : public SystemTimer {
public:
    Timer(TimerService& s, Callback cb, void* user) : s_(s), cb_(cb), user_(user) {}
    ~Timer() override {
        std::unique_lock lk(s_.m_);
        s_.timers_.erase(std::find(s_.timers_.begin(), s_.timers_.end(), this));
        // The thread may be inside our callback: the callback's owner dies after us.
        if (std::this_thread::get_id() != s_.thread_.get_id())
            s_.idle_.wait(lk, [&] { return s_.firing_ != this; });
    }
    std::uint64_t start(double intervalMs) override {
        std::lock_guard lk(s_.m_);
        armed_ = true;
        // Arming also resumes a paused timer, with the full new interval.
        enabled_ = true;
        // start(250) at 1000 ms is due at 1250; a negative interval counts as 0.
        deadline_ = s_.nowLocked() + std::max(0.0, intervalMs);
        // An expiry already in flight when the timer is armed again carries the older id, so the
        // callback can tell the two apart.
        armId_ = s_.nextArm_++;
        s_.changedLocked();
        return armId_;
    }
    // Does not wait for a callback that is already running; only the destructor does.
    void stop() override {
        std::lock_guard lk(s_.m_);
        armed_ = false;
        s_.changedLocked();
    }
    void setEnabled(bool on) override {
        std::lock_guard lk(s_.m_);
        if (on == enabled_) return;
        enabled_ = on;
        if (!armed_) return;
        double now = s_.nowLocked();
        // Due at 1250 and paused at 1100 leaves 150 ms; resumed at 5000 it is due at 5150.
        if (on) deadline_ = now + left_;
        else left_ = std::max(0.0, deadline_ - now);
        s_.changedLocked();
    }
    bool enabled() const override { std::lock_guard lk(s_.m_); return enabled_; }
    bool armed() const override { std::lock_guard lk(s_.m_); return armed_; }

private:
    friend class TimerService;
    TimerService& s_;
    const Callback cb_;
    void* const user_;
    bool armed_ = false;
    bool enabled_ = true;
    double deadline_ = 0;   // ms on the service's clock, while running
    double left_ = 0;       // ms to go, while paused
    std::uint64_t armId_ = 0;
};

TimerService::TimerService(Clock clock) : clock_(clock) {
    timers_.reserve(64);
    thread_ = std::thread([this] { run(); });
}

TimerService::~TimerService() {
    {
        std::lock_guard lk(m_);
        // Set under the mutex so the sleeping thread cannot miss it; a running callback finishes
        // before join() returns.
        quit_ = true;
        wake_.notify_all();
    }
    thread_.join();
}

std::unique_ptr<SystemTimer> TimerService::create(SystemTimer::Callback cb, void* user) {
    auto t = std::make_unique<Timer>(*this, cb, user);
    std::lock_guard lk(m_);
    // The list only borrows the pointer; the caller owns the timer.
    timers_.push_back(t.get());
    return t;
}

double TimerService::nowLocked() const {
    if (clock_ == Clock::Manual) return manualNow_;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

double TimerService::nowMs() const {
    std::lock_guard lk(m_);
    return nowLocked();
}

std::size_t TimerService::liveTimers() const {
    std::lock_guard lk(m_);
    return timers_.size();
}

void TimerService::advance(double ms) {
    std::unique_lock lk(m_);
    if (clock_ == Clock::Manual) manualNow_ += std::max(0.0, ms);
    changedLocked();
    // If the count is now 8, wait until the thread has gone idle on 8 or later. Calling this from
    // a callback would never return, as firing_ stays set until the callback ends.
    std::uint64_t want = changes_;
    idle_.wait(lk, [&] { return idleAt_ >= want && !firing_; });
}

void TimerService::settle() { advance(0); }

void TimerService::run() {
    std::unique_lock lk(m_);
    while (!quit_) {
        std::uint64_t seen = changes_;
        double now = nowLocked();
        Timer* due = nullptr;
        double earliest = std::numeric_limits<double>::infinity();
        for (Timer* t : timers_) {
            if (!t->armed_ || !t->enabled_) continue;
            // Among several due timers the earliest created fires first, whatever their deadlines.
            if (t->deadline_ <= now) { due = t; break; }
            earliest = std::min(earliest, t->deadline_);
        }
        if (due) {
            // One-shot: the expiry disarms before the callback runs, so the callback
            // may arm the same timer again.
            due->armed_ = false;
            firing_ = due;
            // Copied while locked, because the callback may destroy its own timer; due is not
            // touched after the unlock.
            SystemTimer::Callback cb = due->cb_;
            void* user = due->user_;
            std::uint64_t id = due->armId_;
            lk.unlock();
            cb(user, id);
            lk.lock();
            firing_ = nullptr;
            idle_.notify_all();
            continue;
        }
        idleAt_ = seen;
        idle_.notify_all();
        auto changed = [&] { return quit_ || changes_ != seen; };
        // Manual time moves only through advance(), which wakes the thread, and an infinite
        // deadline cannot be converted to a clock duration.
        if (clock_ == Clock::Manual || earliest == std::numeric_limits<double>::infinity())
            wake_.wait(lk, changed);
        else
            wake_.wait_until(lk, start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double, std::milli>(earliest)),
                             changed);
    }
}

namespace {
TimerService* g_active = nullptr;
}

void setActiveTimers(TimerService* svc) { g_active = svc; }

SystemTimers& systemTimers() {
    if (g_active) return *g_active;
    // Built on first use, so no real-clock thread starts while an installed service answers the
    // calls.
    static TimerService real(TimerService::Clock::Real);
    return real;
}

}  // namespace rb
