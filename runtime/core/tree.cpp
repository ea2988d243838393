// Node trees of the live scene and the kept nodes: spawning, keeping, finding, destroying.
#include "runtime/core/engine.h"

#include <algorithm>
#include "runtime/core/clone.h"

namespace rb {

// Takes ownership and marks the root alone; spawnTree and setParent carry scene and persistence
// down to the descendants.
Node* Engine::addRoot(std::unique_ptr<Node> n) {
    Node* raw = n.get();
    raw->parent_ = nullptr;
    if (raw->persistent_) {
        kept_.push_back(std::move(n));
    } else if (scene_) {
        raw->scene_ = scene_.get();
        scene_->roots.push_back(std::move(n));
    } else {
        kept_.push_back(std::move(n));  // no scene yet: keep it rather than lose it
        raw->persistent_ = true;
    }
    return raw;
}

// Without useOwnPlacement, pos and rot apply: in world space under a parent, as local values for a
// root. Otherwise the copy takes the source's world placement, unless keepLocal (under a parent)
// or a prototype source (for a root) leaves the cloned values as they are.
Node* Engine::spawnTree(const Node& src, Node* parent, bool useOwnPlacement, Vec3 pos, Quat rot,
                        bool keepLocal) {
    std::unique_ptr<Node> copy = cloneTree(src);
    Node* raw = copy.get();
    if (parent) {
        // Linked by hand, because setParent could activate the tree before its components are
        // attached.
        raw->parent_ = parent;
        parent->children_.push_back(copy.release());
        std::vector<Node*> stack{raw};
        while (!stack.empty()) {
            Node* m = stack.back();
            stack.pop_back();
            m->scene_ = parent->scene_;
            m->persistent_ = parent->persistent_;
            for (Node* ch : m->children_) stack.push_back(ch);
        }
        if (!useOwnPlacement) {
            raw->setPosition(pos);
            raw->setRotation(rot);
        } else if (!keepLocal) {
            raw->setPosition(src.position());
            raw->setRotation(src.rotation());
        }
    } else {
        addRoot(std::move(copy));
        std::vector<Node*> stack{raw};
        while (!stack.empty()) {
            Node* m = stack.back();
            stack.pop_back();
            m->scene_ = raw->scene_;
            m->persistent_ = raw->persistent_;
            for (Node* ch : m->children_) stack.push_back(ch);
        }
        if (!useOwnPlacement) {
            raw->setLocalPosition(pos);
            raw->setLocalRotation(rot);
        } else if (!src.prototype_) {
            raw->setPosition(src.position());
            raw->setRotation(src.rotation());
        }
    }
    raw->markDirty();
    // Attach in tree order, then activate.
    std::vector<Node*> stack{raw};
    // Attaching the whole tree first means that no activation runs beside an unattached component.
    // Children are pushed in reverse so that they are popped in sibling order.
    while (!stack.empty()) {
        Node* m = stack.back();
        stack.pop_back();
        for (auto& c : m->components_) attach(*c, *m, c->type());
        for (auto it = m->children_.rbegin(); it != m->children_.rend(); ++it) stack.push_back(*it);
    }
    raw->refreshActive(parent ? parent->activeInHierarchy_ : true);
    if (raw->activeInHierarchy_) activateTree(*raw);
    return raw;
}

void Engine::destroyLater(Node* n) {
    if (n->destroying_) return;
    // The flag keeps a node from being queued twice; the removal itself waits for flushDestroys.
    n->destroying_ = true;
    destroyNodes_.push_back(n);
}

void Engine::destroyLater(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;
    destroyComps_.push_back(c);
}

namespace {
// Looks at ancestors only, not at the node's own flag.
bool ancestorDestroying(const Node* n) {
    for (const Node* p = n->parent(); p; p = p->parent())
        if (p->destroying()) return true;
    return false;
}
void collectCreated(Node& n, std::vector<Component*>& out) {
    for (auto& c : n.components()) out.push_back(c.get());
    for (std::size_t i = 0; i < n.childCount(); ++i) collectCreated(*n.child(i), out);
}
}  // namespace

void Engine::flushDestroys() {
    int rounds = 0;
    // Hooks may queue further destroys, which the next round picks up. After 16 rounds the rest
    // stays queued for the next call, so hooks that keep queuing cannot hang the program.
    while ((!destroyNodes_.empty() || !destroyComps_.empty()) && rounds++ < 16) {
        std::vector<Component*> comps;
        // Swapped out so that hooks append to the member list and not to the one being walked.
        comps.swap(destroyComps_);
        for (Component* c : comps) {
            Node* n = c->node_;
            // A component on a dying node is left to destroyNow, which would otherwise run its
            // onDestroy a second time.
            if (n->destroying_ || ancestorDestroying(n)) continue;
            if (c->live_) { c->live_ = false; c->onDisable(); }
            // A component that was never created gets no onDestroy.
            if (c->created_) c->onDestroy();
            auto& v = n->components_;
            for (auto it = v.begin(); it != v.end(); ++it)
                if (it->get() == c) { v.erase(it); break; }
        }
        std::vector<Node*> nodes;
        nodes.swap(destroyNodes_);
        // If a parent and its child are both queued, only the parent is kept here, since deleting
        // it deletes the child as well. The choice is made before any deletion because it reads
        // the parent links.
        std::vector<Node*> tops;
        for (Node* n : nodes)
            if (!ancestorDestroying(n)) tops.push_back(n);
        for (Node* n : tops) {
            if (Node* p = n->parent_) {
                auto& s = p->children_;
                s.erase(std::remove(s.begin(), s.end(), n), s.end());
                n->parent_ = nullptr;
                if (n->activeInHierarchy_) deactivateTree(*n);
                destroyNow(n);
                continue;
            }
            std::unique_ptr<Node> owned;
            auto take = [&](std::vector<std::unique_ptr<Node>>& v) {
                for (auto it = v.begin(); it != v.end(); ++it)
                    if (it->get() == n) { owned = std::move(*it); v.erase(it); return true; }
                return false;
            };
            if (!(scene_ && take(scene_->roots))) take(kept_);
            if (n->activeInHierarchy_) deactivateTree(*n);
            // Ownership is released to destroyNow, which deletes the node.
            destroyNow(owned ? owned.release() : n);
        }
    }
}

void Engine::destroyNow(Node* n) {
    // n is detached from its parent and no longer owned by anyone.
    if (n->activeInHierarchy_) deactivateTree(*n);
    std::vector<Component*> comps;
    // Gathers the components of the whole subtree, parents before children. The onDestroy hooks
    // run before anything is freed, so a hook can still reach the other nodes of the tree.
    collectCreated(*n, comps);
    for (Component* c : comps) {
        c->destroying_ = true;
        if (c->created_) c->onDestroy();
    }
    delete n;
}

void Engine::keep(Node* n) {
    // Keeping applies to the whole tree, since the lists own roots only.
    Node* r = n->root();
    if (r->persistent_) return;
    if (scene_) {
        for (auto it = scene_->roots.begin(); it != scene_->roots.end(); ++it)
            if (it->get() == r) {
                // The owning pointer moves but the node's address does not, so r stays valid. The
                // loop must end after the erase, which invalidates the iterator.
                kept_.push_back(std::move(*it));
                scene_->roots.erase(it);
                break;
            }
    }
    std::vector<Node*> stack{r};
    while (!stack.empty()) {
        Node* m = stack.back();
        stack.pop_back();
        m->persistent_ = true;
        m->scene_ = nullptr;
        for (Node* c : m->children_) stack.push_back(c);
    }
}

std::unique_ptr<Node> Engine::takeRoot(Node* n) {
    auto take = [&](std::vector<std::unique_ptr<Node>>& v) -> std::unique_ptr<Node> {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == n) {
                std::unique_ptr<Node> owned = std::move(*it);
                v.erase(it);
                return owned;
            }
        return nullptr;
    };
    if (scene_)
        if (auto o = take(scene_->roots)) return o;
    // Null when neither list holds the node.
    return take(kept_);
}

