#include "game/menu/menu_probes.h"

#include <cstdio>
#include <string>

#include "game/flow/SaveData.h"
#include "game/flow/GameManager.h"
#include "game/menu/CarColorPalet.h"
#include "game/menu/MainMenu.h"
#include "game/menu/MechanicTuning.h"
#include "game/menu/garageOrbit.h"

namespace {

// The player's vehicle: the one on show in the garage, or the one driven in play.
rb::Node* playerVehicle() {
    if (MainMenu* m = MainMenu::_instance) return m->_current_vehicle_gameObject;
    if (GameManager* g = GameManager::Instance) return g->car;
    return nullptr;
}

std::string rgb(const rb::Material* m) {
    if (!m) return "null";
    char b[64];
    std::snprintf(b, sizeof b, "[%d,%d,%d]", static_cast<int>(m->color.r * 255 + 0.5f),
                  static_cast<int>(m->color.g * 255 + 0.5f), static_cast<int>(m->color.b * 255 + 0.5f));
    return b;
}

}  // namespace

void registerMenuProbes() {
    // print paint: the player's vehicle's stored paint indices and its materials' colours.
    rb::registerGameProbe("paint", [] {
        rb::Node* car = playerVehicle();
        auto* p = car ? car->get<CarColorPalet>() : nullptr;
        if (!p) return std::string("\"vehicle\":null");
        rb::Store& st = rb::store();
        return "\"vehicle\":" + std::to_string(SaveData::Vehicle_index) + ",\"body\":" +
               std::to_string(st.getInt(CarColorPalet::bodyKey(), p->currentCarIndex)) + ",\"rim\":" +
               std::to_string(st.getInt(CarColorPalet::rimKey(), 0)) + ",\"bodyColor\":" + rgb(p->carBody) +
               ",\"rimColor\":" + rgb(p->carRim);
    });
    // print tuning: the player's vehicle's settings, whether they are stored, and what
    // its first wheel runs on.
    rb::registerGameProbe("tuning", [] {
        rb::Node* car = playerVehicle();
        auto* t = car ? car->get<MechanicTuning>() : nullptr;
        if (!t) return std::string("\"vehicle\":null");
        const rb::Wheel* w = !t->Wc.empty() ? t->Wc[0] : nullptr;
        char b[320];
        std::snprintf(b, sizeof b,
                      "\"key\":\"%s\",\"wheelRadius\":%.3f,\"springLength\":%.3f,\"springStrength\":%.3f,"
                      "\"wheelOfset\":%.3f,\"unsaved\":%s,\"radius\":%.4f,\"springMaxLength\":%.4f,"
                      "\"springMaxForce\":%.1f,\"rimOffset\":%.4f",
                      t->MDefault.KEY.c_str(), t->wheelRadius, t->springLength, t->springStrength, t->wheelOfset,
                      t->unsaved() ? "true" : "false", w ? w->radius() : 0.0f, w ? w->springMaxLength() : 0.0f,
                      w ? w->springMaxForce() : 0.0f, w ? w->rimOffset() : 0.0f);
        return std::string(b);
    });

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
