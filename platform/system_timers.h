#pragma once
// System timers: one-shot timers measured in milliseconds of real time whose expiry is
// delivered on a background thread, not the main thread. A callback must therefore
// take whatever lock guards the data it touches, and must not call back into the
// timer it came from while the timer service is busy (it is not: callbacks run with
// no lock of the service held).
#include <cstdint>
#include <memory>

namespace rb {

class SystemTimer {
public:
    // Runs on the timer thread. armId is the value start() returned for the arming
    // that expired: a callback compares it to tell a stale expiry from a current one.
    using Callback = void (*)(void* user, std::uint64_t armId);

    virtual ~SystemTimer() = default;
    // Arms the timer to expire once, intervalMs from now (0 or less: at once on the
    // timer thread). Re-arming replaces any pending expiry. Returns the arming's id.
    virtual std::uint64_t start(double intervalMs) = 0;
    // Disarms; a callback already running on the timer thread still finishes.
    virtual void stop() = 0;
    // Pauses (false) or resumes (true) an armed timer; the time left is kept while
    // paused. Enabling a stopped timer does nothing.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // Armed and not yet expired (paused or counting down).
    virtual bool armed() const = 0;
};

class SystemTimers {
public:
    virtual ~SystemTimers() = default;
    // A new stopped timer. Destroying it waits for its callback if that is running,
    // so do not destroy a timer while holding a lock its callback takes.
    virtual std::unique_ptr<SystemTimer> create(SystemTimer::Callback cb, void* user) = 0;
};
// The process's timer service; one background thread serves every timer.
SystemTimers& systemTimers();

}  // namespace rb
