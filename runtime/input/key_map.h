#pragma once
// Keys by position, and the player's remapping of them.
//
// The keyboard is read by scancode: a key is named by where it sits on a US layout, so
// W, A, S and D drive from the same four keys on AZERTY, QWERTZ or Dvorak. A remap file
// makes a physical key act as another game key:
//   {"keys": {"i": "up", "k": "down", "j": "left", "l": "right"}}
// Keys not named keep their own meaning. Errors name the file and the JSON path, and
// the broken entries are left out; the rest still apply.
#include <array>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "runtime/core/engine.h"

namespace rb {

class KeyMap {
public:
    KeyMap();
    Key operator()(Key physical) const { return map_[static_cast<std::size_t>(physical)]; }
    void set(Key physical, Key game) { map_[static_cast<std::size_t>(physical)] = game; }
    // The physical key acting as `game`: one remapped onto it (the first in key order),
    // else `game` itself while it keeps its own meaning; Unknown when no key does.
    Key physicalFor(Key game) const;

    // Parses text as the file `file`; problems are appended, good entries applied.
    void parse(const std::string& text, const std::string& file, std::vector<LoadError>& errors);
    // A missing file is not an error: nothing is remapped.
    void load(const std::string& path, std::vector<LoadError>& errors);

private:
    std::array<Key, static_cast<std::size_t>(Key::Count)> map_{};
};

// $XDG_CONFIG_HOME/ridgeback (when absolute), else ~/.config/ridgeback: the player's
// settings (keys.json). Not created here.
std::string configDir();

}  // namespace rb
