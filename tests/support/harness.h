#pragma once
// Headless harness for tests: a temporary data folder, the real runtime with its store,
// the game's component types, and helpers to step frames, press controls by path,
// inject input and read nodes.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/ui.h"
#include "runtime/core/engine.h"
#include "runtime/input/input_state.h"
#include "runtime/runtime.h"
#include "tests/support/temp_dir.h"

namespace rbtest {

struct HarnessOptions {
    std::string contentDir;   // default: the game's content/
    std::string dataDir;      // default: a temporary folder
    std::uint64_t seed = 1;
    double frameDt = 1.0 / 60.0;
    // Test settings for the ad networks: the shipped frequency cap off, so every request
    // that finds an ad loaded shows it.
    bool adsFrequencyCap = true;
};

class Harness {
public:
    explicit Harness(HarnessOptions opt = {});
    ~Harness();

    rb::Engine& engine() { return rt_->engine(); }
    rb::Runtime& runtime() { return *rt_; }
    rb::InputState& input() { return rt_->input(); }
    const std::string& dataDir() const { return dataDir_; }

    // Starts at a build position (0 = boot); false with the errors printed.
    bool start(int scene = 0);
    // Boots as a player does and waits (up to 20 s of game time) for the menu scene.
    bool startAtMenu();
    void frame(int n = 1);
    // Steps frames until this much unscaled time has passed.
    void seconds(double s);
    // Steps until pred() holds or the time runs out; returns whether it held.
    template <class F> bool until(F pred, double maxSeconds) {
        double end = engine().timeState().unscaledTime() + maxSeconds;
        while (!pred()) {
            if (engine().timeState().unscaledTime() >= end) return false;
            frame();
        }
        return true;
    }

    rb::Node* node(const std::string& path) { return rb::findNode(path); }
    // Clicks the control at path; fails the test when there is none.
    bool press(const std::string& path);
    std::string text(const std::string& path);
    bool active(const std::string& path);
    void key(rb::Key k, bool down) { input().setKey(k, down); }

    std::vector<rb::LoadError> errors;

private:
    std::unique_ptr<TempDir> temp_;
    std::string dataDir_;
    HarnessOptions opt_;
    std::unique_ptr<rb::Runtime> rt_;
};

}  // namespace rbtest
