/*
 * Keeps a table from each physical key to the game key it acts as, starting with every key as
 * itself. load() reads a settings file and passes its text to parse(), which checks entries one at
 * a time and writes the good ones into the table; physicalFor() searches the same table backwards.
 */
#include "runtime/input/key_map.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/json_text.h"

namespace rb {

KeyMap::KeyMap() {
    for (std::size_t i = 0; i < map_.size(); ++i) map_[i] = static_cast<Key>(i);
}

Key KeyMap::physicalFor(Key game) const {
    const std::size_t g = static_cast<std::size_t>(game);
    if (g == 0 || g >= map_.size()) return Key::Unknown;
    // A remapped key wins over the key's own position: with i mapped to up, asking for Up gives I,
    // although Up still works. With up mapped to down and nothing mapped to up, the answer is
    // Unknown.
    for (std::size_t i = 1; i < map_.size(); ++i)
        if (i != g && map_[i] == game) return static_cast<Key>(i);
    return map_[g] == game ? game : Key::Unknown;
}

void KeyMap::parse(const std::string& text, const std::string& file, std::vector<LoadError>& errors) {
    nlohmann::json root;
    if (!parseJsonObject(text, file, root, errors)) return;
    // A stray top-level key is reported, but "keys" is still read.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "keys") errors.push_back({file, "/" + escapePointer(it.key()), "unknown key (expected keys)"});
    auto keys = root.find("keys");
    if (keys == root.end()) return;
    if (!keys->is_object()) {
        errors.push_back({file, "/keys", "expected an object of key names, found " + describeJson(*keys)});
        return;
    }
    for (auto it = keys->begin(); it != keys->end(); ++it) {
        const std::string path = "/keys/" + escapePointer(it.key());
        const Key from = keyFromName(it.key());
        if (from == Key::Unknown) {
            errors.push_back({file, path, "unknown key '" + it.key() + "'"});
            continue;
        }
        if (!it->is_string()) {
            errors.push_back({file, path, "expected a key name, found " + describeJson(*it)});
            continue;
        }
        const Key to = keyFromName(it->get<std::string>());
        if (to == Key::Unknown) {
            errors.push_back({file, path, "unknown key '" + it->get<std::string>() + "'"});
            continue;
        }
        set(from, to);
    }
}

void KeyMap::load(const std::string& path, std::vector<LoadError>& errors) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::string text;
    if (!readTextFile(path, text)) {
        errors.push_back({path, "", "cannot be read"});
        return;
    }
    parse(text, path, errors);
}

std::string configDir() {
    namespace fs = std::filesystem;
    // A relative XDG_CONFIG_HOME is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return (fs::path(xdg) / "ridgeback").string();
    const char* home = std::getenv("HOME");
    // The fallbacks run in order: HOME, the user's entry in the password database, then the
    // current directory, so the path is never built on an empty string.
    std::string h = home && *home ? home : "";
    if (h.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    if (h.empty()) h = ".";
    return (fs::path(h) / ".config" / "ridgeback").string();
}

}  // namespace rb
