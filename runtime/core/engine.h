#pragma once
// The runtime's heart: owns the live scene, the kept nodes, the component table, the
// scheduler and the sequences, and runs the frame.
//
// Engine's work is split by purpose across runtime/core:
//   engine.cpp      lifetime, systems, the free functions of platform/ that reach it
//   scenes.cpp      build list, scene loads (at once or over frames), unloads
//   frame.cpp       the frame below, focus changes
//   components.cpp  component table (ids with generations) and lifecycle hooks
//   tree.cpp        node trees: spawn, keep across loads, find, deferred destroys
//   assets.cpp      template and asset caches
//   scheduler.cpp   calls scheduled by name and timed sequences
//
// Frame order (Engine::frame), one frame of realDt seconds:
//   1. Time advances: frame count, scaled and unscaled delta and clocks.
//   2. Start hooks of components enabled since the last frame.
//   3. Systems read input.
//   4. Fixed physics steps, as many as scaled time owes (capped); each step runs the
//      components' physics step, then each system's (wheels, world step, contacts).
//   5. Start hooks of components enabled during the physics steps.
//   6. Components' frame step.
//   7. Due scheduled calls and sequences, in due-time order (ties: scheduling order).
//   8. Systems present the frame (bodies that interpolate show their pose between the
//      last two steps), then components' after-frame step (cameras).
//   9. Systems after the frame steps, then systems render (3D, post effects, UI, overlays),
//      then systems after rendering (interpolated bodies back to their simulated pose).
//  10. Deferred destroys, then systems' end of frame.
//  11. One stage of a scene load spread over frames, then a pending scene load.
//  12. The component list is compacted.
// Systems run in the order they were added (Runtime::create: input, physics, render,
// UI, audio, ads, analytics).
//
// While the window is covered (a full-screen ad in front of the game, as another activity
// is on a phone) the game's loop stands still: steps 1 to 8 advance unscaled time only and
// run no start hook, physics step, frame step, scheduled call, sequence or after-frame
// step, and scene loads wait; systems still read input, render and end the frame, so the
// ad services run on the real clock. Covering is not a change of focus.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace rb {

struct LoadError {
    std::string file;
    std::string path;  // JSON pointer inside the file
    std::string message;
    std::string str() const { return file + ": " + (path.empty() ? "/" : path) + ": " + message; }
};

// A runtime area that takes part in the frame (physics, render, UI, audio, input...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void readInput() {}
    virtual void physicsStep(float /*dt*/) {}   // after the components' physics step
    // Before the after-frame steps; stepFraction in [0, 1) is how far the frame has got
    // from the last physics step toward the next.
    virtual void presentFrame(float /*stepFraction*/) {}
    virtual void afterFrameSteps() {}       // after frame, scheduled and after-frame steps
    virtual void render() {}
    virtual void afterRender() {}
    virtual void endFrame() {}              // after deferred destroys
    virtual void sceneUnloading() {}        // the live scene is about to be destroyed
    virtual void sceneLoaded() {}           // a new scene has been created
    virtual void focusChanged(bool /*focused*/) {}
    virtual void shutdown() {}
};

struct EngineConfig {
    std::string contentDir;
    std::string dataDir;
    bool headless = true;
    std::uint64_t seed = 1;
    std::string buildList = "scenes/build.json";
    std::vector<std::string> scenes;  // when given, the build list itself (no file read)
};

class Scene {
public:
    std::string name;
    std::string file;
    int position = -1;
    std::vector<std::unique_ptr<Node>> roots;
};

class AssetLoaders {
public:
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& fullPath,
                                                        const std::string& relPath,
                                                        std::string& error)>;
    void add(const std::string& typeName, Loader l) { loaders_[typeName] = std::move(l); }
    bool has(const std::string& typeName) const { return loaders_.count(typeName) != 0; }
    const Loader* find(const std::string& typeName) const {
        auto it = loaders_.find(typeName);
        return it == loaders_.end() ? nullptr : &it->second;
    }
private:
    std::map<std::string, Loader> loaders_;
};
AssetLoaders& assetLoaders();

class Engine final : public Scenes, public App {
public:
    explicit Engine(EngineConfig cfg);
    ~Engine() override;
    static Engine* current();

    const EngineConfig& config() const { return cfg_; }
    void addSystem(std::unique_ptr<EngineSystem> s);
    // Systems run in the order added; this one runs before all others.
    void addSystemFirst(std::unique_ptr<EngineSystem> s);
    template <class T> T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void setStore(Store* s) { store_ = s; }

    // Reads the build list and loads the scene at position 0 (or the given one).
    bool start(std::vector<LoadError>& errors, int firstScene = 0);
    // One frame of realDt seconds of unscaled time.
    void frame(double realDt);
    void setFocus(bool focused);
    // A full-screen ad covers the window: from the next frame the game holds (see above).
    void setCovered(bool covered) { covered_ = covered; }
    bool covered() const { return covered_; }

    // Scenes
    int count() const override { return static_cast<int>(buildList_.size()); }
    int activePosition() const override { return scene_ ? scene_->position : -1; }
    const std::string& activeName() const override;
    void load(int position) override;
    AsyncLoad& loadAsync(int position) override;
    Scene* scene() const { return scene_.get(); }
    // Called whenever a scene becomes active (for --log-scenes and tests).
    std::function<void(int, const std::string&)> onSceneActive;
    // Loading errors of scenes loaded while running are reported here.
    std::vector<LoadError> runtimeErrors;

