#include "runtime/core/engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "runtime/core/clone.h"
#include "runtime/core/loader.h"

namespace rb {

namespace {
Engine* g_engine = nullptr;
}

AssetLoaders& assetLoaders() {
    static AssetLoaders l;
    return l;
}

// ---- free functions of platform/ ----
Scenes& scenes() { return *Engine::current(); }
App& app() { return *Engine::current(); }
Time& time() { return Engine::current()->timeState(); }
Random& random() { return Engine::current()->rng(); }

Node* spawn(const Template& t) {
    const Node& r = t.root();
    return Engine::current()->spawnTree(r, nullptr, true, {}, {}, false);
}
Node* spawn(const Template& t, Vec3 position, Quat rotation, Node* parent) {
    return Engine::current()->spawnTree(t.root(), parent, false, position, rotation, false);
}
Node* spawn(const Template& t, Node* parent) {
    return Engine::current()->spawnTree(t.root(), parent, true, {}, {}, true);
}
Node* clone(const Node& n, Node* parent) {
    return Engine::current()->spawnTree(n, parent, true, {}, {}, parent != nullptr);
}
void destroy(Node* n) { if (n) Engine::current()->destroyLater(n); }
void destroy(Component* c) { if (c) Engine::current()->destroyLater(c); }
void keepAcrossLoads(Node* n) { if (n) Engine::current()->keep(n); }
Node* findNode(std::string_view p) { return Engine::current()->find(p); }
void rootNodes(std::vector<Node*>& out) { Engine::current()->roots(out); }

namespace detail {
double gameTimeNow() { return Engine::current()->timeState().time(); }
double realTimeNow() { return Engine::current()->timeState().unscaledTime(); }
std::uint64_t frameNow() { return Engine::current()->timeState().frameCount(); }
}  // namespace detail

// ---- async loads ----
class Engine::AsyncLoadImpl final : public AsyncLoad {
public:
    int position = -1;
    int stage = 0;
    float prog = 0;
    bool done = false;
    std::unique_ptr<Scene> built;
    float progress() const override { return prog; }
    bool isDone() const override { return done; }
};

Engine* Engine::current() { return g_engine; }

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)) {
    g_engine = this;
    random_.reseed(cfg_.seed);
    live_.reserve(4096);
    invocations_.reserve(256);
    due_.reserve(256);
    seqs_.reserve(64);
}

Engine::~Engine() {
    unloadScene();
    while (!kept_.empty()) {
        std::unique_ptr<Node> n = std::move(kept_.back());
        kept_.pop_back();
        Node* raw = n.release();
        destroyNow(raw);
    }
    // Assets first: a GPU texture or sound buffer must go while its device still exists.
    templates_.clear();
    assets_.clear();
    for (auto& s : systems_) s->shutdown();
    systems_.clear();
    if (g_engine == this) g_engine = nullptr;
}

void Engine::addSystem(std::unique_ptr<EngineSystem> s) { systems_.push_back(std::move(s)); }
void Engine::addSystemFirst(std::unique_ptr<EngineSystem> s) { systems_.insert(systems_.begin(), std::move(s)); }

const std::string& Engine::activeName() const {
    static const std::string none;
    return scene_ ? scene_->name : none;
}

void Engine::openUrl(std::string_view url) {
    openedUrls.emplace_back(url);
    logInfo("links", std::string("open ") + std::string(url));
    if (urlOpener) urlOpener(url);
}

bool Engine::start(std::vector<LoadError>& errors, int firstScene) {
    SceneLoader loader(*this, errors);
    if (!loader.readBuildList(cfg_.buildList, buildList_)) return false;
    if (firstScene < 0 || firstScene >= count()) {
        errors.push_back({cfg_.buildList, "", "no scene at build position " + std::to_string(firstScene)});
        return false;
    }
    auto s = buildScene(firstScene, errors);
    if (!s) return false;
    activateNewScene(std::move(s));
    return true;
}

std::unique_ptr<Scene> Engine::buildScene(int position, std::vector<LoadError>& errors) {
    if (position < 0 || position >= count()) {
        errors.push_back({cfg_.buildList, "", "no scene at build position " + std::to_string(position)});
        return nullptr;
    }
    auto s = std::make_unique<Scene>();
    s->position = position;
    s->file = buildList_[static_cast<std::size_t>(position)];
    SceneLoader loader(*this, errors);
    if (!loader.loadScene(s->file, s->name, s->roots)) return nullptr;
    return s;
}

void Engine::activateNewScene(std::unique_ptr<Scene> s) {
    scene_ = std::move(s);
    // Attach every component in tree order, then run the creation hooks.
    std::vector<Node*> stack;
    for (auto it = scene_->roots.rbegin(); it != scene_->roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->scene_ = scene_.get();
        n->prototype_ = false;
        for (auto& c : n->components_) attach(*c, *n, c->type());
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto& r : scene_->roots) r->refreshActive(true);
    // A creation hook may keep its root across loads, which takes it out of this list.
    std::vector<Node*> rootsNow;
    rootsNow.reserve(scene_->roots.size());
    for (auto& r : scene_->roots) rootsNow.push_back(r.get());
    for (Node* r : rootsNow)
        if (r->activeInHierarchy()) activateTree(*r);
    for (auto& sys : systems_) sys->sceneLoaded();
    if (onSceneActive) onSceneActive(scene_->position, scene_->name);
}

