#pragma once
#include <string>

#include "platform/engine.h"

// What a level layout says about itself beyond its nodes: the driving route a bot can
// follow and the time a clean run should take at most.
class LevelData : public rb::Component {
public:
    rb::Node* route = nullptr;   ///< waypoints are its children, in driving order
    float timeLimit = 120;       ///< seconds from spawn to the finish for the route driver
    std::string title;           ///< the level's name, shown under its number

    static void describe(rb::TypeBuilder<LevelData>& t) {
        t.field("route", &LevelData::route);
        t.field("timeLimit", &LevelData::timeLimit).range(1, 3600);
        t.field("title", &LevelData::title);
    }
};
