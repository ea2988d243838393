// Frame cost of the demo scene in a real 1280x720 GL context (SDL offscreen driver on
// llvmpipe when there is no display), the renderer's and the UI's CPU share, heap
// allocations per steady frame, and a screen of 200 text labels.
//   SDL_VIDEODRIVER=offscreen render_bench            (LP_NUM_THREADS=2 to pin llvmpipe)
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"
#include "bench/window_bench.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>

#include "game/register.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"
#include "runtime/ui/ui_system.h"

namespace {

namespace fs = std::filesystem;

struct Session {
    rbbench::TempFolder temp{"render"};
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;
    // The one scene, a path inside the content folder (the game's, or the linked one).
    bool start(benchmark::State& state, const std::string& scene, const std::string& content = {}) {
        std::string err;
        if (!rbbench::openWindow(state, window)) return false;
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = false;
        o.dataDir = temp.data();
        o.contentDir = content;
        o.scenes = {scene};
        rt = rb::Runtime::create(o, err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors) || !errors.empty()) {
            state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
            return false;
        }
        for (int i = 0; i < 30; ++i) frame();  // glyphs, uploads, first captures
        return true;
    }
    void frame() {
        rt->engine().frame(1.0 / 60.0);
        glFinish();  // time the GPU work too, not just its submission
    }
    ~Session() {
        rt.reset();
        window.reset();
    }
};

void measure(benchmark::State& state, Session& s) {
    double renderMs = 0, uiMs = 0;
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        long long before = rbbench::allocations();
        s.frame();
        allocs += rbbench::allocations() - before;
        renderMs += rb::RenderSystem::instance()->stats().cpuMs;
        uiMs += s.rt->uiSystem().lastCpuMs();
        ++frames;
    }
    state.counters["render_cpu_ms"] = renderMs / double(frames);
    state.counters["ui_cpu_ms"] = uiMs / double(frames);
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["draw_calls"] = rb::RenderSystem::instance()->stats().drawCalls;
    state.counters["ui_draw_calls"] = s.rt->uiSystem().lastDrawCalls();
}

void BM_DemoFrame(benchmark::State& state) {
    Session s;
    if (!s.start(state, "scenes/demo.json")) return;
    measure(state, s);
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// 200 labels of changing-free text over a plain camera: the cost of text on screen.
void BM_TwoHundredLabels(benchmark::State& state) {
    Session s;
    const std::string content = s.temp.linkedContent();
    const fs::path scene = fs::path(content) / "labels.json";
    {
        std::ofstream f(scene);
        f << R"({"name": "Labels", "nodes": [{"name": "Cam", "components": [{"type": "Camera", "clearFlags": "color"}]},
                {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
        for (int i = 0; i < 200; ++i) {
            int col = i % 8, row = i / 8;
            f << (i ? "," : "") << R"({"name": "L)" << i << R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "position": [)"
              << 20 + col * 238 << ", " << -10 - row * 42 << R"(], "size": [230, 40]}, {"type": "Text", "fontSize": 26, "text": "Label )" << i
              << R"( <color=yellow>x</color>"}]})";
        }
        f << "]}]}";
    }
    if (!s.start(state, "labels.json", content)) return;
    measure(state, s);
}
BENCHMARK(BM_TwoHundredLabels)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return rbbench::windowBenchMain(argc, argv); }
