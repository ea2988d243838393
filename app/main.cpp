// ridgeback: command line, then the window loop or the headless loop.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "game/flow/LaunchOptions.h"
#include "game/register.h"
#include "runtime/content_dir.h"
#include "runtime/core/log.h"
#include "runtime/input/sdl_input.h"
#include "runtime/render/registry.h"
#include "runtime/render/render_system.h"
#include "runtime/render/window.h"
#include "runtime/render/window_settings.h"
#include "runtime/input/key_map.h"
#include "runtime/core/validate.h"
#include "app/level_check.h"
#include "runtime/runtime.h"
#include "runtime/store/data_dir.h"
#include "runtime/services/ads/ads_system.h"
#include "runtime/services/script.h"

namespace {

constexpr int kLogRunsKept = 3;  // ridgeback.log and ridgeback.1.log .. ridgeback.3.log

const char* kUsage =
    "usage: ridgeback [options]\n"
    "  --headless          run without a window, sound device or GPU\n"
    "  --data-dir DIR      where progress is stored (default $XDG_DATA_HOME/ridgeback\n"
    "                      or ~/.local/share/ridgeback)\n"
    "  --content DIR       the content folder (default: the one built with the game)\n"
    "  --frame-dt S        frame duration in seconds (headless default 1/60); with a window,\n"
    "                      every frame advances exactly S and nothing waits for the clock\n"
    "  --seconds S         stop after S seconds of run time (unscaled)\n"
    "  --frames N          stop after N frames\n"
    "  --seed N            seed of every random draw (default 1)\n"
    "  --script FILE       play a script of timed lines (see README)\n"
    "  --ads FILE          settings of the simulated ad networks (default:\n"
    "                      config/ads.json of the content folder)\n"
    "  --window WxH        window size in pixels (default 1280x720); headless, the screen size\n"
    "  --fullscreen        start full screen (F11 toggles)\n"
    "  --no-vsync          do not wait for the display; the target frame rate still caps\n"
    "  --scene FILE        play this scene file alone instead of the build list\n"
    "  --screenshot FILE   write the last drawn frame to a PNG at exit\n"
    "  --level N           start the gameplay scene on level N, as the menu would leave it\n"
    "  --vehicle V         drive vehicle number V (0 = the first) instead of the stored one\n"
    "  --autodrive         the route driver drives the player's vehicle along the level's route\n"
    "  --show-fps          show the frame-rate readout whatever the stored setting\n"
    "  --log-scenes        print 'scene <position> <name>' whenever a scene becomes active\n"
    "  --log-level L       debug, info, warn or error (default info)\n"
    "  --validate          load every scene and template, print every problem, exit 1 if any\n"
    "  --help              this text\n";

struct Args {
    int winW = 1280, winH = 720;
    bool windowSizeGiven = false, fullscreen = false, vsync = true;
    std::string scene, screenshot;
    bool headless = false, logScenes = false, validate = false, help = false;
    bool showFps = false;
    std::string dataDir, contentDir, script, ads;
    double frameDt = 1.0 / 60.0;
    bool frameDtGiven = false;
    double seconds = -1;
    long long frames = -1;
    unsigned long long seed = 1;
    int level = 0, vehicle = -1;
    bool autodrive = false;
};

bool parseArgs(int argc, char** argv, Args& a, std::string& err) {
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                err = s + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* v, double& out) {
            char* end = nullptr;
            out = std::strtod(v, &end);
            if (!end || *end) { err = s + ": not a number: " + v; return false; }
            return true;
        };
        if (s == "--headless") a.headless = true;
        else if (s == "--autodrive") a.autodrive = true;
        else if (s == "--level" || s == "--vehicle") {
            const char* v = value("a number");
            double d;
            if (!v || !number(v, d)) return false;
            if (d != static_cast<int>(d) || d < (s == "--level" ? 1 : 0) || d > 9999) {
                err = s + (s == "--level" ? " expects a level number from 1" : " expects a vehicle number from 0");
                return false;
            }
            (s == "--level" ? a.level : a.vehicle) = static_cast<int>(d);
        }
        else if (s == "--show-fps") a.showFps = true;
        else if (s == "--log-scenes") a.logScenes = true;
        else if (s == "--validate") a.validate = true;
        else if (s == "--help" || s == "-h") a.help = true;
        else if (s == "--data-dir") { const char* v = value("a folder"); if (!v) return false; a.dataDir = v; }
        else if (s == "--content") { const char* v = value("a folder"); if (!v) return false; a.contentDir = v; }
        else if (s == "--script") { const char* v = value("a file"); if (!v) return false; a.script = v; }
        else if (s == "--ads") { const char* v = value("a file"); if (!v) return false; a.ads = v; }
        else if (s == "--fullscreen") a.fullscreen = true;
        else if (s == "--no-vsync") a.vsync = false;
        else if (s == "--scene") { const char* v = value("a scene file"); if (!v) return false; a.scene = v; }
        else if (s == "--screenshot") { const char* v = value("a PNG file"); if (!v) return false; a.screenshot = v; }
        else if (s == "--window") {
            const char* v = value("WxH");
            if (!v) return false;
            if (std::sscanf(v, "%dx%d", &a.winW, &a.winH) != 2 || a.winW < 16 || a.winH < 16 || a.winW > 16384 || a.winH > 16384) {
                err = std::string("--window expects WIDTHxHEIGHT, e.g. 1280x720, not ") + v;
                return false;
            }
            a.windowSizeGiven = true;
        } else if (s == "--log-level") {
            const char* v = value("a level");
            if (!v) return false;
            rb::LogLevel l;
            if (!rb::parseLogLevel(v, l)) { err = std::string("unknown log level ") + v; return false; }
            rb::setLogLevel(l);
        } else if (s == "--frame-dt") {
            const char* v = value("seconds");
            if (!v || !number(v, a.frameDt)) return false;
            if (a.frameDt <= 0 || a.frameDt > 1) { err = "--frame-dt must be in (0, 1]"; return false; }
            a.frameDtGiven = true;
        } else if (s == "--seconds") {
            const char* v = value("seconds");
            if (!v || !number(v, a.seconds)) return false;
        } else if (s == "--frames") {
            const char* v = value("a count");
            double d;
            if (!v || !number(v, d)) return false;
            a.frames = static_cast<long long>(d);
        } else if (s == "--seed") {
            const char* v = value("a number");
            double d;
            if (!v || !number(v, d)) return false;
            a.seed = static_cast<unsigned long long>(d);
        } else {
            err = "unknown option " + s;
            return false;
        }
    }
    return true;
}

