#include "runtime/store/data_dir.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace rb {
namespace {

std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Services and some sandboxes run without HOME; the password entry still knows it.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

}  // namespace

std::string resolveDataDir(const std::string& overrideDir) {
    namespace fs = std::filesystem;
    fs::path dir;
    if (!overrideDir.empty()) {
        dir = overrideDir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg != '/') {
        // An empty or relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored
        // (SDL would take it).
        dir = fs::path(homeDir()) / ".local" / "share" / "ridgeback";
    } else if (char* pref = SDL_GetPrefPath("", "ridgeback")) {
        // SDL's preference folder, the portable answer (a phone's app folder). On Linux it
        // is $XDG_DATA_HOME/ridgeback or ~/.local/share/ridgeback: the folder used before,
        // so existing stores are found.
        std::string p = pref;
        SDL_free(pref);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        dir = p;
    } else {
        // SDL needs HOME; without it the password entry still knows the home folder.
        dir = fs::path(homeDir()) / ".local" / "share" / "ridgeback";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "store: cannot create data folder %s: %s\n", dir.c_str(),
                     ec.message().c_str());
    }
    return dir.string();
}

}  // namespace rb
