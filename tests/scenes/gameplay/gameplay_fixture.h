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
#include "game/register.h"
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

struct Gameplay : ::testing::Test {
    std::unique_ptr<rbtest::Harness> h;
    double frameDt = 1.0 / 30.0;
    // Real seconds a full-screen ad of the fixture's settings holds the game for.
    static constexpr double kAdHold = 1.0;

    void SetUp() override {
        // Texts are compared exactly: English grouping whatever the machine's locale.
        setenv("LC_ALL", "C", 1);
        resetNumberLocale();
    }

    // Starts level n (mode 1: the checkpoint time trial); before() runs once the store
    // exists and before anything loads.
    void start(int n, const std::function<void()>& before = {}, int mode = 0) {
        rbtest::HarnessOptions o;
        o.frameDt = frameDt;
        h = std::make_unique<rbtest::Harness>(o);  // resets the game's statics
        chooseLevel(n);
        SaveData::Mode_Selected = mode;
        LaunchOptions::vehicle = 0;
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

    // The payout cases' run: a first win of level 4 with 1,000 coins and damage 30.
    void winLevelFourWithDamageThirty() {
        start(4, [] {
            rb::store().setInt("LevelsUnlocked", 3);
            rb::store().setInt("cash", 1000);
        });
        h->frame();
        CarDamage::carDamage = 30;
        parkInBay();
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
