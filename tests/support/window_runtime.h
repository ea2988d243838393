#pragma once
// A real window (the offscreen driver unless the environment names another) and the game's
// runtime drawing into it, for tests that read back pixels or count what a drawn frame does.
// Header-only, so a test links nothing more than it already needs for the runtime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/register.h"
#include "runtime/render/registry.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace rbtest {

struct WindowRuntime {
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;

    // Call from SetUp through ASSERT_NO_FATAL_FAILURE; skips the test where no GL context
    // can be made. An empty contentDir runs on the game's own content.
    void open(int width, int height, const std::string& contentDir, const std::string& dataDir) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string err;
        rb::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.vsync = false;
        window = rb::Window::open(wo, err);
        if (!window) GTEST_SKIP() << "no GL context here: " << err;
        rb::setScreenSize(width, height);
        registerGameTypes();
        rb::RuntimeOptions o;
        o.headless = false;
        if (!contentDir.empty()) o.contentDir = contentDir;
        o.dataDir = dataDir;
        rt = rb::Runtime::create(o, err);
        ASSERT_TRUE(rt) << err;
        std::vector<rb::LoadError> errors;
        ASSERT_TRUE(rt->engine().start(errors));
        for (auto& e : errors) ADD_FAILURE() << e.str();
    }
    // The runtime goes before its window, and the screen size back to the reference canvas.
    void close() {
        rt.reset();
        window.reset();
        rb::setScreenSize(1920, 1080);
    }
    ~WindowRuntime() { close(); }
};

}  // namespace rbtest
