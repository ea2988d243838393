#pragma once
// The player's progress and the choices carried from the menu to the gameplay scene.
//
// A static class: the in-memory fields live for the whole process and survive scene
// loads; the persistent properties live in the key-value store.
//
// Persistent properties are static overload pairs named after the property:
// `SaveData::CASH()` reads, `SaveData::CASH(v)` writes. They never cache: every read asks
// the store, every write stores the value and flushes at once, so a coin credit survives
// the process being killed right after it.
#include <string_view>

class SaveData {
public:
    SaveData() = delete;

    static inline int Level_Selected = 1;  // level to play in level mode, from 1
    static inline int Mode_Selected = 0;   // 0 level mode, 1 checkpoint time trial
    static inline int Vehicle_index = 0;   // vehicle shown in the showroom

private:
    static constexpr std::string_view str_Level = "LevelsUnlocked";
    static constexpr std::string_view Vehicle = "vehicle";  // + Vehicle_index in decimal
    static constexpr std::string_view DefaultVehicle = "default_vehicle";
    static constexpr std::string_view Cash = "cash";

public:
    static inline bool IsGameCompleted = false;  // run ended towards the result panel
    static inline bool IsGameFailed = false;     // level-mode run failed (car wrecked)

    // Levels completed in level mode (0: only level 1 is playable).
    static int level();
    static void level(int value);

    // Coin balance.
    static int CASH();
    static void CASH(int value);

    // Vehicle the gameplay scene spawns.
    static int Vehicle_Selected();
    static void Vehicle_Selected(int value);

    // 1 when the vehicle at Vehicle_index is owned. Vehicle 0 is always owned and its
    // read never asks the store; a write goes to the store for every index, 0 included.
    static int VEHICLE();
    static void VEHICLE(int value);

    // Clears both run flags; every scene controller calls it when created.
    static void resetValue();
    // Every in-memory field as a fresh process has it (the store is untouched).
    static void resetMemory();
};
