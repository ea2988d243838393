/*
 * Implements the scene tree: components that pass timed calls and sequences on to the current
 * engine, and nodes that own their children and components. World placement is a cache over the
 * local values, marked stale down a whole subtree and recomputed when next read. The active state
 * is cached as well: a change is first pushed down the flags, then reported to the engine so that
 * it can activate or deactivate the tree. Parentless nodes of a running engine are owned by its
 * root lists, so reparenting also moves ownership.
 */
#include <algorithm>

#include "runtime/core/engine.h"

namespace rb {

// ---- Component ----

Component::~Component() {
    // Generation 0 means the component has no engine id, so there is nothing to detach. The engine
    // itself may already be gone.
    if (id_.gen != 0)
        if (Engine* e = Engine::current()) e->componentDetached(*this);
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is stored before the engine hears of it. Components on prototypes, or without a
    // node or id, just keep the flag.
    if (Engine* e = Engine::current(); e && node_ && !node_->isPrototype() && id_.gen != 0) e->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && node_ && node_->activeInHierarchy();
}

void Component::invoke(std::string_view op, float seconds) { invoke(op, seconds, CallArg{}); }

void Component::invoke(std::string_view op, float seconds, const CallArg& arg) {
    scheduleOp(type_ ? type_->findOp(op) : nullptr, op, seconds, arg);
}

void Component::scheduleOp(const OpInfo* info, std::string_view op, float seconds, const CallArg& arg) {
    // An unknown operation is logged and dropped here, whereas call() reports it through its
    // return value.
    if (!info) {
        logError("scheduler", std::string("no operation '") + std::string(op) + "' on " +
                                  (type_ ? type_->name : std::string("component")));
        return;
    }
    if (Engine* e = Engine::current()) e->schedule(*this, *info, arg, seconds);
}

void Component::cancelInvoke() {
    if (Engine* e = Engine::current()) e->cancel(*this, {});
}

void Component::cancelInvoke(std::string_view op) {
    // Engine::cancel takes an empty name to mean every operation of the component, so an empty
    // name must not get through from here.
    if (op.empty()) return;
    if (Engine* e = Engine::current()) e->cancel(*this, op);
}

// An empty name asks whether anything at all is pending on this component.
bool Component::isInvoking(std::string_view op) const {
    Engine* e = Engine::current();
    return e && e->scheduled(*this, op);
}

SequenceHandle Component::startSequence(Sequence seq) {
    Engine* e = Engine::current();
    auto h = seq.release();
    // The released frame has to end up somewhere: either the engine takes it over, or it is
    // destroyed here so that it does not leak.
    if (!e || !h) {
        if (h) h.destroy();
        return {};
    }
    return e->startSequence(*this, h);
}

void Component::stopSequence(SequenceHandle h) {
    if (Engine* e = Engine::current()) e->stopSequence(h);
}

void Component::stopAllSequences() {
    if (Engine* e = Engine::current()) e->stopSequences(*this);
}

bool Component::call(std::string_view op, const CallArg& arg) {
    const OpInfo* info = type_ ? type_->findOp(op) : nullptr;
    if (!info) return false;
    info->invoke(*this, arg);
    return true;
}

// ---- Node ----

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Components first: their destructors may still look at the node.
    components_.clear();
    // Children are raw pointers owned by this node, so deleting a node deletes its whole subtree.
    for (Node* c : children_) delete c;
    children_.clear();
}

std::size_t Node::siblingIndex() const {
    // A root gets 0 wherever it stands among the roots.
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Node::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    if (prototype_) return;
    // A root counts as having an active parent once it is in a scene or kept; a loose node stays
    // inactive.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr || persistent_);
    bool was = activeInHierarchy_;
    refreshActive(parentActive);
    Engine* e = Engine::current();
    // Switching on a node below an inactive parent changes active_ but not the effective state:
    // was is false and activeInHierarchy_ stays false, so the engine is not called.
    if (!e || was == activeInHierarchy_) return;
    if (activeInHierarchy_) e->activateTree(*this);
    else e->deactivateTree(*this);
}

// Updates flags only. The whole subtree is settled before the caller lets the engine run any
// hooks.
void Node::refreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && active_;
    for (Node* c : children_) c->refreshActive(activeInHierarchy_);
}