void Engine::unloadScene() {
    if (!scene_) return;
    for (auto& sys : systems_) sys->sceneUnloading();
    // Disable everything first, then destroy, so no disabled hook sees a half-gone scene.
    for (auto& r : scene_->roots)
        if (r->activeInHierarchy()) deactivateTree(*r);
    while (!scene_->roots.empty()) {
        Node* raw = scene_->roots.back().release();
        scene_->roots.pop_back();
        raw->parent_ = nullptr;
        raw->scene_ = nullptr;
        destroyNow(raw);
    }
    scene_.reset();
}

void Engine::load(int position) { pendingLoad_ = position; }

AsyncLoad& Engine::loadAsync(int position) {
    if (async_) return *async_;
    async_ = std::make_unique<AsyncLoadImpl>();
    async_->position = position;
    return *async_;
}

void Engine::doAsyncStep() {
    AsyncLoadImpl& a = *async_;
    switch (a.stage) {
        case 0: a.prog = 0.1f; a.stage = 1; break;
        case 1: {
            std::vector<LoadError> errs;
            a.built = buildScene(a.position, errs);
            for (auto& e : errs) { logError("scene", e.str()); runtimeErrors.push_back(e); }
            a.prog = 0.9f;
            a.stage = a.built ? 2 : 3;
            break;
        }
        case 2:
            unloadScene();
            activateNewScene(std::move(a.built));
            a.prog = 1.0f;
            a.done = true;
            asyncDone_ = std::move(async_);
            break;
        default:
            a.prog = 1.0f;
            a.done = true;
            asyncDone_ = std::move(async_);
            break;
    }
}

void Engine::doLoad(int position) {
    std::vector<LoadError> errs;
    auto s = buildScene(position, errs);
    for (auto& e : errs) { logError("scene", e.str()); runtimeErrors.push_back(e); }
    if (!s) return;  // the current scene stays; the error is logged
    unloadScene();
    activateNewScene(std::move(s));
}

// ---- frame ----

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
    ++time_.frameCount_;  // a frame wait made before this frame ends in it
    time_.unscaledDelta_ = static_cast<float>(realDt);
    time_.delta_ = static_cast<float>(realDt * time_.scale_);
    time_.time_ += time_.delta_;
    time_.unscaledTime_ += realDt;

    runStarts();
    for (auto& s : systems_) s->readInput();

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
    forEachLive([](Component& c) { c.onAfterFrame(); });
    for (auto& s : systems_) s->afterFrameSteps();
    for (auto& s : systems_) s->render();
    flushDestroys();
    for (auto& s : systems_) s->endFrame();

    if (async_) doAsyncStep();
    else if (asyncDone_ && asyncDone_->isDone()) asyncDone_.reset();
    if (pendingLoad_ >= 0) {
        int p = pendingLoad_;
        pendingLoad_ = -1;
        doLoad(p);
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

// ---- component table ----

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
    if (++gens_[slot] == 0) gens_[slot] = 1;
    c.id_ = {slot, gens_[slot]};
    live_.push_back(&c);
}

Component* Engine::resolve(ComponentId id) const {
    if (id.gen == 0 || id.slot >= slots_.size() || gens_[id.slot] != id.gen) return nullptr;
    return slots_[id.slot];
}

void Engine::componentDetached(Component& c) {
    stopSequences(c);
    for (auto& inv : invocations_)
        if (inv.comp == c.id_) inv.dead = true;
    if (c.id_.slot < slots_.size() && slots_[c.id_.slot] == &c) {
        slots_[c.id_.slot] = nullptr;
        ++gens_[c.id_.slot];
        freeSlots_.push_back(c.id_.slot);
    }
    for (auto& p : live_)
        if (p == &c) { p = nullptr; break; }
    for (auto& p : pendingStart_)
        if (p == &c) p = nullptr;
    c.id_ = {};
}

