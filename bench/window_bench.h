#pragma once
// What the window benchmarks share: a 1280x720 window without vsync, and a main() that
// renders offscreen when there is no display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/render/window.h"
#include "runtime/render/registry.h"

namespace rbbench {

// Opens the benchmark's window; false (the benchmark skipped, with the reason) when no GL
// context can be made.
inline bool openWindow(benchmark::State& state, std::unique_ptr<rb::Window>& window) {
    std::string err;
    rb::WindowOptions wo;
    wo.vsync = false;
    window = rb::Window::open(wo, err);
    if (!window) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return false;
    }
    rb::setScreenSize(1280, 720);
    return true;
}

// Without a display the benchmarks render through the offscreen driver.
inline int windowBenchMain(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace rbbench
