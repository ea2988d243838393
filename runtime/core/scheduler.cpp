// Calls scheduled by name and timed sequences, run in due order once per frame.
#include "runtime/core/engine.h"

#include <algorithm>

namespace rb {

void Engine::schedule(Component& c, const OpInfo& op, const CallArg& arg, float delay) {
    if (c.id_.gen == 0) return;
    if (delay < 0) delay = 0;
    // The due time is in game time, so a pause holds the call back. The component is stored by id
    // and looked up again when the call falls due, so it may die in the meantime. The order number
    // settles ties between equal due times.
    invocations_.push_back({time_.time_ + delay, order_++, c.id_, &op, arg, false});
}

void Engine::cancel(Component& c, std::string_view op) {
    // Entries are only marked here, because a running pass refers to them by index; runScheduled
    // erases them at its end.
    for (auto& inv : invocations_)
        if (inv.comp == c.id_ && (op.empty() || inv.op->name == op)) inv.dead = true;
}

bool Engine::scheduled(const Component& c, std::string_view op) const {
    for (auto& inv : invocations_)
        if (!inv.dead && inv.comp == c.id_ && (op.empty() || inv.op->name == op)) return true;
    return false;
}

SequenceHandle Engine::startSequence(Component& c, Sequence::Handle h) {
    std::uint32_t slot;
    if (!freeSeqs_.empty()) {
        slot = freeSeqs_.back();
        freeSeqs_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(seqs_.size());
        seqs_.push_back({});
        // Room for every slot on the free list now, so ending a sequence allocates nothing.
        freeSeqs_.reserve(seqs_.capacity());
    }
    SeqSlot& s = seqs_[slot];
    s.h = h;
    s.owner = c.id_;
    // Generation 0 is skipped on wrap-round, so a slot in use never has it.
    if (++s.gen == 0) s.gen = 1;
    s.order = order_++;
    s.running = false;
    s.stopRequested = false;
    // Made before the first resume, since the sequence may finish in there and free its slot. With
    // generation 6 in the handle, the freed slot moves to 7 and stopSequence ignores the stale
    // handle.
    SequenceHandle handle{slot, s.gen};
    resumeSeq(slot);  // runs up to its first wait
    return handle;
}

void Engine::resumeSeq(std::uint32_t slot) {
    {
        SeqSlot& s = seqs_[slot];
        s.running = true;
        s.h.promise().wait = WaitKind::None;
    }
    // The handle is copied out because the body may start other sequences and so move the table.
    Sequence::Handle h = seqs_[slot].h;
    h.resume();
    SeqSlot& s = seqs_[slot];  // the table may have grown
    // Must be cleared before freeSeq, which merely records a stop request for a running slot.
    s.running = false;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            logError("sequence", std::string("sequence stopped by an exception: ") + e.what());
        } catch (...) {
            logError("sequence", "sequence stopped by an exception");
        }
        freeSeq(slot);
        return;
    }
    // The stop request covers a sequence that was stopped from within its own body.
    if (h.done() || s.stopRequested) freeSeq(slot);
}

void Engine::freeSeq(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (!s.h) return;
    if (s.running) {
        s.stopRequested = true;  // destroyed once it yields
        return;
    }
    // The slot is emptied and put on the free list before the frame is destroyed, because
    // destructors in the frame may call back into the scheduler.
    Sequence::Handle h = s.h;
    s.h = {};
    s.owner = {};
    if (++s.gen == 0) s.gen = 1;
    freeSeqs_.push_back(slot);
    h.destroy();
}

void Engine::stopSequence(SequenceHandle h) {
    if (h.slot < seqs_.size() && seqs_[h.slot].gen == h.gen && seqs_[h.slot].h) freeSeq(h.slot);
}

void Engine::stopSequences(const Component& c) {
    if (c.id_.gen == 0) return;
    for (std::uint32_t i = 0; i < seqs_.size(); ++i)
        if (seqs_[i].h && seqs_[i].owner == c.id_) freeSeq(i);
}

// Works in two steps: collect what is due, then sort and run it. Anything scheduled during the run
// is not in due_, so even a zero delay waits for the next pass.
void Engine::runScheduled() {
    const bool running = time_.scale_ > 0;
    const double now = time_.time_;
    const double realNow = time_.unscaledTime_;
    const std::uint64_t frame = time_.frameCount_;
    const std::uint64_t passStart = order_;
    due_.clear();
    // At time scale 0, only waits on real seconds go on.
    if (running)
        for (std::uint32_t i = 0; i < invocations_.size(); ++i) {
            const Invocation& inv = invocations_[i];
            if (!inv.dead && inv.due <= now) due_.push_back({inv.due, inv.order, i, false});
        }
    for (std::uint32_t i = 0; i < seqs_.size(); ++i) {
        const SeqSlot& s = seqs_[i];
        if (!s.h || s.running) continue;
        auto& p = s.h.promise();
        bool ready = false;
        // The key is the place in the run order. Frame and condition waits use -1 and go first,
        // while real-time waits use now, since their deadline is on another clock. With now at 10,
        // a call due at 9.5 runs between the two.
        double key = now;
        switch (p.wait) {
            case WaitKind::GameSeconds: ready = running && p.until <= now; key = p.until; break;
            case WaitKind::RealSeconds: ready = p.until <= realNow; break;
            case WaitKind::Frame: ready = running && p.frame < frame; key = -1; break;
            case WaitKind::Condition: ready = running; key = -1; break;
            case WaitKind::None: ready = false; break;
        }
        if (ready) due_.push_back({key, s.order, i, true});
    }
    std::sort(due_.begin(), due_.end(), [](const DueItem& a, const DueItem& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    inPass_ = true;
    for (const DueItem& d : due_) {
        if (d.isSeq) {
            SeqSlot& s = seqs_[d.index];
            // An earlier item may have ended this sequence and a new one may have taken the slot;
            // the order number tells them apart.
            if (!s.h || s.order != d.order) continue;
            auto& p = s.h.promise();
            // Tested here rather than while collecting, so the condition sees what earlier items
            // did. If false, the sequence keeps waiting.
            if (p.wait == WaitKind::Condition && !p.condFn(p.cond)) continue;
            Component* owner = resolve(s.owner);
            if (!owner || owner->destroying_) { freeSeq(d.index); continue; }
            resumeSeq(d.index);
        } else {
            Invocation& inv = invocations_[d.index];
            if (inv.dead || inv.order >= passStart) continue;
            // Marked before the call, so the operation no longer counts as pending while it runs
            // and can schedule itself again.
            inv.dead = true;
            Component* c = resolve(inv.comp);
            if (!c || c->destroying_) continue;  // its component is gone: dropped
            inv.op->invoke(*c, inv.arg);
        }
    }
    inPass_ = false;
    invocations_.erase(std::remove_if(invocations_.begin(), invocations_.end(),
                                      [](const Invocation& i) { return i.dead; }),
                       invocations_.end());
}

}  // namespace rb