void Node::setParent(Node* p, bool keepWorld) {
    if (p == parent_ || p == this) return;
    for (Node* q = p; q; q = q->parent_)
        if (q == this) return;  // would make a cycle
    // World placement has to be read before the links change, because updateWorld follows parent_.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Engine* e = Engine::current();
    bool wasActive = activeInHierarchy_;
    bool wasPersistent = persistent_;

    // Carries ownership across the move: out of the old parent's list or the engine's roots, then
    // into the new parent's list or back to the engine.
    std::unique_ptr<Node> owned;
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        owned.reset(this);
    } else if (e) {
        owned = e->takeRoot(this);
    }
    if (p) {
        (void)owned.release();
        parent_ = p;
        p->children_.push_back(this);
    } else {
        parent_ = nullptr;
        if (e) e->addRoot(std::move(owned));  // becomes a root of the live scene
        else (void)owned.release();
    }
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        // Divides out the new parent's scale per axis: world scale 6 under a parent of scale 2
        // becomes local 3. An axis where the parent's scale is 0 takes the world value instead of
        // dividing by zero.
        Vec3 ps = p ? p->lossyScale() : Vec3::one();
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Scene membership follows the new parent.
    // A node taken out to the top keeps its tree's kind: kept nodes stay kept.
    bool persistent = p ? p->persistent_ : wasPersistent;
    Scene* target = p ? p->scene_ : (persistent || !e ? nullptr : e->scene());
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->scene_ = target;
        n->persistent_ = persistent;
        n->prototype_ = p ? p->prototype_ : false;
        for (Node* c : n->children_) stack.push_back(c);
    }
    markDirty();
    if (prototype_) return;
    refreshActive(p ? p->activeInHierarchy_ : (target != nullptr || persistent));
    // Moving between two active parents runs no activation; only a change of effective state does.
    if (e && wasActive != activeInHierarchy_) {
        if (activeInHierarchy_) e->activateTree(*this);
        else e->deactivateTree(*this);
    }
}

// Empty parts are skipped, so "a//b" and "a/b/" both mean "a/b", and an empty path gives this
// node. The first child with a matching name is taken without backtracking: if two children are
// called "a" and only the second has "b", "a/b" gives null.
Node* Node::find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (Node* c : cur->children_)
            if (c->name_ == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Node*>(cur);
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "/" + (*it)->name_;
    return out;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

void Node::markDirty() {
    dirty_ = true;
    ++version_;
    // Descendants must be marked too, because updateWorld returns at once on a clean node without
    // looking at its ancestors.
    for (Node* c : children_) c->markDirty();
}

void Node::updateWorld() const {
    if (!dirty_) return;
    if (parent_) {
        parent_->updateWorld();
        worldScale_ = scale(parent_->worldScale_, localScale_);
        worldRot_ = parent_->worldRot_ * localRot_;
        // The local offset is scaled and turned by the parent before it is added: parent at
        // (10,0,0) with scale 2 and no rotation, local (1,0,0), gives (12,0,0).
        worldPos_ = parent_->worldPos_ + parent_->worldRot_ * scale(parent_->worldScale_, localPos_);
    } else {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

Vec3 Node::position() const { updateWorld(); return worldPos_; }
Quat Node::rotation() const { updateWorld(); return worldRot_; }
Vec3 Node::lossyScale() const { updateWorld(); return worldScale_; }

void Node::setPosition(Vec3 p) {
    if (!parent_) { setLocalPosition(p); return; }
    setLocalPosition(parent_->inverseTransformPoint(p));
}

void Node::setRotation(Quat q) {
    if (!parent_) { setLocalRotation(q); return; }
    // For a unit quaternion the conjugate is the inverse, so parent rotation times the stored
    // local rotation gives q again.
    setLocalRotation(parent_->rotation().conjugate() * q);
}

Vec3 Node::transformPoint(Vec3 local) const {
    updateWorld();
    return worldPos_ + worldRot_ * scale(worldScale_, local);
}

Vec3 Node::inverseTransformPoint(Vec3 world) const {
    updateWorld();
    // Undoes transformPoint in reverse order: translation, rotation, then scale. An axis with zero
    // scale cannot be inverted and gives 0.
    Vec3 v = worldRot_.conjugate() * (world - worldPos_);
    return {worldScale_.x != 0 ? v.x / worldScale_.x : 0, worldScale_.y != 0 ? v.y / worldScale_.y : 0,
            worldScale_.z != 0 ? v.z / worldScale_.z : 0};
}

void Node::rotate(Vec3 axis, float degrees, bool worldSpace) {
    Quat r = Quat::angleAxis(degrees, axis);
    // A world turn is multiplied on the left, a turn about the node's own axes on the right.
    if (worldSpace) setRotation(r * rotation());
    else setLocalRotation(localRot_ * r);
}

void Node::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left alone.
    if (d.lengthSq() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

Component& Node::addComponent(const TypeInfo& type) {
    auto c = type.create();
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Type and node are set before attach and activation, which may run code that reads them.
    ref.type_ = &type;
    ref.node_ = this;
    if (!prototype_)
        if (Engine* e = Engine::current()) {
            e->attach(ref, *this, type);
            if (activeInHierarchy_) e->activateTree(*this);
        }
    return ref;
}

// Matches the exact type name, in the order of adding, and passes over components already marked
// for destruction.
Component* Node::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->type_ && c->type_->name == typeName && !c->destroying_) return c.get();
    return nullptr;
}

}  // namespace rb
