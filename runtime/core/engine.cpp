// Engine lifetime, its systems, and the free functions of platform/ that reach it.
#include "runtime/core/engine.h"

#include "runtime/core/async_load.h"
#include "runtime/core/sequence_pool.h"
#include "runtime/core/service.h"

namespace rb {

namespace {
Engine* g_engine = nullptr;
}

// ---- free functions of platform/ ----
namespace {
Engine& live(const char* accessor) { return serviceOrStop(g_engine, accessor); }
}  // namespace

Scenes& scenes() { return live("scenes"); }
App& app() { return live("app"); }
Time& time() { return live("time").timeState(); }
Random& random() { return live("random").rng(); }

Node* spawn(const Template& t) {
    return live("spawn").spawnTree(t.root(), nullptr, true, {}, {}, false);
}
Node* spawn(const Template& t, Vec3 position, Quat rotation, Node* parent) {
    return live("spawn").spawnTree(t.root(), parent, false, position, rotation, false);
}
Node* spawn(const Template& t, Node* parent) {
    return live("spawn").spawnTree(t.root(), parent, true, {}, {}, true);
}
Node* clone(const Node& n, Node* parent) {
    return live("clone").spawnTree(n, parent, true, {}, {}, parent != nullptr);
}
void destroy(Node* n) { if (n) live("destroy").destroyLater(n); }
void destroy(Component* c) { if (c) live("destroy").destroyLater(c); }
void keepAcrossLoads(Node* n) { if (n) live("keepAcrossLoads").keep(n); }
Node* findNode(std::string_view p) { return live("findNode").find(p); }
void rootNodes(std::vector<Node*>& out) { live("rootNodes").roots(out); }

namespace detail {
double gameTimeNow() { return live("time").timeState().time(); }
double realTimeNow() { return live("time").timeState().unscaledTime(); }
std::uint64_t frameNow() { return live("time").timeState().frameCount(); }
}  // namespace detail

Engine* Engine::current() { return g_engine; }

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)) {
    // Components, the scheduler and the systems find their engine through this one pointer:
    // a second live engine would take the first one's components over, and the first one's
    // shutdown would then write through freed memory. One engine per process.
    if (g_engine) {
        std::fprintf(stderr, "rb::Engine created while another one is alive: end the first one first\n");
        std::fflush(stderr);
        std::abort();
    }
    g_engine = this;
    random_.reseed(cfg_.seed);
    live_.reserve(4096);
    invocations_.reserve(256);
    due_.reserve(256);
    seqs_.reserve(64);
    // Room for every slot on the free list from the start, so the first sequence of a
    // run (the win or fail panel's) allocates nothing either.
    freeSeqs_.reserve(seqs_.capacity());
    sequencePool().reserve(SequencePool::kDefaultBlocks);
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
    if (!isWebLink(url)) {
        logWarn("links", "not a web link, not opened: " + std::string(url));
        return;
    }
    openedUrls.emplace_back(url);
    logInfo("links", std::string("open ") + std::string(url));
    if (urlOpener) urlOpener(url);
}

}  // namespace rb
