/*
 * Maps each property to an integer key in the store, where a missing key reads as 0, so a fresh
 * player has no cash and vehicle 0 selected.
 */
#include "game/flow/SaveData.h"

#include <string>

#include "platform/engine/store.h"

namespace {

int read(std::string_view key) { return rb::store().getInt(key, 0); }

void write(std::string_view key, int value) {
    rb::Store& s = rb::store();
    s.setInt(key, value);
    s.flush();
}

}  // namespace

int SaveData::level() { return read(str_Level); }
void SaveData::level(int value) { write(str_Level, value); }

int SaveData::CASH() { return read(Cash); }
void SaveData::CASH(int value) { write(Cash, value); }

int SaveData::Vehicle_Selected() { return read(DefaultVehicle); }
void SaveData::Vehicle_Selected(int value) { write(DefaultVehicle, value); }

int SaveData::VEHICLE() {
    if (Vehicle_index == 0) return 1;
    // Vehicle_index must be set before either overload is called: index 3 uses the key "vehicle3".
    return read(std::string(Vehicle) + std::to_string(Vehicle_index));
}

void SaveData::VEHICLE(int value) {
    write(std::string(Vehicle) + std::to_string(Vehicle_index), value);
}

void SaveData::resetValue() {
    IsGameCompleted = false;
    IsGameFailed = false;
}

void SaveData::resetMemory() {
    Level_Selected = 1;
    Mode_Selected = 0;
    Vehicle_index = 0;
    resetValue();
}
