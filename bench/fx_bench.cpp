// The scene utilities' costs in a real 1280x720 GL context (SDL offscreen on llvmpipe):
// the night-vision pass on the demo scene, the garage's mirror probe in the menu, heap
// allocations per frame with the FPS readout on, static batching's draw calls on a
// level layout, and the deferred runner's latency from timer expiry to its run at 60
// frames per second.
//   SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2 fx_bench
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"
#include "bench/window_bench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "game/fx/ExecuteOnMainThread.h"
#include "game/fx/SceneUtils.h"
#include "game/fx/UBNightVisionsPE.h"
#include "game/register.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

struct Session {
    rbbench::TempFolder temp{"fx"};
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;
    bool start(benchmark::State& state, const fs::path& scene, bool gpu = true) {
        std::string err;
        if (gpu) {
            if (!rbbench::openWindow(state, window)) return false;
        }
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = !gpu;
        o.dataDir = temp.data();
        // The one scene, inside the game's content folder or the benchmark's linked one.
        const fs::path game = fs::absolute(rb::defaultContentDir());
        fs::path rel = fs::relative(scene, game);
        if (rel.empty() || *rel.begin() == "..") {
            o.contentDir = temp.linkedContent();
            rel = fs::relative(scene, o.contentDir);
        }
        o.scenes = {rel.generic_string()};
        rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors) || !errors.empty()) {
            state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
            return false;
        }
        for (int i = 0; i < 30; ++i) frame();
        return true;
    }
    void frame() {
        rt->engine().frame(1.0 / 60.0);
        if (window) glFinish();
    }
    ~Session() {
        rt.reset();
        window.reset();
    }
};

fs::path content(const char* rel) { return fs::absolute(rb::defaultContentDir()) / rel; }

void measure(benchmark::State& state, Session& s) {
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        long long before = rbbench::allocations();
        s.frame();
        allocs += rbbench::allocations() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["draw_calls"] = rb::RenderSystem::instance()->stats().drawCalls;
}

// Frames alternately without and with a feature, so a busy machine's drift hits both
// alike: the medians of each and the median of the paired differences.
template <class F>
void alternate(benchmark::State& state, Session& s, F&& setOn) {
    using clock = std::chrono::steady_clock;
    std::vector<double> off, on, extra;
    long long allocs = 0, frames = 0;
    int callsOff = 0, callsOn = 0;
    for (auto _ : state) {
        setOn(false);
        auto t0 = clock::now();
        long long a0 = rbbench::allocations();
        s.frame();
        auto t1 = clock::now();
        callsOff = rb::RenderSystem::instance()->stats().drawCalls;
        setOn(true);
        auto t2 = clock::now();
        long long a1 = rbbench::allocations();
        s.frame();
        auto t3 = clock::now();
        allocs += rbbench::allocations() - a1;
        (void)a0;
        callsOn = rb::RenderSystem::instance()->stats().drawCalls;
        off.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        on.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        extra.push_back(on.back() - off.back());
        ++frames;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["off_ms"] = median(off);
    state.counters["on_ms"] = median(on);
    state.counters["extra_ms"] = median(extra);
    state.counters["draw_calls_off"] = callsOff;
    state.counters["draw_calls_on"] = callsOn;
    state.counters["allocs_per_frame_on"] = double(allocs) / double(frames);
}

// The demo scene at 1280x720 with night vision on its camera switched off and on.
void BM_NightVision(benchmark::State& state) {
    Session s;
    if (!s.start(state, content("scenes/demo.json"))) return;
    rb::Camera* cam = rb::Camera::main();
    std::string err;
    auto* shader = dynamic_cast<rb::Shader*>(s.rt->engine().loadAsset("Shader", "shaders/nightvision.json", err));
    if (!cam || !shader) { state.SkipWithError(("no camera or shader: " + err).c_str()); return; }
    auto& nv = cam->node().add<UBNightVisionsPE>();
    nv.Shader = shader;
    for (int i = 0; i < 10; ++i) s.frame();
    alternate(state, s, [&](bool on) { nv.setEnabled(on); });
}
BENCHMARK(BM_NightVision)->Unit(benchmark::kMillisecond)->MinTime(6)->UseRealTime();

// The pass alone: a camera that only clears, so the frame is little more than the
// effect's full-screen passes at 1280x720.
void BM_NightVisionPassAlone(benchmark::State& state) {
    Session s;
    fs::path scene = fs::path(s.temp.linkedContent()) / "clear.json";
    std::ofstream(scene) << R"({"name": "C", "nodes": [{"name": "Cam", "components": [
        {"type": "Camera", "clearFlags": "color", "backgroundColor": [0.2, 0.2, 0.2, 1]},
        {"type": "UBNightVisionsPE", "Shader": "shaders/nightvision.json"}]}]})";
    if (!s.start(state, scene)) return;
    auto& nv = *rb::findNode("/Cam")->get<UBNightVisionsPE>();
    alternate(state, s, [&](bool on) { nv.setEnabled(on); });
}
BENCHMARK(BM_NightVisionPassAlone)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();

