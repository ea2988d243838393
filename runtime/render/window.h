#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. SDL's offscreen video driver
// (SDL_VIDEODRIVER=offscreen) gives an EGL context with no display at all.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace rb {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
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
    std::uint32_t id() const;
    SDL_Window* sdl() const { return window_; }
    const std::string& renderer() const { return renderer_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    std::string renderer_;
};

}  // namespace rb
