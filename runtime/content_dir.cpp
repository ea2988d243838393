/*
 * Builds an ordered list of folders that may hold the game's content and picks the first that
 * does. locateContent() ties the steps together: a folder given by the caller is checked alone,
 * with no fallback, and otherwise contentCandidates() makes the list and firstContent() tests it.
 * A failure is an empty string with the reason in error.
 */
#include "runtime/content_dir.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "runtime/runtime.h"

#ifndef RB_BUILD_DIR
#define RB_BUILD_DIR ""
#endif

namespace rb {

namespace fs = std::filesystem;

bool holdsContent(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(fs::path(dir) / "scenes/build.json", ec);
}

namespace {
bool inside(const fs::path& dir, const fs::path& root) {
    if (root.empty()) return false;
    std::error_code ec;
    fs::path d = fs::weakly_canonical(dir, ec), r = fs::weakly_canonical(root, ec);
    fs::path rel = d.lexically_relative(r);
    // Whole path components are compared: seen from /b/out, /b/out/bin gives "bin" and is inside,
    // while /b/out2 gives "../out2" and is not.
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

std::vector<std::string> contentCandidates(const std::string& baseDir, const std::string& buildDir,
                                           const std::string& sourceContent) {
    std::vector<std::string> out;
    if (!baseDir.empty()) {
        fs::path base(baseDir);
        out.push_back((base / "../share/ridgeback/content").lexically_normal().string());
        // A folder unpacked by hand with the program and its content side by side.
        out.push_back((base / "content").lexically_normal().string());
    }
    // With the program's folder unknown, the source content is the only possible candidate.
    if (!sourceContent.empty() && (baseDir.empty() || inside(baseDir, buildDir))) out.push_back(sourceContent);
    return out;
}

std::string firstContent(const std::vector<std::string>& candidates, std::string& error) {
    for (const std::string& dir : candidates)
        if (holdsContent(dir)) return dir;
    error = "cannot find the game's content (a folder with scenes/build.json); tried:";
    for (const std::string& dir : candidates) error += "\n  " + dir;
    error += "\nname the content folder with --content DIR";
    return {};
}

std::string locateContent(const std::string& given, std::string& error) {
    if (!given.empty()) {
        if (holdsContent(given)) return given;
        error = "no game content in " + given + " (--content): it has no scenes/build.json";
        return {};
    }
    std::string base;
    // SDL hands over ownership of the string, so it is copied and then freed; on null, base stays
    // empty.
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    return firstContent(contentCandidates(base, RB_BUILD_DIR, defaultContentDir()), error);
}

}  // namespace rb
