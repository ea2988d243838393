// ridgeback: command line, then the window loop or the headless loop.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <limits>

#include <chrono>
#include <filesystem>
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

// Goes to stdout for --help and to stderr after a bad command line. The defaults and ranges quoted
// here are plain text, so they must be kept in step with Args and the checks in parseArgs.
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
    "  --render-scale S    draw the 3D view at S (0.25..1) of the window's width and height\n"
    "                      and stretch it over the window, for slow machines (default 1)\n"
    "  --scene FILE        play this scene file alone instead of the build list\n"
    "  --screenshot FILE   write the last drawn frame to a PNG at exit\n"
    "  --level N           start the gameplay scene on level N, as the menu would leave it\n"
    "  --mode M            start the gameplay scene in mode M (0 levels, 1 checkpoint time trial),\n"
    "                      as the menu would leave it; with --level, that level\n"
    "  --vehicle V         drive vehicle number V (0 = the first) instead of the stored one\n"
    "  --autodrive         the route driver drives the player's vehicle along the level's route\n"
    "                      (mode 1: the checkpoint bot drives to each checkpoint in turn)\n"
    "  --show-fps          show the frame-rate readout whatever the stored setting\n"
    "  --log-scenes        print 'scene <position> <name>' whenever a scene becomes active\n"
    "  --log-level L       debug, info, warn or error (default info)\n"
    "  --validate          load every scene and template, print every problem, exit 1 if any\n"
    "  --help              this text\n"
    "  --version           the version of the game\n";

// Values out of an option's range mark it as not given: -1 for seconds, frames, vehicle and mode,
// where 0 is a real choice, and 0 for level, which the parser accepts only from 1. The *Given
// flags serve the options whose default is itself a valid value.
struct Args {
    int winW = 1280, winH = 720;
    bool windowSizeGiven = false, fullscreen = false, vsync = true;
    std::string scene, screenshot;
    bool headless = false, logScenes = false, validate = false, help = false;
    bool showFps = false;
    std::string dataDir, contentDir, script, ads;
    double frameDt = 1.0 / 60.0;
    bool frameDtGiven = false;
    double renderScale = 1;
    double seconds = -1;
    long long frames = -1;
    unsigned long long seed = 1;
    int level = 0, vehicle = -1, mode = -1;
    bool autodrive = false;
    bool version = false;
};

