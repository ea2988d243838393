// ridgeback: command line, then the window loop or the headless loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "game/register.h"
#include "runtime/core/log.h"
#include "runtime/core/validate.h"
#include "runtime/runtime.h"
#include "runtime/services/script.h"

namespace {

const char* kUsage =
    "usage: ridgeback [options]\n"
    "  --headless          run without a window, sound device or GPU\n"
    "  --data-dir DIR      where progress is stored (default $XDG_DATA_HOME/ridgeback\n"
    "                      or ~/.local/share/ridgeback)\n"
    "  --content DIR       the content folder (default: the one built with the game)\n"
    "  --frame-dt S        headless frame duration in seconds (default 1/60)\n"
    "  --seconds S         stop after S seconds of run time (unscaled)\n"
    "  --frames N          stop after N frames\n"
    "  --seed N            seed of every random draw (default 1)\n"
    "  --script FILE       play a script of timed lines (see README)\n"
    "  --log-scenes        print 'scene <position> <name>' whenever a scene becomes active\n"
    "  --log-level L       debug, info, warn or error (default info)\n"
    "  --validate          load every scene and template, print every problem, exit 1 if any\n"
    "  --help              this text\n";

struct Args {
    bool headless = false, logScenes = false, validate = false, help = false;
    std::string dataDir, contentDir, script;
    double frameDt = 1.0 / 60.0;
    double seconds = -1;
    long long frames = -1;
    unsigned long long seed = 1;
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
        else if (s == "--log-scenes") a.logScenes = true;
        else if (s == "--validate") a.validate = true;
        else if (s == "--help" || s == "-h") a.help = true;
        else if (s == "--data-dir") { const char* v = value("a folder"); if (!v) return false; a.dataDir = v; }
        else if (s == "--content") { const char* v = value("a folder"); if (!v) return false; a.contentDir = v; }
        else if (s == "--script") { const char* v = value("a file"); if (!v) return false; a.script = v; }
        else if (s == "--log-level") {
            const char* v = value("a level");
            if (!v) return false;
            rb::LogLevel l;
            if (!rb::parseLogLevel(v, l)) { err = std::string("unknown log level ") + v; return false; }
            rb::setLogLevel(l);
        } else if (s == "--frame-dt") {
            const char* v = value("seconds");
            if (!v || !number(v, a.frameDt)) return false;
            if (a.frameDt <= 0 || a.frameDt > 1) { err = "--frame-dt must be in (0, 1]"; return false; }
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

    if (a.validate) {
        std::string content = a.contentDir.empty() ? rb::defaultContentDir() : a.contentDir;
        std::vector<rb::LoadError> errors = rb::validateContent(content);
        for (auto& e : errors) std::printf("%s\n", e.str().c_str());
        if (errors.empty()) std::printf("content is valid\n");
        return errors.empty() ? 0 : 1;
    }

    if (!a.headless) {
        std::fprintf(stderr, "ridgeback: this build has no window yet; run with --headless\n");
        return 2;
    }

    rb::RuntimeOptions opt;
    opt.contentDir = a.contentDir;
    opt.dataDir = a.dataDir;
    opt.headless = true;
    opt.seed = a.seed;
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
    std::vector<rb::LoadError> errors;
    bool started = engine.start(errors);
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.str().c_str());
    if (!started) return 1;

    long long frames = 0;
    while (!engine.quitting()) {
        if (a.frames >= 0 && frames >= a.frames) break;
        if (a.seconds >= 0 && engine.timeState().unscaledTime() >= a.seconds - 1e-9) break;
        engine.frame(a.frameDt);
        ++frames;
    }
    int failures = script ? script->failures() : 0;
    rt.reset();  // commits the store
    return failures ? 3 : 0;
}
