// The rewards' panels left idle on the headless menu: frame time and heap allocations
// per frame while the daily countdown runs on screen, and while the main panel's
// promotion tile rotates.
//   rewards_bench
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "game/menu/MainMenu.h"
#include "game/register.h"
#include "platform/engine/ui.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

struct Temp {
    fs::path dir;
    Temp() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("ridgeback-rewards-bench-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    ~Temp() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

constexpr int kMenu = 1;

// Runs the menu headless; open lists the controls pressed before measuring.
void idleFrames(benchmark::State& state, std::initializer_list<const char*> open) {
    Temp t;
    registerGameTypes();
    rb::RuntimeOptions o;
    o.headless = true;
    o.dataDir = (t.dir / "data").string();
    std::string err;
    auto rt = rb::Runtime::create(o, err);
    std::vector<rb::LoadError> errors;
    if (!rt || !rt->engine().start(errors, kMenu) || !errors.empty()) {
        state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
        return;
    }
    rb::Engine& e = rt->engine();
    e.frame(1.0 / 60);
    for (const char* path : open) {
        rb::Node* n = rb::findNode(path);
        if (!n || !rb::ui().click(*n)) {
            state.SkipWithError(path);
            return;
        }
        e.frame(1.0 / 60);
    }
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);  // settle: first ticks, caches
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        const long long a0 = rbbench::allocations();
        e.frame(1.0 / 60);
        allocs += rbbench::allocations() - a0;
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(allocs) / double(frames) : 0;
}

// The daily panel after a collection: "23:59:59" counting down once a second.
void BM_DailyCountdownIdle(benchmark::State& state) {
    idleFrames(state, {"/Canvas/menu_panel/MoreCoinsButton", "/Canvas/moreCoins/DailyRewardButton",
                       "/Canvas/dailyReward_panel/CollectButton", "/Canvas/dailyRewardReward_panel/OkButton"});
}
BENCHMARK(BM_DailyCountdownIdle)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The main panel with the promotion tile picking a picture every 7.5 s.
void BM_PromoTileIdle(benchmark::State& state) { idleFrames(state, {}); }
BENCHMARK(BM_PromoTileIdle)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
