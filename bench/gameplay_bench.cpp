// The gameplay scene: frame cost headless (logic and physics, no drawing) on level 1 and
// on the heaviest layout with the route driver at the wheel, heap allocations per steady
// frame, the HUD's own frame, the scene's load time, and the frame in a real 1280x720 GL
// context.
//   gameplay_bench                                  (headless figures)
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 gameplay_bench   (the window figure on llvmpipe too)
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"
#include "bench/window_bench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "game/flow/DriveHud.h"
#include "game/flow/GameManager.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/SaveData.h"
#include "game/register.h"
#include "game/vehicle/CarDamage.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

// CPU time of every thread of the process (llvmpipe's shader threads included): the work a
// frame costs, which a machine loaded by others changes less than the wall time.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Session {
    rbbench::TempFolder dir{"gameplay"};
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;

    ~Session() {
        rt.reset();
        window.reset();
    }
    // Boot scene (for the ad manager), then the gameplay scene on the level, driven by
    // the route driver so the physics has a moving vehicle to work on.
    bool start(benchmark::State& state, int level, bool withWindow) {
        std::string err;
        if (withWindow) {
            if (!rbbench::openWindow(state, window)) return false;
        }
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = !withWindow;
        o.dataDir = dir.data();
        rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) {
            state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
            return false;
        }
        // Counting fragments puts the driver's shaders in another variant (an occlusion
        // query is on): on from the start, so they are built before the measured frames.
        if (withWindow) rb::RenderSystem::instance()->countFragments(true);
        chooseLevel(level);
        setLaunchChoices(-1, true);
        frame();
        if (!restart()) {
            state.SkipWithError("the gameplay scene did not start a run");
            return false;
        }
        return true;
    }
    bool restart() {
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        for (int i = 0; i < 120; ++i) frame();  // settle on the springs, get going
        return GameManager::Instance && GameManager::Instance->car && !SaveData::IsGameCompleted && !SaveData::IsGameFailed;
    }
    void frame() {
        rt->engine().frame(1.0 / 60.0);
        if (window) glFinish();  // time the GPU work too, not just its submission
    }
};

// Frames while the route driver is on the course: a finished or failed run is started
// again outside the timing, so no figure comes from a car parked at the finish.
void measure(benchmark::State& state, Session& s) {
    long long allocs = 0, frames = 0, restarts = 0;
    double fragments = 0, shadowFragments = 0, cpuMs = 0;
    rb::RenderSystem* render = s.window ? rb::RenderSystem::instance() : nullptr;
    rbbench::traceAllocations(true);
    for (auto _ : state) {
        if (SaveData::IsGameCompleted || SaveData::IsGameFailed) {
            state.PauseTiming();
            rbbench::traceAllocations(false);
            if (!s.restart()) {
                state.SkipWithError("the gameplay scene did not restart");
                break;
            }
            ++restarts;
            rbbench::traceAllocations(true);
            state.ResumeTiming();
        }
        long long before = rbbench::allocations();
        double c0 = processCpuMs();
        s.frame();
        cpuMs += processCpuMs() - c0;
        rbbench::frameAllocations(frames, rbbench::allocations() - before);
        allocs += rbbench::allocations() - before;
        ++frames;
        if (render) {
            fragments += double(render->stats().fragments);
            shadowFragments += double(render->stats().shadowFragments);
        }
    }
    rbbench::traceAllocations(false);
    if (render) render->countFragments(false);
    if (!frames) return;
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["restarts"] = double(restarts);
    state.counters["all_threads_cpu_ms"] = cpuMs / double(frames);
    if (render) {
        rb::Vec2 px = rb::screenSize();
        state.counters["frags_per_px"] = fragments / double(frames) / double(px.x * px.y);
        state.counters["shadow_Mpx"] = shadowFragments / double(frames) / 1e6;
        state.counters["draw_calls"] = render->stats().drawCalls;
    }
}

void BM_GameplayFrameHeadless(benchmark::State& state) {
    Session s;
    if (!s.start(state, static_cast<int>(state.range(0)), false)) return;
    measure(state, s);
}
// Level 1, level 9 (the longest of the first ten) and level 50, the heaviest layout (the
// most pieces).
BENCHMARK(BM_GameplayFrameHeadless)->Arg(1)->Arg(9)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(2);
// The same while the route driver is still on its way (completed=0): 6000 frames are
// 100 s of level 50's 128 s route and of level 45's 110 s.
BENCHMARK(BM_GameplayFrameHeadless)->Name("BM_GameplayFrameHeadlessDriving")->Arg(50)->Arg(45)
    ->Unit(benchmark::kMicrosecond)->Iterations(6000);

