#pragma once
// Runs actions on the main thread after a delay measured by a system timer. The
// timer's expiry arrives on the timer thread and only marks its action ready, under the
// one lock every instance shares; the frame step runs ready actions in the order they
// were asked for. Actions and their timers are pooled, so a steady caller (the FPS
// readout re-arming itself) allocates nothing once the pool has grown.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/system_timers.h"

class ExecuteOnMainThread;

struct ThreadAction {
    std::function<void()> Action;
    bool IsReady = false;
    bool StopOnTimeScale = false;   ///< its timer pauses while the time scale is not 1
    std::string GroupName;
    std::unique_ptr<rb::SystemTimer> timer;   ///< made on first use of this slot

    // Bookkeeping: the arming whose expiry counts, and whether the action is pending.
    std::uint64_t armId = 0;
    bool listed = false;
};

class ExecuteOnMainThread : public rb::Component {
public:
    ExecuteOnMainThread();
    ~ExecuteOnMainThread() override;

    // Re-entrant: an action running inside the frame step may Execute again.
    static std::recursive_mutex Lock;

    // Runs action on the main thread once delayMs (real milliseconds) have passed; 0 or
    // less: at the next frame step. With stopOnTimeScale the wait pauses while the
    // game's time scale is not 1, and the action is held until it is 1 again.
    void Execute(std::function<void()> action, std::string_view groupName, float delayMs, bool stopOnTimeScale);
    // Drops every pending action of the group. Their timers run on; an expiry of a
    // dropped action changes nothing.
    void CancelExecute(std::string_view groupName);
    // Pauses or resumes the timers by the time scale, then runs the ready actions.
    void step();

    void onFrame() override { step(); }
    void onDestroy() override;

    std::size_t pendingCount() const;

protected:
    std::vector<ThreadAction*> _actions;   ///< pending, in the order they were asked for

private:
    static void expired(void* user, std::uint64_t armId);
    ThreadAction* takeSlot();
    void unlist(ThreadAction* a);

    std::vector<std::unique_ptr<ThreadAction>> pool_;
    std::vector<ThreadAction*> free_;
    std::vector<ThreadAction*> snapshot_;
    std::vector<ThreadAction*> done_;     // dropped during a step, freed at its end
    bool stepping_ = false;
};

// The readout's base in the scene's type list; adds nothing.
class Gui : public ExecuteOnMainThread {};