void Engine::activateTree(Node& n) {
    if (!n.activeInHierarchy_ || n.prototype_) return;
    for (std::size_t i = 0; i < n.components_.size(); ++i) {
        Component* c = n.components_[i].get();
        if (c->destroying_) continue;
        if (c->id_.gen == 0) attach(*c, n, c->type());
        if (!c->created_) {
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

// ---- trees ----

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

Node* Engine::spawnTree(const Node& src, Node* parent, bool useOwnPlacement, Vec3 pos, Quat rot,
                        bool keepLocal) {
    std::unique_ptr<Node> copy = cloneTree(src);
    Node* raw = copy.get();
    if (parent) {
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
    n->destroying_ = true;
    destroyNodes_.push_back(n);
}

void Engine::destroyLater(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;
    destroyComps_.push_back(c);
}

namespace {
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
    while ((!destroyNodes_.empty() || !destroyComps_.empty()) && rounds++ < 16) {
        std::vector<Component*> comps;
        comps.swap(destroyComps_);
        for (Component* c : comps) {
            Node* n = c->node_;
            if (n->destroying_ || ancestorDestroying(n)) continue;
            if (c->live_) { c->live_ = false; c->onDisable(); }
            if (c->created_) c->onDestroy();
            auto& v = n->components_;
            for (auto it = v.begin(); it != v.end(); ++it)
                if (it->get() == c) { v.erase(it); break; }
        }
        std::vector<Node*> nodes;
        nodes.swap(destroyNodes_);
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
            destroyNow(owned ? owned.release() : n);
        }
    }
}

void Engine::destroyNow(Node* n) {
    // n is detached from its parent and no longer owned by anyone.
    if (n->activeInHierarchy_) deactivateTree(*n);
    std::vector<Component*> comps;
    collectCreated(*n, comps);
    for (Component* c : comps) {
        c->destroying_ = true;
        if (c->created_) c->onDestroy();
    }
    delete n;
}

void Engine::keep(Node* n) {
    Node* r = n->root();
    if (r->persistent_) return;
    if (scene_) {
        for (auto it = scene_->roots.begin(); it != scene_->roots.end(); ++it)
            if (it->get() == r) {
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
    return take(kept_);
}

void Engine::roots(std::vector<Node*>& out) const {
    if (scene_)
        for (auto& r : scene_->roots) out.push_back(r.get());
    for (auto& r : kept_) out.push_back(r.get());
}

namespace {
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
    for (Node* r : rs)
        if (Node* f = findByName(*r, p)) return f;
    return nullptr;
}

// ---- templates and assets ----

Template* Engine::loadTemplate(const std::string& relPath, std::vector<LoadError>& errors) {
    auto it = templates_.find(relPath);
    if (it != templates_.end()) return it->second.get();
    if (std::find(templatesLoading_.begin(), templatesLoading_.end(), relPath) != templatesLoading_.end()) {
        errors.push_back({relPath, "", "template refers to itself"});
        return nullptr;
    }
    templatesLoading_.push_back(relPath);
    SceneLoader loader(*this, errors);
    std::unique_ptr<Node> root = loader.loadTemplateTree(relPath);
    templatesLoading_.pop_back();
    if (!root) return nullptr;
    auto t = std::make_unique<Template>();
    t->path_ = relPath;
    t->root_ = std::move(root);
    Template* raw = t.get();
    templates_[relPath] = std::move(t);
    return raw;
}

Asset* Engine::loadAsset(const std::string& typeName, const std::string& relPath, std::string& error) {
    std::string key = typeName + ":" + relPath;
    auto it = assets_.find(key);
    if (it != assets_.end()) {
        error = it->second->loadError();
        return it->second.get();
    }
    const AssetLoaders::Loader* l = assetLoaders().find(typeName);
    if (!l) {
        error = "no loader for assets of type " + typeName;
        return nullptr;
    }
    std::string full = cfg_.contentDir + "/" + relPath;
    std::unique_ptr<Asset> a = (*l)(full, relPath, error);
    if (!a) return nullptr;
    a->setPath(relPath);
    a->setLoadError(error);  // a loader may hand back a stand-in along with its error
    Asset* raw = a.get();
    assets_[key] = std::move(a);
    return raw;
}

// ---- scheduler ----

void Engine::schedule(Component& c, const OpInfo& op, const CallArg& arg, float delay) {
    if (c.id_.gen == 0) return;
    if (delay < 0) delay = 0;
    invocations_.push_back({time_.time_ + delay, order_++, c.id_, &op, arg, false});
}

void Engine::cancel(Component& c, std::string_view op) {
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
    }
    SeqSlot& s = seqs_[slot];
    s.h = h;
    s.owner = c.id_;
    if (++s.gen == 0) s.gen = 1;
    s.order = order_++;
    s.running = false;
    s.stopRequested = false;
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
    Sequence::Handle h = seqs_[slot].h;
    h.resume();
    SeqSlot& s = seqs_[slot];  // the table may have grown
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
    if (h.done() || s.stopRequested) freeSeq(slot);
}

void Engine::freeSeq(std::uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (!s.h) return;
    if (s.running) {
        s.stopRequested = true;  // destroyed once it yields
        return;
    }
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

void Engine::runScheduled() {
    const bool running = time_.scale_ > 0;
    const double now = time_.time_;
    const double realNow = time_.unscaledTime_;
    const std::uint64_t frame = time_.frameCount_;
    const std::uint64_t passStart = order_;
    due_.clear();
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
            if (!s.h || s.order != d.order) continue;
            auto& p = s.h.promise();
            if (p.wait == WaitKind::Condition && !p.condFn(p.cond)) continue;
            Component* owner = resolve(s.owner);
            if (!owner || owner->destroying_) { freeSeq(d.index); continue; }
            resumeSeq(d.index);
        } else {
            Invocation& inv = invocations_[d.index];
            if (inv.dead || inv.order >= passStart) continue;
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
