// The game's state that outlives scene loads starts every runtime as a fresh process
// has it, whatever a run before it left behind; the command line's choices reach it.
#include <gtest/gtest.h>

#include "game/ads/AdsManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "game/register.h"
#include "game/vehicle/CarDamage.h"
#include "tests/support/harness.h"

namespace {

// Each value differs from the one expectFreshProcess wants, so a field the reset misses is caught.
// A new static that outlives scene loads belongs in both functions.
void dirtyEveryStatic() {
    SaveData::Level_Selected = 7;
    SaveData::Mode_Selected = 1;
    SaveData::Vehicle_index = 4;
    SaveData::IsGameCompleted = true;
    SaveData::IsGameFailed = true;
    MainMenu::isLevelReward = true;
    GameManager::totalCP = 12;
    CarDamage::carDamage = 80;
    AdsManager::CanShowRewardedInterstitialAd = true;
    LaunchOptions::vehicle = 3;
    LaunchOptions::autodrive = true;
    LaunchOptions::error = "no level 99";
}

// A vehicle of -1 means that none was chosen on the command line, as distinct from vehicle 0.
void expectFreshProcess() {
    EXPECT_EQ(SaveData::Level_Selected, 1);
    EXPECT_EQ(SaveData::Mode_Selected, 0);
    EXPECT_EQ(SaveData::Vehicle_index, 0);
    EXPECT_FALSE(SaveData::IsGameCompleted);
    EXPECT_FALSE(SaveData::IsGameFailed);
    EXPECT_FALSE(MainMenu::isLevelReward);
    EXPECT_EQ(GameManager::totalCP, 0);
    EXPECT_EQ(CarDamage::carDamage, 0);
    EXPECT_FALSE(AdsManager::CanShowRewardedInterstitialAd);
    EXPECT_EQ(LaunchOptions::vehicle, -1);
    EXPECT_FALSE(LaunchOptions::autodrive);
    EXPECT_EQ(LaunchOptions::error, "");
}

TEST(GameStatics, EachRuntimeStartsFromAFreshProcesssState) {
    {
        // The inner scope destroys the first runtime, with the statics still dirty, before the
        // second is built.
        rbtest::Harness h;
        ASSERT_TRUE(h.start());
        h.frame();
        dirtyEveryStatic();
    }
    rbtest::Harness again;
    // Checked before start(), so building the harness must already have reset the state.
    expectFreshProcess();
    // What that state plays: nothing chosen is level 1 of level mode, lit by day.
    ASSERT_TRUE(again.start());
    again.frame();
    // The load happens at the end of the first frame; the second frame runs the new scene's start
    // hooks, which the checks below depend on.
    rb::scenes().load(LaunchOptions::kGameplayPosition);
    again.frame(2);
    ASSERT_NE(GameManager::Instance, nullptr);
    EXPECT_EQ(again.text("/Canvas/HUD/levelNO"), "LEVEL - 1");
    EXPECT_NE(again.node("/Level01"), nullptr);
    EXPECT_NE(GameManager::Instance->car, nullptr);
    EXPECT_FALSE(GameManager::Instance->night());
}

TEST(GameStatics, TheResetAloneServesCodeRunWithoutARuntime) {
    dirtyEveryStatic();
    // No harness exists here, so nothing else could have done the reset.
    resetGameStatics();
    expectFreshProcess();
}

TEST(GameStatics, LaunchChoicesLandWhereTheGameReadsThem) {
    rbtest::Harness h;
    // The choices come after the harness is built, because building it resets these statics and
    // would wipe them.
    setLaunchChoices(2, true);
    chooseLevel(5);
    EXPECT_EQ(LaunchOptions::vehicle, 2);
    EXPECT_TRUE(LaunchOptions::autodrive);
    EXPECT_EQ(SaveData::Level_Selected, 5);
    EXPECT_EQ(SaveData::Mode_Selected, 0);
}

}  // namespace