// The menu's garage with its mirror probe switched off and on.
void BM_GarageMirror(benchmark::State& state) {
    Session s;
    if (!s.start(state, content("scenes/MainMenu.json"))) return;
    rb::Node* probe = rb::findNode("/Showroom/MirrorProbe");
    if (!probe) { state.SkipWithError("no /Showroom/MirrorProbe"); return; }
    alternate(state, s, [&](bool on) { probe->setActive(on); });
}
BENCHMARK(BM_GarageMirror)->Unit(benchmark::kMillisecond)->MinTime(6)->UseRealTime();

// The menu with the FPS readout shown: every frame counts, every 500 ms one refresh.
void BM_FpsReadoutAllocations(benchmark::State& state) {
    Session s;
    if (!s.start(state, content("scenes/MainMenu.json"), state.range(0) != 0)) return;
    rb::Node* text = rb::findNode("/Canvas/FpsReadout/Text");
    if (!text) { state.SkipWithError("no /Canvas/FpsReadout/Text"); return; }
    text->setActive(true);
    // Warm up past a few refreshes so the action pool and the text's glyphs exist.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
    while (std::chrono::steady_clock::now() < until) s.frame();
    long long allocs = 0, frames = 0, worst = 0;
    for (auto _ : state) {
        long long before = rbbench::allocations();
        s.frame();
        long long a = rbbench::allocations() - before;
        allocs += a;
        worst = std::max(worst, a);
        ++frames;
        if (!s.window) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["worst_frame_allocs"] = double(worst);
}
BENCHMARK(BM_FpsReadoutAllocations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// Draw calls of a level layout seen from above, before and after Static_Batching on its root.
void BM_StaticBatchingLevel(benchmark::State& state) {
    Session s;
    fs::path scene = fs::path(s.temp.linkedContent()) / "level.json";
    std::ofstream(scene) << R"({"name": "L", "nodes": [
      {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
      {"name": "Cam", "position": [0, 140, -150], "rotation": [42, 0, 0], "components": [{"type": "Camera", "farClip": 1000}]}]})";
    if (!s.start(state, scene)) return;
    std::vector<rb::LoadError> errors;
    rb::Template* t = s.rt->engine().loadTemplate("templates/levels/level03.json", errors);
    if (!t) { state.SkipWithError("level03 did not load"); return; }
    rb::Node* level = rb::spawn(*t);
    for (int i = 0; i < 5; ++i) s.frame();
    int before = rb::RenderSystem::instance()->stats().drawCalls;
    if (state.range(0)) level->add<Static_Batching>();
    for (int i = 0; i < 5; ++i) s.frame();
    measure(state, s);
    state.counters["draw_calls_unbatched"] = before;
    state.counters["batches"] = rb::RenderSystem::instance()->batchCount();
}
BENCHMARK(BM_StaticBatchingLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Frames paced at 60 per second (headless, so only the pacing and the runner count): each
// deferred action records how long after its due time the frame step ran it.
void BM_DeferredLatencyAt60(benchmark::State& state) {
    Session s;
    fs::path scene = fs::path(s.temp.linkedContent()) / "runner.json";
    std::ofstream(scene) << R"({"name": "R", "nodes": [{"name": "Runner", "components": [{"type": "ExecuteOnMainThread"}]}]})";
    if (!s.start(state, scene, false)) return;
    auto& runner = *rb::findNode("/Runner")->get<ExecuteOnMainThread>();
    using clock = std::chrono::steady_clock;
    std::vector<double> late;
    late.reserve(4096);
    clock::time_point due{};
    bool pending = false;
    auto next = clock::now();
    const auto period = std::chrono::microseconds(16667);
    std::mt19937 gen(7);
    for (auto _ : state) {
        if (!pending) {
            float delay = std::uniform_real_distribution<float>(20, 60)(gen);
            due = clock::now() + std::chrono::microseconds(static_cast<long long>(delay * 1000));
            pending = true;
            runner.Execute([&] {
                late.push_back(std::chrono::duration<double, std::milli>(clock::now() - due).count());
                pending = false;
            }, "latency", delay, false);
        }
        next += period;
        std::this_thread::sleep_until(next);
        s.frame();
    }
    if (late.empty()) { state.SkipWithError("nothing ran"); return; }
    std::sort(late.begin(), late.end());
    double sum = 0;
    for (double v : late) sum += v;
    state.counters["runs"] = double(late.size());
    state.counters["latency_mean_ms"] = sum / double(late.size());
    state.counters["latency_p50_ms"] = late[late.size() / 2];
    state.counters["latency_p99_ms"] = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    state.counters["latency_max_ms"] = late.back();
    state.counters["latency_min_ms"] = late.front();
}
BENCHMARK(BM_DeferredLatencyAt60)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) { return rbbench::windowBenchMain(argc, argv); }
