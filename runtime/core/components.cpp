// The component table: stable ids with generations, and the lifecycle hooks.
#include "runtime/core/engine.h"

namespace rb {

// A non-zero generation means c already has an id, so a second call changes nothing. Otherwise it
// takes the most recently freed slot, or grows slots_ and gens_ together so that one index serves
// both.
void Engine::attach(Component& c, Node& n, const TypeInfo& t) {
    if (c.id_.gen != 0) return;
    c.node_ = &n;
    c.type_ = &t;
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(nullptr);
        gens_.push_back(0);
    }
    slots_[slot] = &c;
    // Generation 0 stands for no id, so a wrapped counter skips to 1. A new slot's first id has
    // generation 1; detaching moves the slot to 2 and the next attach to 3, so old ids stop
    // resolving.
    if (++gens_[slot] == 0) gens_[slot] = 1;
    c.id_ = {slot, gens_[slot]};
    live_.push_back(&c);
}

Component* Engine::resolve(ComponentId id) const {
    if (id.gen == 0 || id.slot >= slots_.size() || gens_[id.slot] != id.gen) return nullptr;
    return slots_[id.slot];
}

// Scheduled calls are matched through c.id_, so the id is cleared last.
void Engine::componentDetached(Component& c) {
    stopSequences(c);
    for (auto& inv : invocations_)
        if (inv.comp == c.id_) inv.dead = true;
    if (c.id_.slot < slots_.size() && slots_[c.id_.slot] == &c) {
        slots_[c.id_.slot] = nullptr;
        ++gens_[c.id_.slot];
        freeSlots_.push_back(c.id_.slot);
    }
    // Entries are nulled, not erased, because forEachLive and runStarts may be walking these
    // vectors by index.
    for (auto& p : live_)
        if (p == &c) { p = nullptr; break; }
    for (auto& p : pendingStart_)
        if (p == &c) p = nullptr;
    c.id_ = {};
}

void Engine::activateTree(Node& n) {
    if (!n.activeInHierarchy_ || n.prototype_) return;
    // Hooks may add components, so the size is read again on every turn.
    for (std::size_t i = 0; i < n.components_.size(); ++i) {
        Component* c = n.components_[i].get();
        if (c->destroying_) continue;
        if (c->id_.gen == 0) attach(*c, n, c->type());
        if (!c->created_) {
            // Set before the hook, so a nested activation can't create c twice.
            c->created_ = true;
            c->onCreate();
        }
        if (!n.activeInHierarchy_) return;  // the hook switched its own node off
        if (c->enabled_ && !c->live_) {
            c->live_ = true;
            c->onEnable();
            if (!c->started_) pendingStart_.push_back(c);
        }
        if (!n.activeInHierarchy_) return;
    }
    for (std::size_t i = 0; i < n.children_.size(); ++i) {
        Node* ch = n.children_[i];
        if (ch->activeInHierarchy_) activateTree(*ch);
    }
}

void Engine::deactivateTree(Node& n) {
    for (std::size_t i = 0; i < n.components_.size(); ++i) {
        Component* c = n.components_[i].get();
        // Sequences stop even on a component that isn't live.
        stopSequences(*c);
        if (c->live_) {
            c->live_ = false;
            c->onDisable();
        }
    }
    for (std::size_t i = 0; i < n.children_.size(); ++i) deactivateTree(*n.children_[i]);
}

void Engine::componentEnabledChanged(Component& c) {
    Node& n = *c.node_;
    if (c.enabled_ && !c.live_ && n.activeInHierarchy_ && !c.destroying_) {
        if (!c.created_) { c.created_ = true; c.onCreate(); }
        c.live_ = true;
        c.onEnable();
        if (!c.started_) pendingStart_.push_back(&c);
    } else if (!c.enabled_ && c.live_) {
        c.live_ = false;
        c.onDisable();
    }
}

std::size_t Engine::liveComponentCount() const {
    std::size_t n = 0;
    for (Component* c : live_) n += c != nullptr;
    return n;
}

}  // namespace rb
