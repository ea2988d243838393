/*
 * Builds menu scenes as JSON text and runs a harness on them, so a test can choose its own level
 * count, prices and collider. Data goes one way: the options are turned into text by writeFixture,
 * the files land in a temporary folder, and FixtureRun passes that folder to the harness as its
 * content directory. Writing comes first, because the harness is constructed on a folder that is
 * already filled.
 */
#pragma once
// A small menu scene written into a temporary content folder: a level grid of any size,
// a few bare vehicle templates, the showroom panels, and a second scene to leave to.
// It shows the grid and showroom rules on sizes the real content does not have.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace menutest {

struct FixtureOptions {
    int levels = 120;
    std::vector<int> prices{0, 2500, 3500, 5000};  // one bare vehicle per price
    bool collider = false;                         // a box in front of the garage camera
};

// The index counts from zero, so the first button is L0. Each button starts non-interactable with
// N inactive. The children stand in the order N, Lock, V, which matters to code that reaches them
// by index.
inline std::string levelButton(int i) {
    return R"({"name": "L)" + std::to_string(i) +
           R"(", "components": [{"type": "Button", "interactable": false, "onClick": [{"node": "/Menu", "op": "_load_level"}]}],
      "children": [{"name": "N", "active": false, "components": [{"type": "Text"}]},
                   {"name": "Lock"},
                   {"name": "V", "components": [{"type": "Button", "onClick": [{"node": "/Menu", "op": "LevelRewardPlay"}]}]}]})";
}

inline void writeFixture(const std::string& dir, const FixtureOptions& o) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/scenes");
    fs::create_directories(dir + "/templates");
    std::string vehicles, prices;
    for (std::size_t i = 0; i < o.prices.size(); ++i) {
        std::ofstream(dir + "/templates/car" + std::to_string(i) + ".json")
            << R"({"name": "Car)" << i << R"("})";
        // The separator goes before every entry but the first, so prices 0 and 2500 give two
        // quoted template paths and the list 0, 2500. An empty price list gives two empty arrays.
        vehicles += (i ? ", " : "") + std::string("\"templates/car") + std::to_string(i) + ".json\"";
        prices += (i ? ", " : "") + std::to_string(o.prices[i]);
    }
    std::string grid;
    for (int i = 0; i < o.levels; ++i) grid += (i ? ",\n" : "") + levelButton(i);
    // The order sets the scene positions: the menu is 0 and the scene to leave to is 1.
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["scenes/menu.json", "scenes/next.json"]})";
    std::ofstream(dir + "/scenes/next.json") << R"({"name": "Next", "nodes": []})";
    // The leading comma belongs to the entry, so without the box the node list stays valid JSON.
    // The box reaches from -1 to 1 on each axis.
    std::string collider = o.collider
        ? R"(, {"name": "Wall", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]})"
        : "";
    std::ofstream(dir + "/scenes/menu.json") << R"({"name": "MainMenu", "nodes": [
  {"name": "Spot", "position": [1, 0, 2]},
  {"name": "Orbit", "children": [{"name": "Cam", "position": [0, 0, -5], "components": [
     {"type": "Camera"},
     {"type": "garageOrbit", "nGuiCam": "/Orbit/Cam:Camera", "target": "/Spot", "distance": 5},
     {"type": "PinchZoom", "nGuiCam": "/Orbit/Cam:Camera"}]}]})" + collider + R"(,
  {"name": "Menu", "components": [{"type": "MainMenu",
     "_vehicle_position_on_start": "/Spot",
     "_next_button": "/UI/Next", "_previous_button": "/UI/Prev",
     "vehicle_lock_Panel": "/UI/Lock", "vehicle_unlock_Panel": "/UI/Unlock",
     "NotEnoughCoinsPanel": "/UI/NoCoins",
     "level_panel": "/UI/Scroll/Grid", "loading_panel": "/UI/Loading",
     "levelSelection_panel": "/UI/Scroll",
     "_vehicles": [)" + vehicles + R"(], "VehiclePrices": [)" + prices + R"(]}]},
  {"name": "UI", "children": [
    {"name": "Next"}, {"name": "Prev"},
    {"name": "Lock", "active": false, "children": [{"name": "Tag", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
                                                 {"name": "Buy", "components": [{"type": "Button", "onClick": [{"node": "/Menu", "op": "BUY"}]}]}]},
    {"name": "Unlock"},
    {"name": "NoCoins", "active": false},
    {"name": "Loading", "active": false},
    {"name": "Scroll", "components": [{"type": "ScrollView"}], "children": [{"name": "Grid", "children": [
)" + grid + R"(]}]}]}]})";
}

// A harness on the fixture; the content folder lives as long as it does.
struct FixtureRun {
    explicit FixtureRun(const FixtureOptions& o = {}, std::string dataDir = {}, double frameDt = 1.0 / 60.0)
        : content(), h(opts(o, content.path(), std::move(dataDir), frameDt)) {}
    static rbtest::HarnessOptions opts(const FixtureOptions& o, const std::string& dir, std::string data, double dt) {
        writeFixture(dir, o);
        rbtest::HarnessOptions ho;
        ho.contentDir = dir;
        ho.dataDir = std::move(data);
        ho.frameDt = dt;
        return ho;
    }
    // Declared before h, so it is constructed first and destroyed last; swapping the two would use
    // its path before it exists.
    rbtest::TempDir content;
    rbtest::Harness h;
};

}  // namespace menutest
