/*
 * Opens an SDL window with an OpenGL context and keeps track of the size and corner it has outside
 * full screen. Window::open does the work that can fail: it tries each API from glApiOrder in turn
 * and hands back either a finished Window or null with a reason, so the later methods use window_
 * unchecked. The remembered geometry is written at opening and again just before entering full
 * screen; placement() falls back on it while full screen and asks SDL directly otherwise.
 */
#include "runtime/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string_view>

#include "runtime/render/gl_device.h"
#include "platform/engine/app.h"

namespace rb {

// A named API gives a one-entry list, so open() reports failure instead of asking for the other
// one; Auto gives both, desktop first.
std::vector<GlApi> glApiOrder(GlApi requested) {
    if (requested == GlApi::Es30) return {GlApi::Es30};
    if (requested == GlApi::Core33) return {GlApi::Core33};
    return {GlApi::Core33, GlApi::Es30};
}

GlApi glApiFromName(const char* name) {
    // Null has to be caught before the std::string is built from it. The comparisons are exact, so
    // "ES" gives Auto.
    if (!name) return GlApi::Auto;
    const std::string n = name;
    if (n == "es") return GlApi::Es30;
    if (n == "desktop") return GlApi::Core33;
    return GlApi::Auto;
}

namespace {
// SDL_VIDEODRIVER may list several drivers, comma-separated.
bool offscreenRequested() {
    const char* env = SDL_getenv("SDL_VIDEODRIVER");
    std::string_view list = env ? env : "";
    // "x11,offscreen" is compared as "x11", then cut past the comma and compared as "offscreen". A
    // space after the comma would prevent the match.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (list.substr(0, comma) == "offscreen") return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Whether a window there would show at least a grabbable strip on a display (a saved
// corner can point at a monitor since unplugged).
bool onSomeDisplay(int x, int y, int w, int /*h*/) {
    // On failure the count is negative, the loop does not run and the caller centres the window.
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        // Overlap of the two horizontal spans, negative when they are apart. On a display spanning
        // 0 to 1920, a 1280-wide window at x = 1900 shows min(3180, 1920) - 1900 = 20 and fails;
        // at x = 1800 it shows 120 and passes.
        const int visibleW = std::min(x + w, b.x + b.w) - std::max(x, b.x);
        // Only the top edge counts, which is why the height is unused. On a 1080-high display at y
        // = 0, the corner may sit from 0 to 1047.
        const bool titleRowIn = y >= b.y && y < b.y + b.h - 32;
        if (visibleW >= 64 && titleRowIn) return true;
    }
    return false;
}
}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& opt, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    // With no display SDL falls back to its offscreen driver and the game would play
    // unseen; offscreen rendering is only for whoever asks for it by name.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "offscreen" && !offscreenRequested()) {
        error = "no display to open a window on (SDL_VIDEODRIVER=offscreen renders without one)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // Attributes affect windows and contexts created afterwards, so they are set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // The corner is taken as a pair or not at all; otherwise both stay at the centred marker,
    // which is tested again further down.
    if (opt.x && opt.y && onSomeDisplay(*opt.x, *opt.y, opt.width, opt.height)) {
        x = *opt.x;
        y = *opt.y;
    }
    // OpenGL 3.3 core where there is one, else OpenGL ES 3.0 (phones, some ARM boards).
    // The window is made again for each try: EGL picks its configuration with it.
    std::string tried;
    for (GlApi api : glApiOrder(opt.api)) {
        const bool es = api == GlApi::Es30;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        w->window_ = SDL_CreateWindow(opt.title.c_str(), x, y, opt.width, opt.height, flags);
        if (!w->window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return nullptr;
        }
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            SDL_GL_MakeCurrent(w->window_, w->context_);
            // Ask the context itself what it is, whatever was requested. epoxy looks at the
            // current context, so SDL_GL_MakeCurrent has to come first. Versions read as ten times
            // major plus minor: 33 is 3.3 and 30 is 3.0.
            const bool gotEs = !epoxy_is_desktop_gl();
            if (gotEs ? epoxy_gl_version() >= 30 : epoxy_gl_version() >= 33) {
                w->es_ = gotEs;
                break;
            }
            SDL_GL_DeleteContext(w->context_);
            // A null context_ after the loop is what marks that no API worked.
            w->context_ = nullptr;
            tried += std::string(tried.empty() ? "" : "; ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + ": too old a version";
        } else {
            tried += std::string(tried.empty() ? "" : "; ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + ": " + SDL_GetError();
        }
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->context_) {
        error = "no usable OpenGL context (" + tried + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // The shaders' version line follows the context actually made.
    gl::setContextEs(w->es_);
    // Adaptive vsync where the driver has it, else plain vsync.
    if (opt.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // The swap interval belongs to the current context, so it is set only after one has been
    // accepted.
    if (!opt.vsync) SDL_GL_SetSwapInterval(0);
    w->fullscreen_ = opt.fullscreen;
    w->windowedW_ = opt.width;
    w->windowedH_ = opt.height;
    // For a centred start there is no corner to record, so a window opened full screen leaves x
    // and y out of placement() until a windowed position is known.
    if (x != SDL_WINDOWPOS_CENTERED) {
        w->windowedX_ = x;
        w->windowedY_ = y;
    }
    // Replaces the requested geometry with what the window really got. In full screen this would
    // record the screen's geometry instead.
    if (!opt.fullscreen) w->rememberWindowed();
    const GLubyte* r = glGetString(GL_RENDERER);
    // glGetString may return null, which must not reach a std::string.
    w->renderer_ = r ? reinterpret_cast<const char*>(r) : "unknown";
    const GLubyte* v = glGetString(GL_VERSION);
    logInfo("render", std::string("context ") + (v ? reinterpret_cast<const char*>(v) : "?") + " on " + w->renderer_);
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

// Pixels to draw into; with the high-DPI flag these can outnumber the screen coordinates
// windowSize() gives.
void Window::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void Window::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

void Window::rememberWindowed() {
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowPosition(window_, &x, &y);
    // A size below the minimum is ignored and the last good one stays; the position is taken
    // regardless.
    if (w >= kMinWindowSide && h >= kMinWindowSide) {
        windowedW_ = w;
        windowedH_ = h;
    }
    windowedX_ = x;
    windowedY_ = y;
}

WindowPlacement Window::placement() const {
    WindowPlacement p;
    int w = windowedW_, h = windowedH_;
    std::optional<int> x = windowedX_, y = windowedY_;
    if (!fullscreen_) {
        int cw = 0, ch = 0, cx = 0, cy = 0;
        SDL_GetWindowSize(window_, &cw, &ch);
        SDL_GetWindowPosition(window_, &cx, &cy);
        if (cw >= kMinWindowSide && ch >= kMinWindowSide) {
            w = cw;
            h = ch;
        }
        x = cx;
        y = cy;
    }
    // The clamps match the ranges WindowPlacement::parse accepts, so a saved placement can be read
    // back.
    p.width = std::clamp(w, kMinWindowSide, kMaxWindowSide);
    p.height = std::clamp(h, kMinWindowSide, kMaxWindowSide);
    if (x && y) {
        p.x = std::clamp(*x, -kMaxWindowSide, kMaxWindowSide);
        p.y = std::clamp(*y, -kMaxWindowSide, kMaxWindowSide);
    }
    p.fullscreen = fullscreen_;
    return p;
}

void Window::setFullscreen(bool on) {
    // Must run before the switch, while SDL still reports the windowed geometry. The test on
    // fullscreen_ keeps a repeated call from overwriting it with the full-screen one.
    if (on && !fullscreen_) rememberWindowed();
    // The flag follows only a successful change, so after a failure toggleFullscreen() tries the
    // same switch again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

}  // namespace rb
