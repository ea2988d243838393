#pragma once
#include <string>

// Choices from the command line for level designers and tests (--level, --vehicle,
// --autodrive). They live in memory only: the player's stored choices stay untouched.
struct LaunchOptions {
    static inline int vehicle = -1;        ///< vehicle index to spawn; -1: the stored choice
    static inline bool autodrive = false;  ///< the route driver takes the player's vehicle
    static inline std::string error;       ///< why the asked-for run could not start
    static constexpr int kGameplayPosition = 2;  ///< boot, menu, gameplay
};
