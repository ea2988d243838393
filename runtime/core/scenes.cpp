// The build list, scene loads (at once and spread over frames), unloads.
#include "runtime/core/engine.h"

#include "runtime/core/async_load.h"
#include "runtime/core/loader.h"

namespace rb {

bool Engine::start(std::vector<LoadError>& errors, int firstScene) {
    // Scheduling by member cannot be checked by the compiler against the registry.
    std::vector<std::string> unregistered = unregisteredScheduledMembers();
    for (std::string& m : unregistered) errors.push_back({"operations", "", std::move(m)});
    if (!unregistered.empty()) return false;
    SceneLoader loader(*this, errors);
    if (!cfg_.scenes.empty()) buildList_ = cfg_.scenes;
    else if (!loader.readBuildList(cfg_.buildList, buildList_)) return false;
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
    // The scene's nodes were the only users: a spawned copy never points at its template.
    dropOnDemandTemplates();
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

}  // namespace rb
