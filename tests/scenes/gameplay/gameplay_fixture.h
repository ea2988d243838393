#pragma once
// The real gameplay scene, entered the way the menu leaves it: the boot scene first (for
// the ad manager it keeps), then the gameplay scene on the chosen level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/ads/AdsManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/NumberFormat.h"
#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/vehicle/CarDamage.h"
#include "platform/engine/physics.h"
#include "runtime/services/ads/ads_config.h"
#include "runtime/services/ads/ads_system.h"
#include "tests/support/harness.h"

namespace gameplaytest {

inline std::string levelName(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "/Level%02d", n);
    return b;
}

// The game's content, with a gameplay scene that lists every layout of the level table
// (content/levels/table.json). While the scene lists them all already this is the
// content folder itself; otherwise a folder of links to it with that one scene rewritten.
inline const std::string& contentWithEveryLevel() {
    namespace fs = std::filesystem;
    static rbtest::TempDir overlay;
    static std::string dir = [] {
        using json = nlohmann::json;
        fs::path content = rb::defaultContentDir();
        std::ifstream tf(content / "levels/table.json");
        json table = json::parse(tf, nullptr, false);
        std::ifstream sf(content / "scenes/gameplay.json");
        json scene = json::parse(sf, nullptr, false);
        if (table.is_discarded() || scene.is_discarded()) return content.string();
        json want = json::array();
        for (auto& e : table["levels"]) {
            char b[48];
            std::snprintf(b, sizeof b, "templates/levels/level%02d.json", e["number"].get<int>());
            want.push_back(b);
        }
        bool changed = false;
        std::function<void(json&)> walk = [&](json& v) {
            if (v.is_object()) {
                if (v.value("type", "") == "GameManager" && v.contains("Levels") && v["Levels"] != want) {
                    v["Levels"] = want;
                    changed = true;
                }
                for (auto& [k, x] : v.items()) walk(x);
            } else if (v.is_array()) {
                for (auto& x : v) walk(x);
            }
        };
        walk(scene);
        if (!changed) return content.string();
        fs::path root = overlay.path();
        for (auto& e : fs::directory_iterator(content))
            if (e.path().filename() != "scenes") fs::create_directory_symlink(fs::absolute(e.path()), root / e.path().filename());
        fs::create_directory(root / "scenes");
        for (auto& e : fs::directory_iterator(content / "scenes"))
            if (e.path().filename() != "gameplay.json") fs::create_symlink(fs::absolute(e.path()), root / "scenes" / e.path().filename());
        std::ofstream(root / "scenes/gameplay.json") << scene.dump();
        return root.string();
    }();
    return dir;
}

struct Gameplay : ::testing::Test {
    std::unique_ptr<rbtest::Harness> h;
    double frameDt = 1.0 / 30.0;

    void SetUp() override {
        // Texts are compared exactly: English grouping whatever the machine's locale.
        setenv("LC_ALL", "C", 1);
        resetNumberLocale();
    }

    // Starts level n; before() runs once the store exists and before anything loads.
    void start(int n, const std::function<void()>& before = {}) {
        SaveData::Level_Selected = n;
        SaveData::Mode_Selected = 0;
        MainMenu::isLevelReward = false;
        LaunchOptions::vehicle = 0;
        rbtest::HarnessOptions o;
        o.frameDt = frameDt;
        o.contentDir = contentWithEveryLevel();
        h = std::make_unique<rbtest::Harness>(o);
        // Ads that always fill and close quickly, so a run's flow never waits on luck.
        std::vector<rb::LoadError> errors;
        rb::AdsConfig ads = rb::loadAdsConfig(std::string(RB_TEST_FIXTURES) + "/gameplay/ads.json", errors);
        ASSERT_TRUE(errors.empty()) << errors[0].str();
        h->engine().system<rb::AdsSystem>()->configure(std::move(ads), {});
        if (before) before();
        ASSERT_TRUE(h->start(0));
        h->frame();
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        h->frame(2);
        ASSERT_EQ(rb::scenes().activeName(), "Gameplay");
        ASSERT_NE(gm(), nullptr);
        ASSERT_NE(gm()->car, nullptr);
        ASSERT_NE(gm()->car->get<CarDamage>(), nullptr) << "the vehicle template carries no CarDamage";
    }

    GameManager* gm() { return GameManager::Instance; }
    CarDamage& damage() { return *gm()->car->get<CarDamage>(); }
    rb::Node* finish() { return h->node(levelName(SaveData::Level_Selected) + "/Bay/finish"); }

    // Puts the vehicle at rest inside the parking bay: the physics reports the finish.
    void parkInBay() {
        rb::Node* bay = h->node(levelName(SaveData::Level_Selected) + "/Bay");
        ASSERT_NE(bay, nullptr);
        auto* body = gm()->car->get<rb::RigidBody>();
        ASSERT_NE(body, nullptr);
        body->setVelocity({});
        body->setAngularVelocity({});
        body->setRotation(bay->rotation());
        body->setPosition(bay->transformPoint({0, 0.8f, 0.5f}));
        ASSERT_TRUE(h->until([] { return SaveData::IsGameCompleted; }, 2.0)) << "no finish";
    }

    // Waits for the win panel's count-up to end (the run total is written last).
    bool waitCounted(double maxSeconds = 15) {
        return h->until([this] { return gm()->TotalCurrentCoins && gm()->TotalCurrentCoins->text != "0" &&
                                        !gm()->TotalCurrentCoins->text.empty(); },
                        maxSeconds);
    }
    bool waitInput(double maxSeconds = 10) {
        return h->until([] { return !rb::ui().inputBlocked(); }, maxSeconds);
    }
    std::string text(rb::Text* t) { return t ? t->text : std::string("<none>"); }
};

}  // namespace gameplaytest
