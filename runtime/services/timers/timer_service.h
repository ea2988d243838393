#pragma once
// The system-timer service: one background thread sleeps until the earliest armed,
// running timer is due (a condition variable, never a busy wait) and calls its
// callback with no lock of its own held. A manual clock lets tests move time by hand
// and know when every expiry due by then has been delivered.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include <chrono>

#include "platform/system_timers.h"

namespace rb {

class TimerService final : public SystemTimers {
public:
    enum class Clock { Real, Manual };
    explicit TimerService(Clock clock = Clock::Real);
    ~TimerService() override;
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    std::unique_ptr<SystemTimer> create(SystemTimer::Callback cb, void* user) override;

    // Milliseconds since the service started (manual clock: as advanced).
    double nowMs() const;
    // Manual clock only: moves time on by ms and returns once every callback due by
    // then has run (including timers those callbacks armed at 0 ms).
    void advance(double ms);
    // Real clock only: returns once no armed, running timer is due and no callback runs.
    void settle();
    std::size_t liveTimers() const;

private:
    class Timer;
    friend class Timer;
    void run();
    double nowLocked() const;
    void changedLocked() { ++changes_; wake_.notify_all(); }

    const Clock clock_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex m_;
    std::condition_variable wake_;   // the thread: something changed or time moved
    std::condition_variable idle_;   // callers of advance/settle and timer destructors
    std::vector<Timer*> timers_;
    const Timer* firing_ = nullptr;
    double manualNow_ = 0;
    std::uint64_t changes_ = 0;      // bumped by every arm, pause, resume and advance
    std::uint64_t idleAt_ = 0;       // changes_ value the thread last went idle on
    std::uint64_t nextArm_ = 1;
    bool quit_ = false;
    std::thread thread_;
};

// Makes svc the service systemTimers() returns (null: the default real-clock one).
// Tests install a manual-clock service before creating any timer.
void setActiveTimers(TimerService* svc);

}  // namespace rb
