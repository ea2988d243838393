// The menu scene: its load time, boot to an interactive menu with the boot wait left out,
// the garage's frame time in a real 1280x720 GL context, and the whole program's peak
// memory at the menu and in play.
//   SDL_VIDEODRIVER=offscreen menu_bench        (LP_NUM_THREADS=2 to pin llvmpipe)
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"
#include "bench/temp_folder.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/menu/MainMenu.h"
#include "game/menu/garageOrbit.h"
#include "game/register.h"
#include "platform/engine/ui.h"
#include "runtime/render/registry.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMenu = 1;

std::unique_ptr<rb::Runtime> runtime(const rbbench::TempFolder& t, bool headless, std::string& err) {
    registerGameTypes();
    rb::RuntimeOptions o;
    o.headless = headless;
    o.dataDir = t.data();
    return rb::Runtime::create(o, err);
}

bool menuLive() { return MainMenu::_instance && rb::scenes().activeName() == "MainMenu"; }

// Replacing the menu by a fresh copy: unload, build from the cached templates, create,
// and its first frame (vehicle spawn, level grid, banners).
void BM_MenuSceneLoad(benchmark::State& state) {
    rbbench::TempFolder t{"menu"};
    std::string err;
    auto rt = runtime(t, true, err);
    std::vector<rb::LoadError> errors;
    if (!rt || !rt->engine().start(errors, kMenu) || !errors.empty()) {
        state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
        return;
    }
    rb::Engine& e = rt->engine();
    e.frame(1.0 / 60);
    for (auto _ : state) {
        rb::scenes().load(kMenu);
        e.frame(1.0 / 60);  // the load happens at the end of this frame
        e.frame(1.0 / 60);  // the menu's first frame
    }
    if (!menuLive()) state.SkipWithError("the menu did not come back");
}
BENCHMARK(BM_MenuSceneLoad)->Unit(benchmark::kMillisecond);

// From an empty process state to the menu's first frame: runtime, boot scene, menu
// scene, first frame. The boot scene's wait is skipped by loading the menu at once.
void BM_BootToInteractiveMenu(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        rbbench::TempFolder t{"menu"};
        state.ResumeTiming();
        std::string err;
        auto rt = runtime(t, true, err);
        std::vector<rb::LoadError> errors;
        if (!rt || !rt->engine().start(errors, 0)) {
            state.SkipWithError(err.c_str());
            return;
        }
        rb::Engine& e = rt->engine();
        e.frame(1.0 / 60);
        rb::scenes().load(kMenu);
        int frames = 0;
        do {
            e.frame(1.0 / 60);
        } while (!(menuLive() && ++frames > 1) && frames < 10);
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BootToInteractiveMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// The garage at 1280x720: showroom vehicle, turntable, orbiting camera (kept turning) and
// the garage panel, timed through glFinish.
void BM_GarageFrame(benchmark::State& state) {
    rbbench::TempFolder t{"menu"};
    std::string err;
    rb::WindowOptions wo;
    wo.vsync = false;
    auto window = rb::Window::open(wo, err);
    if (!window) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    rb::setScreenSize(1280, 720);
    auto rt = runtime(t, false, err);
    std::vector<rb::LoadError> errors;
    if (!rt || !rt->engine().start(errors, kMenu) || !errors.empty()) {
        state.SkipWithError(errors.empty() ? err.c_str() : errors[0].str().c_str());
        return;
    }
    rb::Engine& e = rt->engine();
    e.frame(1.0 / 60);
    rb::Node* play = rb::findNode("/Canvas/menu_panel/PlayButton");
    if (!play || !rb::ui().click(*play)) {
        state.SkipWithError("no play button");
        return;
    }
    auto* orbit = rb::findNode("/Showroom/Orbit/GarageCamera")->get<garageOrbit>();
    auto frame = [&] {
        orbit->velocityX = 2;  // keep the view moving
        e.frame(1.0 / 60);
        glFinish();
    };
    for (int i = 0; i < 60; ++i) frame();
    long long allocs = 0, frames = 0;
    for (auto _ : state) {
        long long a0 = rbbench::allocations();
        frame();
        allocs += rbbench::allocations() - a0;
        ++frames;
    }
    state.counters["allocs/frame"] = frames ? double(allocs) / double(frames) : 0;
    rt.reset();
    window.reset();
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The child's high-water resident memory (VmHWM of its own address space), in KiB; 0
// when it cannot be read (not started yet, or already gone).
long childHighWaterKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Peak resident memory of the whole program, in a child process. The child's rusage would
// also count this bench's own pages, which the fork copies before the exec, so a bench that
// has grown on earlier cases would show through; the child's own high-water mark is
// sampled instead, every 5 ms until it exits. The mark only rises within one address
// space, so the last sample holds the peak up to the child's last 5 ms; samples taken
// before the exec (the fork's copy of this bench) are overwritten by later ones.
double peakRssMb(const std::string& args) {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (std::string("exec ") + RB_BINARY + " " + args + " >/dev/null 2>&1").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return -1;
    long peakKb = 0;
    int status = 0;
    for (;;) {
        if (const long kb = childHighWaterKb(pid); kb > 0) peakKb = kb;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        usleep(5000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peakKb == 0) return -1;
    return double(peakKb) / 1024.0;
}

void peak(benchmark::State& state, const std::string& args) {
    rbbench::TempFolder t{"menu"};
    t.write("menu.txt", "at 17 quit\n");
    t.write("play.txt", "at 20 quit\n");
    double mb = 0;
    for (auto _ : state) {
        std::string a = args;
        for (std::string k : {"DATA", "DIR"}) {
            for (std::size_t p; (p = a.find(k)) != std::string::npos;)
                a.replace(p, k.size(), k == "DATA" ? t.data() : t.path().string());
        }
        mb = peakRssMb(a);
        if (mb < 0) {
            state.SkipWithError(("the program failed: " + a).c_str());
            return;
        }
    }
    state.counters["peak_rss_MB"] = mb;
}

void BM_PeakRss_MenuHeadless(benchmark::State& s) { peak(s, "--headless --data-dir DATA --script DIR/menu.txt"); }
void BM_PeakRss_PlayHeadless(benchmark::State& s) { peak(s, "--headless --data-dir DATA --level 1 --autodrive --script DIR/play.txt"); }
// In the window (offscreen GL under SDL_VIDEODRIVER=offscreen): the menu scene alone, and a level.
void BM_PeakRss_MenuWindow(benchmark::State& s) { peak(s, "--window 1280x720 --no-vsync --data-dir DATA --scene scenes/MainMenu.json --seconds 4"); }
void BM_PeakRss_PlayWindow(benchmark::State& s) { peak(s, "--window 1280x720 --no-vsync --data-dir DATA --level 1 --autodrive --seconds 8"); }
BENCHMARK(BM_PeakRss_MenuHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRss_PlayHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRss_MenuWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRss_PlayWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