// Checked conversions: the whole text, a finite value, in range; never a silent wrap.
bool toDouble(const char* v, double& out) {
    // errno is cleared first because strtod sets it on failure but does not reset it on success.
    // "1.5x" leaves end on the x, an empty text leaves end at v, and 1e999 sets ERANGE. "nan" and
    // "inf" convert without an error, so isfinite has to refuse them.
    char* end = nullptr;
    errno = 0;
    out = std::strtod(v, &end);
    return end != v && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Both the errno and the range test are needed: a number too large for long long comes back as the
// largest value, which would pass when hi is that same value, as it is for --frames. out is
// written even when the result is false.
bool toInteger(const char* v, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(v, &end, 10);
    return end != v && *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

bool toUnsigned(const char* v, unsigned long long& out) {
    // strtoull takes "-1" as the largest value; a seed has no sign.
    if (!std::isdigit(static_cast<unsigned char>(v[0]))) return false;
    // The digit test above has already refused an empty text, leading spaces and signs, so at
    // least one digit is converted and end needs no comparison with v.
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(v, &end, 10);
    return *end == '\0' && errno == 0;
}

// Numbering starts at 1000 to stay clear of the character codes getopt_long also returns: 'h', ':'
// and '?'.
enum Opt {
    kHeadless = 1000, kDataDir, kContent, kFrameDt, kSeconds, kFrames, kSeed, kScript, kAds,
    kWindow, kFullscreen, kNoVsync, kScene, kScreenshot, kLevel, kVehicle, kAutodrive,
    kLogScenes, kLogLevel, kValidate, kHelp, kVersion, kShowFps, kRenderScale, kMode
};

// getopt_long reports a match as an index into this table, which parseArgs uses to name the option
// in messages. The row of nulls ends the table and must stay last. A new option needs a row here,
// a value in Opt, a case in parseArgs and a line in kUsage.
const option kOptions[] = {
    {"headless", no_argument, nullptr, kHeadless},     {"data-dir", required_argument, nullptr, kDataDir},
    {"content", required_argument, nullptr, kContent}, {"frame-dt", required_argument, nullptr, kFrameDt},
    {"seconds", required_argument, nullptr, kSeconds}, {"frames", required_argument, nullptr, kFrames},
    {"seed", required_argument, nullptr, kSeed},       {"script", required_argument, nullptr, kScript},
    {"ads", required_argument, nullptr, kAds},         {"window", required_argument, nullptr, kWindow},
    {"fullscreen", no_argument, nullptr, kFullscreen}, {"no-vsync", no_argument, nullptr, kNoVsync},
    {"scene", required_argument, nullptr, kScene},     {"screenshot", required_argument, nullptr, kScreenshot},
    {"level", required_argument, nullptr, kLevel},     {"vehicle", required_argument, nullptr, kVehicle},
    {"autodrive", no_argument, nullptr, kAutodrive},   {"log-scenes", no_argument, nullptr, kLogScenes},
    {"log-level", required_argument, nullptr, kLogLevel}, {"validate", no_argument, nullptr, kValidate},
    {"help", no_argument, nullptr, kHelp},             {"version", no_argument, nullptr, kVersion},
    {"show-fps", no_argument, nullptr, kShowFps},     {"render-scale", required_argument, nullptr, kRenderScale},
    {"mode", required_argument, nullptr, kMode},
    {nullptr, 0, nullptr, 0}};

// Stops at the first problem and describes it in err; a then holds whatever was read up to that
// point, so the caller must not run with it.
bool parseArgs(int argc, char** argv, Args& a, std::string& err) {
    opterr = 0;  // our own messages, with the usage
    optind = 1;
    int longIndex = -1;
    // The leading ':' makes getopt_long return ':' for a missing value, apart from '?' for an
    // unknown option. longIndex is put back to -1 after each round because a short option such as
    // -h does not set it, and a stale index would name the wrong option.
    for (int c; (c = getopt_long(argc, argv, ":h", kOptions, &longIndex)) != -1; longIndex = -1) {
        // Taken from the table rather than from argv, so an abbreviation is reported in full:
        // "--sec abc" is answered with a message about --seconds.
        const std::string name = longIndex >= 0 ? std::string("--") + kOptions[longIndex].name : std::string();
        const char* v = optarg;
        // Returns false so that a case can fill err and leave in one statement. "--level 0" gives:
        // --level expects a level number from 1 to 9999, not '0'.
        auto bad = [&](const std::string& what) {
            err = name + " " + what + ", not '" + (v ? v : "") + "'";
            return false;
        };
        long long n = 0;
        switch (c) {
            case kHeadless: a.headless = true; break;
            case kAutodrive: a.autodrive = true; break;
            case kLogScenes: a.logScenes = true; break;
            case kValidate: a.validate = true; break;
            case kFullscreen: a.fullscreen = true; break;
            case kNoVsync: a.vsync = false; break;
            case kHelp: case 'h': a.help = true; break;
            case kVersion: a.version = true; break;
            case kShowFps: a.showFps = true; break;
            case kDataDir: a.dataDir = v; break;
            case kContent: a.contentDir = v; break;
            case kScript: a.script = v; break;
            case kAds: a.ads = v; break;
            case kScene: a.scene = v; break;
            case kScreenshot: a.screenshot = v; break;
            case kLevel:
                if (!toInteger(v, 1, 9999, n)) return bad("expects a level number from 1 to 9999");
                a.level = static_cast<int>(n);
                break;
            case kVehicle:
                if (!toInteger(v, 0, 9999, n)) return bad("expects a vehicle number from 0 to 9999");
                a.vehicle = static_cast<int>(n);
                break;
            case kWindow: {
                int w = 0, h = 0;
                char tail = 0;
                // The trailing %c detects leftovers: "1280x720" converts two items, while
                // "1280x720p" converts three and is refused.
                if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 16384 || h > 16384)
                    return bad("expects WIDTHxHEIGHT from 16x16 to 16384x16384, e.g. 1280x720");
                a.winW = w;
                a.winH = h;
                a.windowSizeGiven = true;
                break;
            }
            case kLogLevel: {
                // Takes effect at once instead of going through Args, so it already holds for
                // everything logged after parsing.
                rb::LogLevel l;
                if (!rb::parseLogLevel(v, l)) return bad("expects debug, info, warn or error");
                rb::setLogLevel(l);
                break;
            }
            case kFrameDt:
                if (!toDouble(v, a.frameDt) || a.frameDt <= 0 || a.frameDt > 1) return bad("expects seconds in (0, 1]");
                a.frameDtGiven = true;
                break;
            case kMode:
                if (!toInteger(v, 0, 1, n)) return bad("expects 0 (levels) or 1 (checkpoint)");
                a.mode = static_cast<int>(n);
                break;
            case kRenderScale:
                if (!toDouble(v, a.renderScale) || a.renderScale < 0.25 || a.renderScale > 1) return bad("expects a scale in [0.25, 1]");
                break;
            case kSeconds:
                if (!toDouble(v, a.seconds) || a.seconds < 0) return bad("expects a finite number of seconds from 0");
                break;
            case kFrames:
                if (!toInteger(v, 0, std::numeric_limits<long long>::max(), a.frames)) return bad("expects a whole number of frames from 0");
                break;
            case kSeed:
                if (!toUnsigned(v, a.seed)) return bad("expects a whole number from 0 to 18446744073709551615");
                break;
            case ':':
                // getopt_long has already stepped past the option, so the word it complains about
                // is the one before optind.
                err = std::string(argv[optind - 1]) + " needs a value";
                return false;
            default:
                err = std::string("unknown option ") + argv[optind - 1];
                return false;
        }
    }
    // getopt_long moves words that are not options behind the options, so after the loop optind
    // points at the first of them, if there is one.
    if (optind < argc) {
        err = std::string("unexpected argument ") + argv[optind];
        return false;
    }
    return true;
}

// --scene FILE: the one scene of the build list, as a path inside the content folder
// (a file path or one relative to the content folder). Kept in memory: nothing is written.
bool sceneInContent(const std::string& contentDir, const std::string& scene, std::string& rel, std::string& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are made canonical before they are compared, so symbolic links and ".." cannot
    // make an outside file look like an inside one or the reverse.
    const fs::path content = fs::weakly_canonical(contentDir, ec);
    // A relative name that exists from the working directory is taken first; otherwise it is
    // looked up in the content folder.
    fs::path p = fs::path(scene).is_absolute() || fs::exists(scene, ec) ? fs::path(scene) : content / scene;
    if (!fs::is_regular_file(p, ec)) { err = "no scene file " + scene; return false; }
    p = fs::weakly_canonical(p, ec);
    // For content /g/content, the file /g/content/scenes/a.json becomes scenes/a.json. The file
    // /g/other/a.json becomes ../other/a.json, and its leading ".." shows that it lies outside.
    const fs::path r = p.lexically_relative(content);
    if (ec || r.empty() || *r.begin() == "..") {
        err = "the scene file " + scene + " is not inside the content folder " + content.string();
        return false;
    }
    rel = r.generic_string();
    return true;
}

// Real time, vsync and the target frame rate as a cap; the last frame is captured
// before it is shown, so --screenshot holds exactly what the final frame drew. With
// --frame-dt every frame advances by that duration and nothing waits for the clock: the
// run is the same on any machine (recordings, window tests).
void runWindowLoop(const Args& a, rb::Window& window, rb::Runtime& rt, long long& frames) {
    using clock = std::chrono::steady_clock;
    rb::Engine& engine = rt.engine();
    rb::SdlInput sdl(rt.input());
    {
        // Trouble with the key map or the pad mappings is logged and the loop still starts.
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
        // Focus has three states: below 0 nothing changed in this poll, 1 means gained, and 0
        // means lost.
        if (ev.focus >= 0) engine.setFocus(ev.focus == 1);
        // Set on every pass and before the frame, so a resize is already known to the frame that
        // follows it. It uses the drawable size, which can differ from the window size on
        // high-density displays.
        rb::setScreenSize(dw, dh);
        // Measured from frame start to frame start, so it includes the previous frame's swap and
        // sleep.
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        // The first frame has no earlier one to measure against and takes 1/60 s. Later frames are
        // capped at 0.25 s: after a 2 s stall the game advances by a quarter second instead of
        // jumping.
        if (a.frameDtGiven) engine.frame(a.frameDt);
        else engine.frame(frames == 0 ? 1.0 / 60.0 : std::min(dt, 0.25));
        ++frames;
        // The 1e-9 absorbs rounding: sixty steps of 1/60 may add up to slightly less than 1, and
        // --seconds 1 would then run one frame too many.
        bool done = engine.quitting() || (a.frames >= 0 && frames >= a.frames) ||
                    (a.seconds >= 0 && engine.timeState().unscaledTime() >= a.seconds - 1e-9);
        if (done) break;
        window.swap();
        int fps = rb::time().targetFrameRate();
        // The deadline counts from the start of the frame, so work already done is part of it: at
        // 60 fps, a frame that took 5 ms sleeps for about 11.7 ms. If the deadline has passed, the
        // call returns at once. A target of 0 or less means no cap.
        if (fps > 0 && !a.frameDtGiven) std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
    }
    if (!a.screenshot.empty()) {
        std::string err;
        rb::RenderSystem* r = rb::RenderSystem::instance();
        if (!r || !r->writeScreenshot(a.screenshot, err)) std::fprintf(stderr, "ridgeback: screenshot: %s\n", err.c_str());
    }
}

}  // namespace

