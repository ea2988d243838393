#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. SDL's offscreen video driver
// (SDL_VIDEODRIVER=offscreen) gives an EGL context with no display at all.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/render/window_settings.h"

struct SDL_Window;

namespace rb {

// Which OpenGL the window asks for: the desktop's 3.3 core, then ES 3.0 (Auto), or one.
enum class GlApi { Auto, Core33, Es30 };
std::vector<GlApi> glApiOrder(GlApi requested);
// "es", "desktop"; anything else (or none) is Auto. RIDGEBACK_GL names it.
GlApi glApiFromName(const char* name);

struct WindowOptions {
    int width = 1280, height = 720;
    // Top-left corner; none (or one off every display) centres the window.
    std::optional<int> x, y;
    bool fullscreen = false;
    bool vsync = true;
    GlApi api = GlApi::Auto;
    std::string title = "Ridgeback";
};

class Window {
public:
    // Null with the reason when there is no display or no usable GL context.
    static std::unique_ptr<Window> open(const WindowOptions& opt, std::string& error);
    ~Window();
    void swap();
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;   // screen coordinates (events use these)
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    // Size and position as last seen in a window (not full screen) and the full-screen
    // flag: what the next start should restore.
    WindowPlacement placement() const;
    std::uint32_t id() const;
    SDL_Window* sdl() const { return window_; }
    const std::string& renderer() const { return renderer_; }
    // Whether the context is OpenGL ES (3.0 or later) rather than desktop OpenGL.
    bool es() const { return es_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool es_ = false;
    std::string renderer_;
    void rememberWindowed();
    int windowedW_ = 0, windowedH_ = 0;
    std::optional<int> windowedX_, windowedY_;
};

}  // namespace rb