// --scene FILE: a one-scene build list in the temporary folder, removed at exit.
struct SceneList {
    std::filesystem::path file;
    std::string relPath;
    bool make(const std::string& contentDir, const std::string& scene, std::string& err) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path content = fs::absolute(contentDir, ec);
        fs::path p = fs::path(scene).is_absolute() || fs::exists(scene) ? fs::absolute(scene, ec) : content / scene;
        if (!fs::exists(p)) { err = "no scene file " + scene; return false; }
        file = fs::temp_directory_path(ec) / ("ridgeback-scenes-" + std::to_string(::getpid()) + ".json");
        std::ofstream out(file);
        out << "{\"scenes\": [\"" << fs::relative(p, content, ec).generic_string() << "\"]}\n";
        if (!out) { err = "cannot write " + file.string(); return false; }
        relPath = fs::relative(file, content, ec).generic_string();
        return true;
    }
    ~SceneList() {
        std::error_code ec;
        if (!file.empty()) std::filesystem::remove(file, ec);
    }
};

// Real time, vsync and the target frame rate as a cap; the last frame is captured
// before it is shown, so --screenshot holds exactly what the final frame drew. With
// --frame-dt every frame advances by that duration and nothing waits for the clock: the
// run is the same on any machine (recordings, window tests).
void runWindowLoop(const Args& a, rb::Window& window, rb::Runtime& rt, long long& frames) {
    using clock = std::chrono::steady_clock;
    rb::Engine& engine = rt.engine();
    rb::SdlInput sdl(rt.input());
    {
        rb::KeyMap keys;
        std::vector<rb::LoadError> errors;
        keys.load(rb::configDir() + "/keys.json", errors);
        for (const rb::LoadError& e : errors) rb::logError("input", e.str() + " (left out)");
        sdl.setKeyMap(keys);
        std::string padErr;
        if (!sdl.loadPadMappings(rb::configDir() + "/gamecontrollerdb.txt", padErr)) rb::logError("input", padErr);
    }
    auto last = clock::now();
    while (true) {
        auto frameStart = clock::now();
        int ww = 0, wh = 0, dw = 0, dh = 0;
        window.windowSize(ww, wh);
        window.drawableSize(dw, dh);
        rb::WindowEvents ev = sdl.poll(ww, wh, dw, dh);
        if (ev.quit) break;
        if (ev.toggleFullscreen) window.toggleFullscreen();
        if (ev.focus >= 0) engine.setFocus(ev.focus == 1);
        rb::setScreenSize(dw, dh);
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        if (a.frameDtGiven) engine.frame(a.frameDt);
        else engine.frame(frames == 0 ? 1.0 / 60.0 : std::min(dt, 0.25));
        ++frames;
        bool done = engine.quitting() || (a.frames >= 0 && frames >= a.frames) ||
                    (a.seconds >= 0 && engine.timeState().unscaledTime() >= a.seconds - 1e-9);
        if (done) break;
        window.swap();
        int fps = rb::time().targetFrameRate();
        if (fps > 0 && !a.frameDtGiven) std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
    }
    if (!a.screenshot.empty()) {
        std::string err;
        rb::RenderSystem* r = rb::RenderSystem::instance();
        if (!r || !r->writeScreenshot(a.screenshot, err)) std::fprintf(stderr, "ridgeback: screenshot: %s\n", err.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::string err;
    if (!parseArgs(argc, argv, a, err)) {
        std::fprintf(stderr, "ridgeback: %s\n%s", err.c_str(), kUsage);
        return 2;
    }
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    registerGameTypes();
    rb::registerRuntimeTypes();
    // Installed, next to the program; from the build folder, the source tree; or --content.
    const std::string content = rb::locateContent(a.contentDir, err);
    if (content.empty()) {
        std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
        return 2;
    }

    if (a.validate) {
        std::vector<rb::LoadError> errors = rb::validateContent(content);
        checkLevelLayouts(content, errors);
        std::vector<rb::LoadError> adsErrors;
        if (a.ads.empty()) rb::loadContentAdsConfig(content, adsErrors);
        else rb::loadAdsConfig(a.ads, adsErrors);
        errors.insert(errors.end(), adsErrors.begin(), adsErrors.end());
        for (auto& e : errors) std::printf("%s\n", e.str().c_str());
        if (errors.empty()) std::printf("content is valid\n");
        return errors.empty() ? 0 : 1;
    }

    std::unique_ptr<rb::Window> window;
    // The window comes back as the player left it; --window and --fullscreen win for this
    // run and are not remembered. Fixed-frame runs (recordings, tests) leave it alone.
    const std::string windowFile = rb::configDir() + "/window.json";
    const bool readWindowFile = !a.frameDtGiven;
    const bool writeWindowFile = readWindowFile && !a.windowSizeGiven && !a.fullscreen;
    if (!a.headless) {
        rb::WindowOptions wo;
        wo.width = a.winW;
        wo.height = a.winH;
        wo.fullscreen = a.fullscreen;
        if (readWindowFile) {
            rb::WindowPlacement saved;
            std::vector<rb::LoadError> errors;
            saved.load(windowFile, errors);
            for (const rb::LoadError& e : errors) rb::logError("window", e.str() + " (left out)");
            if (!a.windowSizeGiven && saved.width) {
                wo.width = *saved.width;
                wo.height = *saved.height;
            }
            if (!a.windowSizeGiven && !a.fullscreen && saved.fullscreen) wo.fullscreen = *saved.fullscreen;
            wo.x = saved.x;
            wo.y = saved.y;
        }
        wo.vsync = a.vsync && !a.frameDtGiven;
        // RIDGEBACK_GL=es or desktop asks for one kind of context only (checks, odd drivers).
        wo.api = rb::glApiFromName(std::getenv("RIDGEBACK_GL"));
        window = rb::Window::open(wo, err);
        if (!window) {
            std::fprintf(stderr, "ridgeback: %s\nridgeback: run with --headless to play without a window\n", err.c_str());
            return 2;
        }
    } else if (a.windowSizeGiven) {
        rb::setScreenSize(a.winW, a.winH);
    }

    rb::RuntimeOptions opt;
    opt.contentDir = content;
    opt.dataDir = rb::resolveDataDir(a.dataDir);
    // The last few runs' logs stay in the data folder for a bug report.
    if (std::string logErr; !rb::openLogFile(opt.dataDir, kLogRunsKept, logErr))
        std::fprintf(stderr, "ridgeback: %s; logging to the console only\n", logErr.c_str());
    opt.headless = a.headless;
    opt.seed = a.seed;
    SceneList sceneList;
    if (!a.scene.empty()) {
        if (!sceneList.make(content, a.scene, err)) {
            std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
            return 2;
        }
        opt.buildList = sceneList.relPath;
    }
    auto rt = rb::Runtime::create(opt, err);
    if (!rt) {
        std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
        return 1;
    }
    rb::Engine& engine = rt->engine();
    if (a.logScenes)
        engine.onSceneActive = [](int pos, const std::string& name) {
            std::printf("scene %d %s\n", pos, name.c_str());
            std::fflush(stdout);
        };
    rb::ScriptRunner* script = nullptr;
    if (!a.script.empty()) {
        auto runner = std::make_unique<rb::ScriptRunner>(std::cout);
        if (!runner->load(a.script, err)) {
            std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
            return 2;
        }
        script = runner.get();
        engine.addSystemFirst(std::move(runner));
    }
    if (!a.ads.empty()) {
        std::vector<rb::LoadError> adsErrors;
        rb::AdsConfig ads = rb::loadAdsConfig(a.ads, adsErrors);
        for (auto& e : adsErrors) std::fprintf(stderr, "ridgeback: %s\n", e.str().c_str());
        if (!adsErrors.empty()) return 2;
        engine.system<rb::AdsSystem>()->configure(std::move(ads), {});
    }
    setLaunchChoices(a.vehicle, a.autodrive, a.showFps);
    std::vector<rb::LoadError> errors;
    bool started = engine.start(errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
    if (!started) return 1;
    if (a.level > 0) {
        // The boot scene made its persistent services (the ad manager) when it loaded;
        // skip its wait and the menu, leaving what the level grid would: level and mode.
        chooseLevel(a.level);
        engine.load(LaunchOptions::kGameplayPosition);
    }

    long long frames = 0;
    if (window) {
        runWindowLoop(a, *window, *rt, frames);
    } else {
        while (!engine.quitting()) {
            if (a.frames >= 0 && frames >= a.frames) break;
            if (a.seconds >= 0 && engine.timeState().unscaledTime() >= a.seconds - 1e-9) break;
            engine.frame(a.frameDt);
            ++frames;
        }
        if (!a.screenshot.empty()) std::fprintf(stderr, "ridgeback: --screenshot needs a window; none written\n");
    }
    if (!LaunchOptions::error.empty()) {
        std::fprintf(stderr, "ridgeback: %s\n", LaunchOptions::error.c_str());
        return 2;
    }
    int failures = script ? script->failures() : 0;
    if (window && writeWindowFile) {
        std::string saveErr;
        if (!window->placement().save(windowFile, saveErr)) rb::logWarn("window", saveErr + "; the window is not remembered");
    }
    rt.reset();  // commits the store; GL objects go while the context still exists
    window.reset();
    return failures ? 3 : 0;
}
