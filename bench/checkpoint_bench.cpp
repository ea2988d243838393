// The checkpoint arena: frame cost headless (logic, AI and physics) with the bot driving
// the player's car and all six traffic cars on the roads, heap allocations per steady
// frame, the gameplay scene's load time in mode 1, and the frame in a real 1280x720 GL
// context with the minimap on and off.
//   checkpoint_bench                                                  (headless figures)
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 checkpoint_bench      (the window figures)
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/window_bench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "game/flow/GameManager.h"
#include "game/flow/Mode2.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/SaveData.h"
#include "game/register.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

struct Session {
    fs::path dir;
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;

    Session() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("ridgeback-checkpoint-bench-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    ~Session() {
        rt.reset();
        window.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Boot scene (for the ad manager), then the gameplay scene in checkpoint mode with the
    // bot driving and every traffic car let in, on a run that does not run out.
    bool start(benchmark::State& state, bool withWindow) {
        std::string err;
        if (withWindow) {
            if (!rbbench::openWindow(state, window)) return false;
        }
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = !withWindow;
        o.dataDir = (dir / "data").string();
        rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) {
            state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
            return false;
        }
        SaveData::Level_Selected = 1;
        SaveData::Mode_Selected = 1;
        LaunchOptions::autodrive = true;
        frame();
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        for (int i = 0; i < 5; ++i) frame();  // past the checkpoint's first frame and placement
        GameManager* gm = GameManager::Instance;
        if (!gm || !gm->car || !gm->mode2Checkpoint) {
            state.SkipWithError("the gameplay scene did not start a checkpoint run");
            return false;
        }
        gm->mode2Checkpoint->get<Mode2>()->timeLeft = 1e5f;
        for (rb::Node* c : gm->AICars) c->setActive(true);
        for (int i = 0; i < 240; ++i) frame();  // everyone settled and on the move
        return true;
    }
    void frame() {
        rt->engine().frame(1.0 / 60.0);
        if (window) glFinish();  // time the GPU work too, not just its submission
    }
};

void measure(benchmark::State& state, Session& s) {
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        long long before = rbbench::allocations();
        s.frame();
        allocs += rbbench::allocations() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["totalCP"] = GameManager::totalCP;
}

void BM_ArenaFrameHeadless(benchmark::State& state) {
    Session s;
    if (!s.start(state, false)) return;
    measure(state, s);
}
BENCHMARK(BM_ArenaFrameHeadless)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_ArenaSceneLoad(benchmark::State& state) {
    Session s;
    if (!s.start(state, false)) return;
    for (auto _ : state) {
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        // The load runs at the end of this frame, then the new scene's first frame.
        auto t0 = std::chrono::steady_clock::now();
        s.frame();
        s.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_ArenaSceneLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The first load in a fresh runtime: the arena template, its meshes and textures read
// and parsed from disk, nothing cached.
void BM_ArenaSceneLoadCold(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        std::string err;
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = true;
        o.dataDir = (s.dir / "data").string();
        s.rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!s.rt || !s.rt->engine().start(errors)) {
            state.SkipWithError("no runtime");
            return;
        }
        SaveData::Level_Selected = 1;
        SaveData::Mode_Selected = 1;
        LaunchOptions::autodrive = false;
        s.frame();
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        auto t0 = std::chrono::steady_clock::now();
        s.frame();
        s.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_ArenaSceneLoadCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Arg 1: minimap on; 0: off (its camera and frame switched off).
void BM_ArenaWindowFrame(benchmark::State& state) {
    Session s;
    if (!s.start(state, true)) return;
    if (state.range(0) == 0 && GameManager::Instance->MiniMap) GameManager::Instance->MiniMap->setActive(false);
    s.frame();
    measure(state, s);
    state.counters["draw_calls"] = rb::RenderSystem::instance()->stats().drawCalls;
}
BENCHMARK(BM_ArenaWindowFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
