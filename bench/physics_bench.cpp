// Physics step cost of 1, 7, 20 and 50 moving vehicles in a grid on a 256 m heightfield of
// 2, 1, 0.5 and 0.25 m cells: our wheel component against Bullet's own raycast vehicle on
// the same bodies, terrain and inputs, in the same run; heap allocations per step
// (target 0), and the cars' mean speed over the timed steps (they must be driving).
//
//   physics_bench                      # the comparison table, then Google Benchmark's
//   valgrind --tool=callgrind --instr-atstart=no physics_bench --callgrind ours 7 [cell m]
//                                      # instructions of 600 steps, collection toggled around them
//   physics_bench --steps ours 7 0.25 6000
//                                      # just the steps (for a sampling profiler), mean us per step
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"

#include <benchmark/benchmark.h>
// The markers come with valgrind's headers; without them --callgrind is refused.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAVE_CALLGRIND 1
#endif

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/physics_scene.h"
#include "game/register.h"

namespace {

using namespace rbphys;

// Bullet's default vehicle raycaster only takes rigid bodies as ground; our terrain is a
// static collision object, so this one takes any solid object but the chassis.
struct GroundRaycaster final : btVehicleRaycaster {
    btDiscreteDynamicsWorld* world;
    explicit GroundRaycaster(btDiscreteDynamicsWorld* w) : world(w) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world->rayTest(from, to, cb);
        if (!cb.hasHit() || !cb.m_collisionObject->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

// Hills low enough and torque high enough that every car keeps circling, and the cars on
// a grid with room for their circles: the golden scene's line of cars stalls on its
// steeper hills and parks.
constexpr float kBenchTorque = 400, kBenchHills = 8;

rbphys::Layout benchLayout(int cars, float cell) {
    rbphys::Layout l;
    l.cars = cars;
    l.cell = cell;
    l.hills = kBenchHills;
    l.grid = true;
    return l;
}

// One world of n cars, driven by our wheels or by Bullet's raycast vehicle.
class Bench {
public:
    Bench(int cars, bool ours, float cell = 1) : world_(benchLayout(cars, cell), ours), ours_(ours) {
        ps_ = &world_.physics();
        if (!ours)
            for (rb::RigidBody* b : world_.bodies()) addRaycastVehicle(*b);
        for (int i = 0; i < 60; ++i) step();  // settle on the springs
    }
    ~Bench() {
        for (auto& v : vehicles_) ps_->world().removeAction(v.get());
        vehicles_.clear();
        raycaster_.reset();
    }

    void step() {
        // The same inputs for both: steady drive on a steady lock.
        ++step_;
        if (ours_) {
            world_.driveWheels(kBenchTorque);
        } else {
            for (auto& v : vehicles_)
                for (int w = 0; w < 4; ++w) {
                    v->applyEngineForce(kBenchTorque / kRadius, w);
                    v->setSteeringValue(w < 2 ? -kSteer : 0, w);  // Bullet steers the other way round
                }
        }
        world_.physicsStep();
    }
    float meanSpeed() const {
        float s = 0;
        for (auto* b : world_.bodies()) s += b->velocity().length();
        return s / static_cast<float>(world_.bodies().size());
    }

private:
    void addRaycastVehicle(rb::RigidBody& body) {
        auto* impl = static_cast<rb::BodyImpl*>(body.impl_);
        btRigidBody* chassis = impl->body.get();
        if (!raycaster_) raycaster_ = std::make_unique<GroundRaycaster>(&ps_->world());
        btRaycastVehicle::btVehicleTuning tuning;
        // The same spring and damper as our wheels, in Bullet's per-chassis-mass units.
        tuning.m_suspensionStiffness = 30000.0f / 1500;
        tuning.m_suspensionCompression = 2400.0f / 1500;
        tuning.m_suspensionDamping = 3000.0f / 1500;
        tuning.m_frictionSlip = 1.0f;
        tuning.m_maxSuspensionTravelCm = kTravel * 100;
        tuning.m_maxSuspensionForce = 60000;
        auto v = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster_.get());
        v->setCoordinateSystem(0, 1, 2);
        for (int w = 0; w < 4; ++w) {
            btVector3 mount = rb::toBt(kMounts[w]) - impl->com;
            btWheelInfo& info = v->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning, w < 2);
            info.m_rollInfluence = 0.1f;
        }
        ps_->world().addAction(v.get());
        vehicles_.push_back(std::move(v));
    }

