#pragma once
// The window as the player left it: size, position and full screen, kept in window.json
// in the config folder and read at the next start:
//   {"width": 1280, "height": 720, "x": 80, "y": 60, "fullscreen": false}
// Every key is optional. A wrong value is reported as `file: /key: message` and left
// out, so the rest still applies; the file is rewritten whole (through a temporary file
// and a rename) so a killed run leaves the old one or the new one, never half of each.
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

struct WindowPlacement {
    std::optional<int> width, height;  // screen coordinates, 16..16384
    std::optional<int> x, y;           // top-left corner on the desktop
    std::optional<bool> fullscreen;

    void parse(const std::string& text, const std::string& file, std::vector<LoadError>& errors);
    // A missing file is not an error: nothing is remembered yet.
    void load(const std::string& path, std::vector<LoadError>& errors);
    std::string json() const;
    // Creates the folder when needed; false with the reason otherwise.
    bool save(const std::string& path, std::string& error) const;
};

constexpr int kMinWindowSide = 16, kMaxWindowSide = 16384;

}  // namespace rb
