// One frame in the order documented on Engine; focus changes.
#include "runtime/core/engine.h"

#include <algorithm>
#include "runtime/core/async_load.h"

namespace rb {

void Engine::forEachLive(void (*fn)(Component&)) {
    inPass_ = true;
    std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = live_[i];
        if (c && c->started_ && c->live_ && !c->destroying_ && c->node_->activeInHierarchy_) fn(*c);
    }
    inPass_ = false;
}

void Engine::frame(double realDt) {
    if (realDt < 0) realDt = 0;
    // Decided once, at the start: a frame is held or runs whole.
    const bool held = covered_;
    ++time_.frameCount_;  // a frame wait made before this frame ends in it
    time_.unscaledDelta_ = static_cast<float>(realDt);
    time_.delta_ = held ? 0.0f : static_cast<float>(realDt * time_.scale_);
    time_.time_ += time_.delta_;
    time_.unscaledTime_ += realDt;

    if (!held) runStarts();
    for (auto& s : systems_) s->readInput();

    if (!held) {
        int steps = fixedStepsOwed(accumulator_, time_.delta_, time_.fixedDelta_, time_.maxSteps_);
        for (int i = 0; i < steps; ++i) {
            time_.inPhysics_ = true;
            forEachLive([](Component& c) { c.onPhysicsStep(); });
            for (auto& s : systems_) s->physicsStep(time_.fixedDelta_);
            time_.inPhysics_ = false;
        }

        runStarts();
        forEachLive([](Component& c) { c.onFrame(); });
        runScheduled();
    }
    const float fraction = static_cast<float>(std::clamp(accumulator_ / time_.fixedDelta_, 0.0, 1.0));
    for (auto& s : systems_) s->presentFrame(fraction);
    if (!held) forEachLive([](Component& c) { c.onAfterFrame(); });
    for (auto& s : systems_) s->afterFrameSteps();
    for (auto& s : systems_) s->render();
    for (auto& s : systems_) s->afterRender();
    flushDestroys();
    for (auto& s : systems_) s->endFrame();

    // A load asked for while covered (by an ad's callback) waits for the game to run.
    if (!held) {
        if (async_) doAsyncStep();
        else if (asyncDone_ && asyncDone_->isDone()) asyncDone_.reset();
        if (pendingLoad_ >= 0) {
            int p = pendingLoad_;
            pendingLoad_ = -1;
            doLoad(p);
        }
    }
    // Compact the component list now that nobody is walking it.
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
}

void Engine::setFocus(bool f) {
    if (focused_ == f) return;
    focused_ = f;
    {
        std::size_t n = live_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = live_[i];
            if (c && c->live_ && !c->destroying_ && c->node_->activeInHierarchy_) c->onFocus(f);
        }
    }
    for (auto& s : systems_) s->focusChanged(f);
    if (!f && store_) store_->flush();
}

void Engine::runStarts() {
    // Starts made by a start hook run in this same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_ || c->destroying_ || !c->live_ || !c->node_->activeInHierarchy_) continue;
        c->started_ = true;
        c->onStart();
    }
    pendingStart_.clear();
}

}  // namespace rb
