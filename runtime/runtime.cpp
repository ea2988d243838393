/*
 * Puts a process's runtime together and takes it down again. Runtime::create registers the types
 * and script verbs, opens the store, builds the engine on it and adds the systems in a fixed
 * order. The engine receives ownership of the systems, while Runtime keeps the store and plain
 * pointers to the input and UI systems. The store, ads, Android and analytics services are also
 * published through process-wide setters, which is why only one runtime may live at a time.
 */
#include "runtime/runtime.h"

#include "runtime/input/input_state.h"
#include "runtime/services/ads/ads_system.h"
#include "runtime/services/analytics/analytics_log.h"
#include "runtime/services/android/android_desktop.h"
#include "runtime/services/links.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/services/script.h"
#include "runtime/store/data_dir.h"
#include "runtime/store/sqlite_store.h"
#include "runtime/store/store_service.h"
#include "runtime/ui/ui_system.h"
#include "runtime/packages/packages.h"
#include "runtime/physics/physics_world.h"
#include "runtime/audio/audio_system.h"

#ifndef RB_CONTENT_DIR
#define RB_CONTENT_DIR "content"
#endif

namespace rb {

std::string defaultContentDir() { return RB_CONTENT_DIR; }

namespace {
// Null means no hook is set, and create() then skips the call.
void (*g_gameStateReset)() = nullptr;
}

void setGameStateReset(void (*reset)()) { g_gameStateReset = reset; }

namespace {
// `print audio`: whether the game's sounds are held and how many are sounding.
void registerAudioProbe() {
    registerScriptProbe("audio", [](const ScriptContext& c) {
        AudioSystem* a = AudioSystem::current();
        if (!a) {
            // With no audio system the probe still answers, with held as null, so a script can
            // tell this from sounds that are not held.
            c.probe("audio", "\"held\":null,\"sounding\":0");
            return true;
        }
        c.probe("audio", std::string("\"held\":") + (a->held() ? "true" : "false") +
                             ",\"sounding\":" + std::to_string(a->soundingCount()));
        return true;
    });
}
}  // namespace

void registerRuntimeTypes() {
    static bool done = false;
    // Each create() calls this, so the flag keeps a second runtime in the same process from
    // registering everything again.
    if (done) return;
    done = true;
    UiSystem::registerTypes();
    registerRenderTypes();
    registerCoreScriptVerbs();
    registerUiScriptVerbs();
    registerLinkProbes();
    registerAudioProbe();
    registerAudioTypes();
    registerAdTypes();
    registerAdScriptVerbs();
    registerAndroidScriptVerbs();
    registerPackageTypes();
    PhysicsSystem::registerTypes();
}

std::unique_ptr<Runtime> Runtime::create(const RuntimeOptions& opt, std::string& error) {
    // One runtime per process: the services below are process-wide.
    if (Engine::current()) {
        error = "a runtime is already alive in this process: end it before creating another";
        return nullptr;
    }
    registerRuntimeTypes();
    // Runs after the check for a live engine, so game state is never reset under a running one,
    // and before the new engine exists.
    if (g_gameStateReset) g_gameStateReset();
    std::unique_ptr<Runtime> rt(new Runtime());
    EngineConfig cfg;
    cfg.contentDir = opt.contentDir.empty() ? defaultContentDir() : opt.contentDir;
    cfg.dataDir = resolveDataDir(opt.dataDir);
    cfg.headless = opt.headless;
    cfg.seed = opt.seed;
    // An empty option leaves the build list that EngineConfig starts with.
    if (!opt.buildList.empty()) cfg.buildList = opt.buildList;
    cfg.scenes = opt.scenes;
    rt->store_ = SqliteStore::open(cfg.dataDir + "/" + kStoreFileName, &rt->storeReport_);
    // Returning here destroys a Runtime with neither store nor engine, which is why the destructor
    // tests store_.
    if (!rt->store_) {
        error = "cannot open the store in " + cfg.dataDir;
        return nullptr;
    }
    // Published before the engine and systems are constructed, so one that asks for the active
    // store meanwhile finds it.
    setActiveStore(rt->store_.get());
    rt->engine_ = std::make_unique<Engine>(cfg);
    rt->engine_->setStore(rt->store_.get());
    installLinkOpener(*rt->engine_);
    auto input = std::make_unique<InputState>();
    // The plain pointer is taken before the move, which empties the unique_ptr; the same goes for
    // ui, ads, android and analytics below.
    rt->input_ = input.get();
    rt->engine_->addSystem(std::move(input));
    rt->engine_->addSystem(std::make_unique<PhysicsSystem>());
    // 3D first, then the UI on top of it (overlays added later draw over both).
    rt->engine_->addSystem(std::make_unique<RenderSystem>(cfg.headless));
    auto ui = std::make_unique<UiSystem>();
    rt->ui_ = ui.get();
    rt->engine_->addSystem(std::move(ui));
    // Headless runs never look for a sound card: they mix into memory.
    AudioDeviceOptions audioOpt = AudioSystem::defaultOptions();
    if (cfg.headless) audioOpt.preferDevice = false;
    rt->engine_->addSystem(std::make_unique<AudioSystem>(audioOpt));
    // Ads: content/config/ads.json; the app may configure() another file before start.
    std::vector<LoadError> adsErrors;
    AdsConfig adsConfig = loadContentAdsConfig(cfg.contentDir, adsErrors);
    // The load errors travel into the ads system, whereas the Android ones are logged right here.
    auto ads = std::make_unique<AdsSystem>(std::move(adsConfig), std::move(adsErrors), cfg.seed, cfg.headless);
    setActiveAds(ads.get());
    rt->engine_->addSystem(std::move(ads));
    // Android services: content/config/android.json lists the installed packages.
    std::vector<LoadError> androidErrors;
    auto android = std::make_unique<AndroidDesktop>(loadContentAndroidConfig(cfg.contentDir, androidErrors), cfg.headless);
    for (const LoadError& e : androidErrors) logError("android", e.str());
    setActiveAndroid(android.get());
    rt->engine_->addSystem(std::move(android));
    auto analytics = std::make_unique<AnalyticsLog>(cfg.dataDir);
    setActiveAnalytics(analytics.get());
    rt->engine_->addSystem(std::move(analytics));
    return rt;
}

Runtime::~Runtime() {
    // The engine goes first, while the store is still open and active. Pending writes are
    // committed after that, so they include what was written during the engine's teardown, and the
    // active pointer is cleared before the store it refers to is destroyed.
    engine_.reset();
    if (store_) store_->commitPending();
    setActiveStore(nullptr);
    store_.reset();
}

}  // namespace rb
