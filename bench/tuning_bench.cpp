// Garage tuning: the per-frame check of MechanicTuning while nothing changes (four float
// comparisons), against a spring-force change (pushed to the wheels, no restart) and a
// radius change (every wheel reset, restarted and rescaled) on the six-wheel vehicle.
//   tuning_bench
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"

#include <benchmark/benchmark.h>

#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/menu/MechanicTuning.h"
#include "game/register.h"
#include "runtime/runtime.h"

namespace {

constexpr int kMenu = 1;
constexpr int kSixWheels = 10;  // Juggernaut

// Brings up the headless menu with the given vehicle on show and finds its MechanicTuning. A
// failed start or a missing component leaves tuning null and the reason in error, so test tuning
// before using it. The folder is declared ahead of the runtime, so the runtime is destroyed first
// and its data folder still exists while it shuts down.
struct Menu {
    rbbench::TempFolder t{"tuning"};
    std::unique_ptr<rb::Runtime> rt;
    MechanicTuning* tuning = nullptr;
    std::string error;

    explicit Menu(int vehicle) {
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = true;
        o.dataDir = t.data();
        rt = rb::Runtime::create(o, error);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors, kMenu) || !errors.empty()) {
            if (!errors.empty()) error = errors[0].str();
            return;
        }
        rt->engine().frame(1.0 / 60);
        SaveData::Vehicle_index = vehicle;
        MainMenu::_instance->_load_vehicle("");
        rt->engine().frame(1.0 / 60);
        rb::Node* car = MainMenu::_instance->_current_vehicle_gameObject;
        tuning = car ? car->get<MechanicTuning>() : nullptr;
        if (!tuning) error = "no MechanicTuning on the vehicle on show";
    }
};

template <class Change>
void run(benchmark::State& state, Change change) {
    Menu m(kSixWheels);
    if (!m.tuning) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    state.counters["wheels"] = static_cast<double>(m.tuning->Wc.size());
    long long allocs = 0, n = 0;
    bool flip = false;
    for (auto _ : state) {
        // flip starts false, so the change sees true, false, true and so on: a spring strength of
        // 0.4, then 0.6, then 0.4. Each pass therefore differs from the one before. The change
        // falls inside the timed loop but outside the allocation count, which covers onFrame
        // alone.
        change(*m.tuning, flip = !flip);
        const long long a0 = rbbench::allocations();
        m.tuning->onFrame();
        allocs += rbbench::allocations() - a0;
        ++n;
        benchmark::DoNotOptimize(m.tuning->tempRadius);
    }
    state.counters["allocs/frame"] = n ? static_cast<double>(allocs) / static_cast<double>(n) : 0;
}

// The empty change leaves the tuning fields as they were, so this is the baseline the other two
// cases are read against.
void BM_TuningFrameNothingChanged(benchmark::State& state) {
    run(state, [](MechanicTuning&, bool) {});
}
BENCHMARK(BM_TuningFrameNothingChanged);

void BM_TuningFrameSpringForceChange(benchmark::State& state) {
    run(state, [](MechanicTuning& t, bool f) { t.springStrength = f ? 0.4f : 0.6f; });
}
BENCHMARK(BM_TuningFrameSpringForceChange);

void BM_TuningFrameRadiusChange(benchmark::State& state) {
    run(state, [](MechanicTuning& t, bool f) { t.wheelRadius = f ? 0.4f : 0.6f; });
}
BENCHMARK(BM_TuningFrameRadiusChange);

}  // namespace

BENCHMARK_MAIN();
