#include "game/menu/menu_probes.h"

#include <cstdio>
#include <string>

#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/menu/garageOrbit.h"

void registerMenuProbes() {
    // print showroom: the vehicle on show, whether it is owned, its price, the selection.
    rb::registerGameProbe("showroom", [] {
        MainMenu* m = MainMenu::_instance;
        if (!m) return std::string("\"vehicle\":null");
        const int i = SaveData::Vehicle_index;
        const bool priced = i >= 0 && static_cast<std::size_t>(i) < m->VehiclePrices.size();
        return "\"vehicle\":" + std::to_string(i) + ",\"owned\":" + (SaveData::VEHICLE() == 1 ? "true" : "false") +
               ",\"price\":" + (priced ? std::to_string(m->VehiclePrices[static_cast<std::size_t>(i)]) : "null") +
               ",\"selected\":" + std::to_string(SaveData::Vehicle_Selected());
    });
    // print coins: the menu's coin label as shown, and the stored balance.
    rb::registerGameProbe("coins", [] {
        MainMenu* m = MainMenu::_instance;
        std::string label = m && m->coinText ? "\"" + m->coinText->text + "\"" : "null";
        return "\"label\":" + label + ",\"cash\":" + std::to_string(SaveData::CASH());
    });
    // print orbit: the garage camera's yaw and pitch in degrees, and whether a drag turns it.
    rb::registerGameProbe("orbit", [] {
        auto* o = rb::findComponent<garageOrbit>();
        if (!o) return std::string("\"yaw\":null");
        char b[96];
        std::snprintf(b, sizeof b, "\"yaw\":%.2f,\"pitch\":%.2f,\"dragging\":%s", o->rotationYAxis, o->rotationXAxis,
                      o->orbitEn ? "true" : "false");
        return std::string(b);
    });
}
