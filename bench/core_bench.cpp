// Frame cost of the runtime core, allocations per steady-state frame, boot scene load,
// and the store's read and flushed write through the running game.
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/register.h"
#include "platform/engine.h"
#include "runtime/runtime.h"

namespace {

// A component with a frame and a physics step that do a little work, like game code.
class Spinner : public rb::Component {
public:
    float angle = 0;
    void onFrame() override { angle += rb::time().deltaTime(); }
    void onPhysicsStep() override { angle -= 0.5f * rb::time().deltaTime(); }
};

// Writes a scene of Spinner nodes to a temporary folder and starts a runtime on it. The count is
// rounded down to whole hundreds, one root for each: 1000 gives 10 roots, 250 gives 2, and below
// 100 the scene is empty. The roots carry no Spinner and come on top of the count.
struct Fixture {
    rbbench::TempFolder dir{"core"};
    std::unique_ptr<rb::Runtime> rt;
    explicit Fixture(int nodes) {
        dir.writeContent("scenes/build.json", R"({"scenes": ["scenes/s.json"]})");
        std::ostringstream s;
        s << R"({"name": "Bench", "nodes": [)";
        // 10 roots of 100 nodes in chains of 10: a mix of depth and width.
        for (int r = 0; r < nodes / 100; ++r) {
            if (r) s << ",";
            s << R"({"name": "R)" << r << R"(", "children": [)";
            for (int c = 0; c < 10; ++c) {
                if (c) s << ",";
                for (int d = 0; d < 10; ++d)
                    s << R"({"name": "N)" << d << R"(", "components": [{"type": "Spinner"}], "children": [)";
                // The loop above opens ten nodes, each inside the children of the one before; this
                // closes all ten, innermost first.
                for (int d = 0; d < 10; ++d) s << "]}";
            }
            s << "]}";
        }
        s << "]}";
        dir.writeContent("scenes/s.json", s.str());
        // Has to come before the start, which loads a scene that names the type.
        rb::registerComponent<Spinner>("Spinner");
        std::string err;
        rt = rb::Runtime::create(dir.options(), err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors)) std::abort();
    }
    ~Fixture() { rt.reset(); }
};

void BM_EmptyFrame1000(benchmark::State& st) {
    Fixture f(1000);
    auto& e = f.rt->engine();
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);  // warm up to steady state
    long long a0 = rbbench::allocations();
    for (auto _ : st) e.frame(1.0 / 60);
    st.counters["components"] = static_cast<double>(e.liveComponentCount());
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_EmptyFrame1000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithSchedulerTraffic(benchmark::State& st) {
    // Steady state with calls and sequences waiting: the scheduler pass itself.
    Fixture f(1000);
    auto& e = f.rt->engine();
    std::vector<rb::Component*> comps;
    // The subtree of R0 holds 100 Spinners, enough for the 100 indices used below.
    rb::findNode("/R0")->getAllInChildren<rb::Component>(comps);
    // Each sequence waits 1000 s of game time, or 60000 frames, far beyond the 120 warm-up frames,
    // so the scheduler carries 100 waiting entries. They are started before a0 is read, which
    // keeps their own allocations out of the figure.
    for (int i = 0; i < 100; ++i)
        comps[static_cast<std::size_t>(i)]->startSequence([]() -> rb::Sequence {
            for (;;) co_await rb::seconds(1000);
        }());
    for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);
    long long a0 = rbbench::allocations();
    for (auto _ : st) e.frame(1.0 / 60);
    st.counters["allocs/frame"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_FrameWithSchedulerTraffic)->Unit(benchmark::kMicrosecond);

void BM_BootSceneLoad(benchmark::State& st) {
    registerGameTypes();
    rbbench::TempFolder dir("boot");
    rb::RuntimeOptions o;
    // Only the data folder is temporary; the content stays at the default, so the boot scene is
    // the one loaded.
    o.dataDir = dir.data();
    std::string err;
    auto rt = rb::Runtime::create(o, err);
    for (auto _ : st) {
        std::vector<rb::LoadError> errors;
        // Only start() is timed. The old runtime is dropped before the next is created, so two
        // never exist together, and each pass starts a fresh one.
        st.PauseTiming();
        rt.reset();
        rt = rb::Runtime::create(o, err);
        st.ResumeTiming();
        if (!rt->engine().start(errors)) std::abort();
    }
    rt.reset();
}
BENCHMARK(BM_BootSceneLoad)->Unit(benchmark::kMicrosecond);

void BM_StoreReadThroughGame(benchmark::State& st) {
    Fixture f(100);
    rb::store().setInt("cash", 5);
    // Flushed before the loop, so the reads are not timed with this write still pending.
    rb::store().flush();
    int sum = 0;
    for (auto _ : st) sum += rb::store().getInt("cash", 0);
    // Keeps the compiler from dropping the reads because their sum is unused.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_StoreReadThroughGame)->Unit(benchmark::kMicrosecond);

void BM_StoreFlushedWriteThroughGame(benchmark::State& st) {
    Fixture f(100);
    int v = 0;
    for (auto _ : st) {
        // The value changes on each pass, so no write merely repeats the stored one, and the flush
        // inside the loop makes every pass pay for its own.
        rb::store().setInt("cash", ++v);
        rb::store().flush();
    }
}
BENCHMARK(BM_StoreFlushedWriteThroughGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