// Exit codes: 0 for success, 1 when validation finds problems or the runtime cannot be created or
// started, 2 for a bad command line or for something it asked for that cannot be used, 3 when the
// script counted failures. Scripts that run the game may depend on these.
int main(int argc, char** argv) {
    Args a;
    std::string err;
    if (!parseArgs(argc, argv, a, err)) {
        std::fprintf(stderr, "ridgeback: %s\n%s", err.c_str(), kUsage);
        return 2;
    }
    // Help and version are answered before the content folder is looked up, so they work without
    // one.
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.version) {
        std::printf("ridgeback %s\n", RB_VERSION);
        return 0;
    }
    // Types are registered before any content is read, for --validate as much as for a normal run,
    // because content files refer to components by type name.
    registerGameTypes();
    rb::registerRuntimeTypes();
    // Installed, next to the program; from the build folder, the source tree; or --content.
    const std::string content = rb::locateContent(a.contentDir, err);
    if (content.empty()) {
        std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
        return 2;
    }

    // Ends here, before a window, a log file or a runtime exists. The lists of all the checks are
    // joined so that one run shows every problem found, and --ads replaces the content folder's
    // own ad settings in the check.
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

    // Declared before the runtime so that it outlives it: on an early return, locals are destroyed
    // in reverse order, and the runtime goes before the window it draws in.
    std::unique_ptr<rb::Window> window;
    // The window comes back as the player left it; --window and --fullscreen win for this
    // run and are not remembered. Fixed-frame runs (recordings, tests) leave it alone.
    const std::string windowFile = rb::configDir() + "/window.json";
    const bool readWindowFile = !a.frameDtGiven;
    // Saving is stricter than reading. A run with --window 800x600 still reads the file, but does
    // not write its temporary size back.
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
            // --window sets aside both the saved size and the saved full-screen state, while the
            // saved position below is still used. --fullscreen alone keeps the saved size.
            if (!a.windowSizeGiven && saved.width) {
                wo.width = *saved.width;
                wo.height = *saved.height;
            }
            if (!a.windowSizeGiven && !a.fullscreen && saved.fullscreen) wo.fullscreen = *saved.fullscreen;
            wo.x = saved.x;
            wo.y = saved.y;
        }
        // A fixed frame duration means nothing waits for the clock, and waiting for the display
        // would break that.
        wo.vsync = a.vsync && !a.frameDtGiven;
        // RIDGEBACK_GL=es or desktop asks for one kind of context only (checks, odd drivers).
        wo.api = rb::glApiFromName(std::getenv("RIDGEBACK_GL"));
        window = rb::Window::open(wo, err);
        if (!window) {
            std::fprintf(stderr, "ridgeback: %s\nridgeback: run with --headless to play without a window\n", err.c_str());
            return 2;
        }
    } else if (a.windowSizeGiven) {
        // No window will report a size in a headless run, so --window sets it directly; without
        // the option the screen size is left as it is.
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
    // The single entry takes the place of the build list; with no --scene, opt.scenes keeps its
    // default.
    if (!a.scene.empty()) {
        std::string rel;
        if (!sceneInContent(content, a.scene, rel, err)) {
            std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
            return 2;
        }
        opt.scenes = {rel};
    }
    auto rt = rb::Runtime::create(opt, err);
    if (!rt) {
        std::fprintf(stderr, "ridgeback: %s\n", err.c_str());
        return 1;
    }
    rb::Engine& engine = rt->engine();
    // The render system may not exist, so the scale is applied only if there is one.
    if (rb::RenderSystem* r = rb::RenderSystem::instance()) r->setRenderScale(float(a.renderScale));
    // Installed before engine.start(), so the first scene to become active is printed too. The
    // flush lets a program reading through a pipe see each line as it happens.
    if (a.logScenes)
        engine.onSceneActive = [](int pos, const std::string& name) {
            std::printf("scene %d %s\n", pos, name.c_str());
            std::fflush(stdout);
        };
    // A plain pointer, because the engine takes ownership of the runner below. It stays valid
    // until rt is reset, which is why the failures are read before that.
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
    // Needs the runtime, since the ad system is looked up in its engine, and comes before start()
    // so that the run begins with these settings. Unlike a bad window.json, any problem in a file
    // named on the command line ends the run.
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
    // Printed whether or not the start succeeded: the engine may start and still have problems to
    // list.
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
    if (!started) return 1;
    // Either option is enough, and the other gets a default: --mode 1 alone starts level 1 in mode
    // 1, and --level 5 alone starts level 5 in mode 0.
    if (a.level > 0 || a.mode >= 0) {
        // The boot scene made its persistent services (the ad manager) when it loaded;
        // skip its wait and the menu, leaving what the level grid would: level and mode.
        chooseLevel(a.level > 0 ? a.level : 1, a.mode > 0 ? 1 : 0);
        engine.load(LaunchOptions::kGameplayPosition);
    }

    long long frames = 0;
    if (window) {
        runWindowLoop(a, *window, *rt, frames);
    } else {
        // Each frame advances by frameDt and nothing sleeps, so a headless run goes as fast as the
        // machine allows. The limits are tested before the frame: --frames 0 runs none. With
        // neither limit, only the engine's own quit ends the loop.
        while (!engine.quitting()) {
            if (a.frames >= 0 && frames >= a.frames) break;
            if (a.seconds >= 0 && engine.timeState().unscaledTime() >= a.seconds - 1e-9) break;
            engine.frame(a.frameDt);
            ++frames;
        }
        if (!a.screenshot.empty()) std::fprintf(stderr, "ridgeback: --screenshot needs a window; none written\n");
    }
    // Looked at once the loop has ended. It takes precedence over script failures, and the window
    // placement is not saved in that case.
    if (!LaunchOptions::error.empty()) {
        std::fprintf(stderr, "ridgeback: %s\n", LaunchOptions::error.c_str());
        return 2;
    }
    int failures = script ? script->failures() : 0;
    // The placement has to be read while the window is still open. A failed save is only a warning
    // and leaves the exit code alone.
    if (window && writeWindowFile) {
        std::string saveErr;
        if (!window->placement().save(windowFile, saveErr)) rb::logWarn("window", saveErr + "; the window is not remembered");
    }
    rt.reset();  // commits the store; GL objects go while the context still exists
    window.reset();
    return failures ? 3 : 0;
}
