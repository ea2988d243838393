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
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"

namespace rbtest {

struct WindowRuntime {
    std::unique_ptr<rb::Window> window;
    std::unique_ptr<rb::Runtime> rt;
    int width = 0, height = 0;
    std::vector<std::uint8_t> px;  // the last frame read back, RGBA, top row first

    // Call from SetUp through ASSERT_NO_FATAL_FAILURE; skips the test where no GL context
    // can be made. An empty contentDir runs on the game's own content.
    void open(int width, int height, const std::string& contentDir, const std::string& dataDir) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string err;
        rb::WindowOptions wo;
        wo.width = width;
        wo.height = height;
        wo.vsync = false;
        this->width = width;
        this->height = height;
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
    // One frame of the runtime, then its pixels read back into px (call through
    // ASSERT_NO_FATAL_FAILURE).
    void drawAndRead(double dt = 1.0 / 60.0) {
        rt->engine().frame(dt);
        int w = 0, h = 0;
        ASSERT_TRUE(rb::RenderSystem::instance()->readPixels(px, w, h));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
    }
    // Green level of the pixel where a world point lands for the camera at camPath in the
    // last frame read back; -1 (and a failure) off screen.
    int greenAt(rb::Vec3 world, const char* camPath = "/Cam") const {
        rb::Vec3 s = rb::findNode(camPath)->get<rb::Camera>()->worldToScreenPoint(world);
        int x = int(s.x), y = height - 1 - int(s.y);
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << "off screen: " << s.x << ", " << s.y;
        if (x < 0 || x >= width || y < 0 || y >= height) return -1;
        return px[static_cast<std::size_t>((y * width + x) * 4 + 1)];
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