// The HUD's own frame (speed readout, key plates) on level 1, with the plates shown: the
// key map is looked up when it changes, not each frame.
void BM_DriveHudFrame(benchmark::State& state) {
    Session s;
    if (!s.start(state, 1, false)) return;
    rb::Node* node = rb::findNode("/Canvas/HUD");
    DriveHud* hud = node ? node->get<DriveHud>() : nullptr;
    if (!hud) {
        state.SkipWithError("no DriveHud on /Canvas/HUD");
        return;
    }
    for (auto _ : state) hud->onFrame();
}
BENCHMARK(BM_DriveHudFrame)->Unit(benchmark::kNanosecond)->MinTime(1);

void BM_GameplaySceneLoad(benchmark::State& state) {
    Session s;
    if (!s.start(state, static_cast<int>(state.range(0)), false)) return;
    for (auto _ : state) {
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        // The load runs at the end of this frame, then the new scene's first frame.
        auto t0 = std::chrono::steady_clock::now();
        s.frame();
        s.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_GameplaySceneLoad)->Arg(9)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The first load in a fresh runtime: the layout's template, its terrain mesh and collider
// are read and built, not taken from the cache as on a reload.
void BM_GameplaySceneColdLoad(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        std::string err;
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = true;
        o.dataDir = s.dir.data();
        s.rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!s.rt || !s.rt->engine().start(errors)) { state.SkipWithError("no runtime"); return; }
        chooseLevel(static_cast<int>(state.range(0)));
        s.frame();
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        auto t0 = std::chrono::steady_clock::now();
        s.frame();
        s.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_GameplaySceneColdLoad)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GameplayWindowFrame(benchmark::State& state) {
    Session s;
    if (!s.start(state, static_cast<int>(state.range(0)), true)) return;
    measure(state, s);
}
// Level 1, level 3 (night); the heaviest day layout (50) and night layout (45).
BENCHMARK(BM_GameplayWindowFrame)->Arg(1)->Arg(3)->Arg(50)->Arg(45)->Unit(benchmark::kMillisecond)->MinTime(3);

// Frames from the end of a run on: the caption, the panel opening and its counters
// stepping up, with the interstitial over it; what a frame allocates there.
void panelFrames(benchmark::State& state, Session& s) {
    long long allocs = 0, frames = 0;
    rbbench::traceAllocations(true);
    for (auto _ : state) {
        long long before = rbbench::allocations();
        s.frame();
        rbbench::frameAllocations(frames, rbbench::allocations() - before);
        allocs += rbbench::allocations() - before;
        ++frames;
    }
    rbbench::traceAllocations(false);
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
}

// After the finish of level 1.
void BM_GameplayWindowWinPanel(benchmark::State& state) {
    Session s;
    if (!s.start(state, 1, true)) return;
    for (int i = 0; i < 60 * 120 && !SaveData::IsGameCompleted; ++i) s.frame();
    if (!SaveData::IsGameCompleted) {
        state.SkipWithError("the route driver did not finish level 1");
        return;
    }
    panelFrames(state, s);
}
// Six seconds: the panel opens 1 s after the finish and counts up for 4 s.
BENCHMARK(BM_GameplayWindowWinPanel)->Unit(benchmark::kMillisecond)->Iterations(360);

// After a wreck on level 1, a few seconds into the drive: the caption, then the fail
// panel with its interstitial.
void BM_GameplayWindowFailPanel(benchmark::State& state) {
    Session s;
    if (!s.start(state, 1, true)) return;
    auto* damage = GameManager::Instance->car->get<CarDamage>();
    if (!damage) {
        state.SkipWithError("the car has no damage component");
        return;
    }
    for (int i = 0; i < 60 && !SaveData::IsGameFailed; ++i) damage->impact(20);  // hard hits until it wrecks
    if (!SaveData::IsGameFailed) {
        state.SkipWithError("the car did not wreck");
        return;
    }
    panelFrames(state, s);
}
// The panel follows the wreck by one second; four seconds of it.
BENCHMARK(BM_GameplayWindowFailPanel)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