// Appends without clearing. Scene roots come before kept ones, so find prefers the live scene.
void Engine::roots(std::vector<Node*>& out) const {
    if (scene_)
        for (auto& r : scene_->roots) out.push_back(r.get());
    for (auto& r : kept_) out.push_back(r.get());
}

namespace {
// Depth first, with the node itself tested before its children.
Node* findByName(Node& n, std::string_view name) {
    if (n.name() == name) return &n;
    for (std::size_t i = 0; i < n.childCount(); ++i)
        if (Node* f = findByName(*n.child(i), name)) return f;
    return nullptr;
}
}  // namespace

Node* Engine::find(std::string_view p) const {
    std::vector<Node*> rs;
    roots(rs);
    // A leading slash means a path from a root: "/hud/score" looks for "score" below a root named
    // "hud", and "/hud" gives the root itself. Roots sharing a name are tried in turn until one
    // holds the rest of the path.
    if (!p.empty() && p[0] == '/') {
        p.remove_prefix(1);
        std::size_t slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        for (Node* r : rs)
            if (r->name() == first)
                if (Node* f = r->find(rest)) return f;
        return nullptr;
    }
    // Without the slash, the whole text is one node name, looked for at any depth.
    for (Node* r : rs)
        if (Node* f = findByName(*r, p)) return f;
    return nullptr;
}

}  // namespace rb
