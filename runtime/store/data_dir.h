#pragma once
// Where the game keeps what it writes (the store, later screenshots and logs).
#include <string>

namespace rb {

// The store's file inside the data folder.
inline constexpr const char* kStoreFileName = "store.db";

// overrideDir if non-empty, else SDL's preference folder for the game, which on Linux is
// $XDG_DATA_HOME/ridgeback (when absolute), else ~/.local/share/ridgeback. Creates the folder; if that fails the reason goes to stderr
// and the path is returned anyway, so opening the store reports it again with the file name.
std::string resolveDataDir(const std::string& overrideDir);

}  // namespace rb