    World world_;
    bool ours_;
    rb::PhysicsSystem* ps_ = nullptr;
    std::unique_ptr<GroundRaycaster> raycaster_;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles_;
    std::uint64_t step_ = 0;
};

struct Measure {
    double usPerStep;
    double allocsPerStep;
    float speed;
};

Measure measure(int cars, bool ours, float cell) {
    Bench b(cars, ours, cell);
    constexpr int kSteps = 600, kReps = 3;
    double best = 1e30;
    long long allocs = 0;
    float speed = 0;
    for (int rep = 0; rep < kReps; ++rep) {
        long long a0 = rbbench::allocations();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) b.step();
        auto t1 = std::chrono::steady_clock::now();
        allocs = std::max(allocs, rbbench::allocations() - a0);
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / kSteps);
        speed += b.meanSpeed() / kReps;  // sampled after each run of steps
    }
    return {best, static_cast<double>(allocs) / kSteps, speed};
}

void BM_Step(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), state.range(1) != 0);
    long long a0 = rbbench::allocations();
    std::int64_t steps = 0;
    for (auto _ : state) {
        b.step();
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(rbbench::allocations() - a0) / static_cast<double>(steps);
    state.SetLabel(state.range(1) ? "our wheel" : "btRaycastVehicle");
}
BENCHMARK(BM_Step)->ArgNames({"cars", "ours"})->Args({1, 1})->Args({1, 0})->Args({7, 1})->Args({7, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    registerGameTypes();
    rb::registerRuntimeTypes();
    if (argc >= 6 && std::strcmp(argv[1], "--steps") == 0) {
        const bool ours = std::strcmp(argv[2], "ours") == 0;
        const int cars = std::atoi(argv[3]), steps = std::atoi(argv[5]);
        const float cell = static_cast<float>(std::atof(argv[4]));
        if (!(cell >= 0.25f && cell <= 4) || cars < 1 || cars > 400 || steps < 1) {
            std::fprintf(stderr, "physics_bench: --steps ours|bullet CARS(1-400) CELL(0.25-4 m) STEPS(1 or more)\n");
            return 1;
        }
        Bench b(cars, ours, cell);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i) b.step();
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("%d steps of %s with %d cars on %.2f m cells: %.2f us per step (mean speed %.1f m/s)\n", steps,
                    ours ? "our wheel" : "btRaycastVehicle", cars, cell,
                    std::chrono::duration<double, std::micro>(t1 - t0).count() / steps, b.meanSpeed());
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--callgrind") == 0) {
#ifndef RB_HAVE_CALLGRIND
        std::fprintf(stderr, "physics_bench: built without valgrind/callgrind.h (Debian package valgrind): "
                             "--callgrind is unavailable\n");
        return 1;
#else
        bool ours = std::strcmp(argv[2], "ours") == 0;
        const float cell = argc >= 5 ? static_cast<float>(std::atof(argv[4])) : 1.0f;
        if (!(cell >= 0.25f && cell <= 4)) {
            std::fprintf(stderr, "physics_bench: cell size must be 0.25 to 4 m\n");
            return 1;
        }
        Bench b(std::atoi(argv[3]), ours, cell);
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < 600; ++i) b.step();
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("callgrind: 600 steps of %s with %s cars on %.2f m cells (mean speed %.1f m/s)\n",
                    ours ? "our wheel" : "btRaycastVehicle", argv[3], cell, b.meanSpeed());
        return 0;
#endif
    }
    std::printf("physics step, 256 m heightfield, cars circling on a grid, best of 3 x 600 steps at 1/60 s\n");
    std::printf("%6s %5s %10s %10s %7s %12s %12s %10s %10s\n", "cell m", "cars", "ours us", "bullet us", "ratio",
                "ours allocs", "bullet allocs", "ours m/s", "bullet m/s");
    for (float cell : {2.0f, 1.0f, 0.5f, 0.25f})
        for (int cars : {1, 7, 20, 50}) {
            Measure o = measure(cars, true, cell), b = measure(cars, false, cell);
            std::printf("%6.2f %5d %10.2f %10.2f %7.2f %12.3f %12.3f %10.1f %10.1f\n", cell, cars, o.usPerStep,
                        b.usPerStep, o.usPerStep / b.usPerStep, o.allocsPerStep, b.allocsPerStep, o.speed, b.speed);
            std::fflush(stdout);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
