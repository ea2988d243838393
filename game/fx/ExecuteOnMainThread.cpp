#include "game/fx/ExecuteOnMainThread.h"

#include <algorithm>

std::recursive_mutex ExecuteOnMainThread::Lock;

ExecuteOnMainThread::ExecuteOnMainThread() {
    _actions.reserve(8);
    snapshot_.reserve(8);
    done_.reserve(8);
    free_.reserve(8);
}

ExecuteOnMainThread::~ExecuteOnMainThread() {
    // Not under Lock: a timer's destructor waits for its running callback, which
    // takes Lock.
    for (auto& a : pool_)
        if (a->timer) a->timer->stop();
    pool_.clear();
}

void ExecuteOnMainThread::onDestroy() {
    std::lock_guard lk(Lock);
    for (ThreadAction* a : _actions) a->listed = false;
    _actions.clear();
}

void ExecuteOnMainThread::expired(void* user, std::uint64_t armId) {
    auto* a = static_cast<ThreadAction*>(user);
    std::lock_guard lk(Lock);
    // A dropped action, or an earlier arming of a slot used again, stays as it is.
    if (a->listed && a->armId == armId) a->IsReady = true;
}

ThreadAction* ExecuteOnMainThread::takeSlot() {
    if (!free_.empty()) {
        ThreadAction* a = free_.back();
        free_.pop_back();
        return a;
    }
    pool_.push_back(std::make_unique<ThreadAction>());
    return pool_.back().get();
}

void ExecuteOnMainThread::Execute(std::function<void()> action, std::string_view groupName, float delayMs,
                                  bool stopOnTimeScale) {
    std::lock_guard lk(Lock);
    ThreadAction* a = takeSlot();
    a->Action = std::move(action);
    a->GroupName.assign(groupName);
    a->StopOnTimeScale = stopOnTimeScale;
    a->IsReady = false;
    a->listed = true;
    a->armId = 0;
    if (delayMs > 0) {
        if (!a->timer) a->timer = rb::systemTimers().create(&expired, a);
        // The expiry needs Lock, which we hold, so it cannot see armId before this store.
        a->armId = a->timer->start(delayMs);
    } else {
        if (a->timer) a->timer->stop();
        a->IsReady = true;
    }
    _actions.push_back(a);
}

void ExecuteOnMainThread::unlist(ThreadAction* a) {
    a->listed = false;
    _actions.erase(std::find(_actions.begin(), _actions.end(), a));
    if (stepping_) done_.push_back(a);
    else {
        a->Action = nullptr;
        free_.push_back(a);
    }
}

void ExecuteOnMainThread::CancelExecute(std::string_view groupName) {
    std::lock_guard lk(Lock);
    for (std::size_t i = _actions.size(); i-- > 0;)
        if (_actions[i]->GroupName == groupName) unlist(_actions[i]);
}

std::size_t ExecuteOnMainThread::pendingCount() const {
    std::lock_guard lk(Lock);
    return _actions.size();
}

void ExecuteOnMainThread::step() {
    std::lock_guard lk(Lock);
    if (stepping_) return;  // an action calling step() again would run itself twice
    stepping_ = true;
    snapshot_.assign(_actions.begin(), _actions.end());
    bool running = rb::time().timeScale() == 1.0f;
    for (ThreadAction* a : snapshot_)
        if (a->timer && (running || a->StopOnTimeScale)) a->timer->setEnabled(running);
    for (ThreadAction* a : snapshot_) {
        // Dropped by an earlier action of this pass; held while the game is slowed.
        if (!a->listed || !a->IsReady || (a->StopOnTimeScale && !running)) continue;
        unlist(a);
        a->Action();
    }
    stepping_ = false;
    for (ThreadAction* a : done_) {
        a->Action = nullptr;
        free_.push_back(a);
    }
    done_.clear();
}
