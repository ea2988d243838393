#include "game/flow/gameplay_probes.h"

#include <cstdio>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/SaveData.h"
#include "game/vehicle/CarDamage.h"
#include "platform/car_ai.h"

void registerGameplayProbes() {
    // print gameplay: the run as a player sees it, plus the route driver's progress.
    rb::registerGameProbe("gameplay", [] {
        GameManager* gm = GameManager::Instance;
        if (!gm) return std::string("\"level\":null");
        auto on = [](const rb::Node* n) { return n && n->activeInHierarchy(); };
        const char* panel = on(gm->level_complete) ? "win" : on(gm->level_fail) ? "fail" : on(gm->level_pause) ? "pause" : "none";
        char num[96];
        std::snprintf(num, sizeof num, "\"damage\":%.2f,\"LR\":%.3f,\"timeScale\":%g", CarDamage::carDamage, gm->LR,
                      rb::time().timeScale());
        std::string out = "\"level\":" + std::to_string(SaveData::Level_Selected) + ",\"completed\":" +
                          (SaveData::IsGameCompleted ? "true" : "false") + ",\"failed\":" +
                          (SaveData::IsGameFailed ? "true" : "false") + "," + num + ",\"panel\":\"" + panel + "\"";
        if (gm->car) {
            rb::Vec3 p = gm->car->position();
            std::snprintf(num, sizeof num, ",\"car\":[%.2f,%.2f,%.2f]", p.x, p.y, p.z);
            out += num;
            if (auto* d = gm->car->get<rb::CarAIDriver>())
                out += ",\"waypoint\":" + std::to_string(d->nextWaypoint()) + ",\"waypoints\":" + std::to_string(d->waypointCount());
        }
        return out;
    });
}