    // App
    void quit() override { quitting_ = true; }
    bool quitting() const override { return quitting_; }
    void openUrl(std::string_view url) override;
    const std::string& dataDir() const override { return cfg_.dataDir; }
    const std::string& contentDir() const override { return cfg_.contentDir; }
    bool headless() const override { return cfg_.headless; }
    bool focused() const override { return focused_; }
    std::function<void(std::string_view)> urlOpener;  // set by the links service
    std::vector<std::string> openedUrls;

    Time& timeState() { return time_; }
    Random& rng() { return random_; }

    // Node trees
    Node* spawnTree(const Node& src, Node* parent, bool useOwnPlacement, Vec3 pos, Quat rot,
                    bool keepLocal);
    void destroyLater(Node* n);
    void destroyLater(Component* c);
    void keep(Node* n);
    void roots(std::vector<Node*>& out) const;
    Node* find(std::string_view nameOrPath) const;
    // Adds a root node to the live scene, or to the kept nodes when it is persistent.
    Node* addRoot(std::unique_ptr<Node> n);

    // Templates and assets, cached by path relative to the content folder.
    Template* loadTemplate(const std::string& relPath, std::vector<LoadError>& errors);
    // The same through a TemplateRef: kept only until the next scene load, unless a
    // plain load claims the file meanwhile.
    Template* loadTemplateOnDemand(const std::string& relPath, std::vector<LoadError>& errors);
    std::size_t templateCount() const { return templates_.size(); }
    Asset* loadAsset(const std::string& typeName, const std::string& relPath, std::string& error);

    // Component table (stable ids with generations).
    Component* resolve(ComponentId id) const;
    std::size_t liveComponentCount() const;

private:
    // Reached only through Component and Node, which keep the table and the scheduler
    // in step with their own state.
    friend class Component;
    friend class Node;
    // Releases ownership of a root of the live scene or of the kept nodes.
    std::unique_ptr<Node> takeRoot(Node* n);
    void attach(Component& c, Node& n, const TypeInfo& t);
    void activateTree(Node& n);        // created/enabled hooks where due
    void deactivateTree(Node& n);      // disabled hooks, sequences stopped
    void componentEnabledChanged(Component& c);
    void componentDetached(Component& c);
    void schedule(Component& c, const OpInfo& op, const CallArg& arg, float delay);
    void cancel(Component& c, std::string_view op);  // empty: every call
    bool scheduled(const Component& c, std::string_view op) const;
    SequenceHandle startSequence(Component& c, Sequence::Handle h);
    void stopSequence(SequenceHandle h);
    void stopSequences(const Component& c);

    struct Invocation {
        double due;
        std::uint64_t order;
        ComponentId comp;
        const OpInfo* op;
        CallArg arg;
        bool dead;
    };
    struct SeqSlot {
        Sequence::Handle h{};
        ComponentId owner{};
        std::uint32_t gen = 0;
        std::uint64_t order = 0;
        bool running = false;
        bool stopRequested = false;
    };
    struct DueItem {
        double due;
        std::uint64_t order;
        std::uint32_t index;
        bool isSeq;
    };
    class AsyncLoadImpl;

    void runStarts();
    void runScheduled();
    void resumeSeq(std::uint32_t slot);
    void freeSeq(std::uint32_t slot);
    void flushDestroys();
    void destroyNow(Node* n);
    void doLoad(int position);
    void doAsyncStep();
    void unloadScene();
    void dropOnDemandTemplates();
    void activateNewScene(std::unique_ptr<Scene> s);
    void forEachLive(void (*fn)(Component&));
    std::unique_ptr<Scene> buildScene(int position, std::vector<LoadError>& errors);

    EngineConfig cfg_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    Store* store_ = nullptr;
    Time time_;
    Random random_;
    double accumulator_ = 0;
    bool quitting_ = false;
    bool focused_ = true;
    bool covered_ = false;
    bool inPass_ = false;

    std::vector<std::string> buildList_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<Node>> kept_;
    int pendingLoad_ = -1;
    std::unique_ptr<AsyncLoadImpl> async_;
    std::unique_ptr<AsyncLoadImpl> asyncDone_;

    std::map<std::string, std::unique_ptr<Template>> templates_;
    std::map<std::string, std::unique_ptr<Asset>> assets_;
    std::vector<std::string> templatesLoading_;
    std::set<std::string> onDemand_;  // templates_ entries a scene load drops

    // Components in creation order; null where one was removed (compacted at frame end).
    std::vector<Component*> live_;
    std::vector<Component*> slots_;
    std::vector<std::uint32_t> gens_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Component*> pendingStart_;

    std::vector<Invocation> invocations_;
    std::vector<SeqSlot> seqs_;
    std::vector<std::uint32_t> freeSeqs_;
    std::vector<DueItem> due_;
    std::uint64_t order_ = 1;

    std::vector<Node*> destroyNodes_;
    std::vector<Component*> destroyComps_;
};

}  // namespace rb
