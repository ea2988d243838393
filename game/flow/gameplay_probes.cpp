/*
 * Registers two read-only probes that describe the running scene as text for scripts. Each looks
 * up GameManager::Instance anew when called, so it follows scene changes, and returns a short null
 * answer when its subject is absent. The results are JSON members without the enclosing braces.
 * Both combine the static run state in SaveData with live values from scene objects.
 */
#include "game/flow/gameplay_probes.h"

#include <cstdio>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/Mode2.h"
#include "game/flow/SaveData.h"
#include "game/vehicle/CarDamage.h"
#include "platform/car_ai.h"

void registerGameplayProbes() {
    // print gameplay: the run as a player sees it, plus the route driver's progress.
    rb::registerGameProbe("gameplay", [] {
        GameManager* gm = GameManager::Instance;
        if (!gm) return std::string("\"level\":null");
        auto on = [](const rb::Node* n) { return n && n->activeInHierarchy(); };
        // The first match wins, so a result panel is reported even if the pause panel is active
        // too.
        const char* panel = on(gm->level_complete) ? "win" : on(gm->level_fail) ? "fail" : on(gm->level_pause) ? "pause" : "none";
        char num[96];
        std::snprintf(num, sizeof num, "\"damage\":%.2f,\"LR\":%.3f,\"timeScale\":%g", CarDamage::carDamage, gm->LR,
                      rb::time().timeScale());
        std::string out = "\"level\":" + std::to_string(SaveData::Level_Selected) + ",\"completed\":" +
                          (SaveData::IsGameCompleted ? "true" : "false") + ",\"failed\":" +
                          (SaveData::IsGameFailed ? "true" : "false") + "," + num + ",\"panel\":\"" + panel + "\"";
        if (gm->car) {
            rb::Vec3 p = gm->car->position();
            // num can be reused because its earlier text has already been copied into out.
            std::snprintf(num, sizeof num, ",\"car\":[%.2f,%.2f,%.2f]", p.x, p.y, p.z);
            out += num;
            // Waypoint progress appears only when the vehicle carries a route driver, so readers
            // must treat both members as optional.
            if (auto* d = gm->car->get<rb::CarAIDriver>())
                out += ",\"waypoint\":" + std::to_string(d->nextWaypoint()) + ",\"waypoints\":" + std::to_string(d->waypointCount());
        }
        return out;
    });

    // print checkpoint: the time trial's state, and where the traffic is.
    rb::registerGameProbe("checkpoint", [] {
        GameManager* gm = GameManager::Instance;
        Mode2* m = gm && gm->mode2Checkpoint ? gm->mode2Checkpoint->get<Mode2>() : nullptr;
        if (!m) return std::string("\"mode\":null");
        char num[160];
        rb::Vec3 p = m->node().position();
        std::snprintf(num, sizeof num, "\"timeLeft\":%.2f,\"totalCP\":%d,\"difficulty\":%d,\"checkpoint\":[%.2f,%.2f,%.2f]",
                      m->timeLeft, GameManager::totalCP, m->difficultyLevel, p.x, p.y, p.z);
        std::string out = "\"mode\":" + std::to_string(SaveData::Mode_Selected) + "," + num +
                          ",\"completed\":" + (SaveData::IsGameCompleted ? "true" : "false") + ",\"traffic\":[";
        bool first = true;
        for (std::size_t i = 0; i < gm->AICars.size(); ++i) {
            rb::Node* c = gm->AICars[i];
            // Inactive vehicles are left out, so the "car" member carries the AICars index: with 0
            // and 5 active, the second entry says 5.
            if (!c || !c->activeInHierarchy()) continue;
            rb::Vec3 q = c->position();
            std::snprintf(num, sizeof num, "%s{\"car\":%zu,\"at\":[%.1f,%.1f,%.1f]", first ? "" : ",", i, q.x, q.y, q.z);
            out += num;
            if (auto* d = c->get<rb::CarAIDriver>())
                out += ",\"respawns\":" + std::to_string(d->respawns());
            out += "}";
            // Cleared only after an entry is written, so skipped vehicles leave no stray comma.
            first = false;
        }
        return out + "]";
    });
}
