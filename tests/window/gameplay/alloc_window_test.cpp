// Heap allocations in window gameplay (SDL's offscreen driver on llvmpipe): none while the
// route driver is on level 1, and none from the finish or the wreck on, through the win or
// fail sequence starting, its panel coming up and its counters stepping (the sequence's
// frame comes from the engine's pool). Every operator new of the process
// counts, the driver's shader builds included, so a texture, blend or glyph first met in
// play shows up here. RB_ALLOC_TRACE=1 prints the call stack of each one.
#define RB_COUNT_ALLOCATIONS
#include "bench/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/flow/LaunchOptions.h"
#include "game/flow/SaveData.h"
#include "game/register.h"
#include "game/vehicle/CarDamage.h"
#include "runtime/render/registry.h"
#include "runtime/render/window.h"
#include "runtime/runtime.h"
#include "runtime/services/ads/ads_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_runtime.h"

namespace {

constexpr int kW = 960, kH = 540;
constexpr double kDt = 1.0 / 60.0;

struct WindowAllocations : ::testing::Test, rbtest::WindowRuntime {
    rbtest::TempDir data;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(kW, kH, "", data.path()));
        if (IsSkipped()) return;
        chooseLevel(1);
        setLaunchChoices(-1, true);
        frame();
        rb::scenes().load(LaunchOptions::kGameplayPosition);
        frames(120);  // the load, then settling on the springs and getting going
        ASSERT_NE(GameManager::Instance, nullptr);
        ASSERT_NE(GameManager::Instance->car, nullptr);
        ASSERT_FALSE(SaveData::IsGameCompleted || SaveData::IsGameFailed);
    }
    void TearDown() override { close(); }
    void frame() { rt->engine().frame(kDt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Allocations made by `start`, then by n frames with `each` run before every one; the
    // frames that made them go into `where` (frame -1: `start`), written once the counting
    // is over.
    template <class Start, class Each>
    long long counted(int n, std::string& where, Start start, Each each) {
        std::vector<std::pair<int, long long>> frames;
        frames.reserve(static_cast<std::size_t>(n) + 1);
        long long total = 0;
        rbbench::traceAllocations(true);
        for (int i = -1; i < n; ++i) {
            long long before = rbbench::allocations();
            if (i < 0) start();
            else {
                each();
                frame();
            }
            long long made = rbbench::allocations() - before;
            rbbench::frameAllocations(i, made);
            if (made) frames.emplace_back(i, made);
            total += made;
        }
        rbbench::traceAllocations(false);
        where.clear();
        for (auto [i, made] : frames) where += " frame " + std::to_string(i) + ": " + std::to_string(made) + ";";
        return total;
    }
    long long counted(int n, std::string& where) {
        return counted(n, where, [] {}, [] {});
    }
    CarDamage& damage() { return *GameManager::Instance->car->get<CarDamage>(); }
    rb::Node* finish() { return rb::findNode("/Level01/Bay/finish"); }
    // A full-screen ad holds the game until it closes: closed here as a player would.
    std::string why = std::string(256, ' ');  // kept: the close reports into it
    void closeAd() { rt->engine().system<rb::AdsSystem>()->act(rb::AdsSystem::Action::Close, why); }
};

TEST_F(WindowAllocations, DrivingThenFromTheFinishThroughTheWinPanelAllocateNothing) {
    std::string where;
    EXPECT_EQ(counted(240, where), 0) << "while driving:" << where;
    EXPECT_FALSE(SaveData::IsGameCompleted || SaveData::IsGameFailed) << "the run ended before the finish was reached";
    rb::Node* fin = finish();
    ASSERT_NE(fin, nullptr);
    // From the finish on: its caption and the win sequence start, the panel comes up
    // after the ads in front of it are closed, and its counters step up.
    EXPECT_EQ(counted(
                  540, where, [&] { damage().trigger(*fin); }, [&] { closeAd(); }),
              0)
        << "from the finish:" << where;
    EXPECT_TRUE(SaveData::IsGameCompleted);
    rb::Node* panel = rb::findNode("/Canvas/level_complete");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
}

TEST_F(WindowAllocations, FromTheWreckThroughTheFailPanelAllocateNothing) {
    CarDamage& d = damage();
    std::string where;
    EXPECT_EQ(counted(
                  300, where,
                  [&] {
                      for (int i = 0; i < 60 && !SaveData::IsGameFailed; ++i) d.impact(20);  // hard hits until it wrecks
                  },
                  [&] { closeAd(); }),
              0)
        << "from the wreck:" << where;
    EXPECT_TRUE(SaveData::IsGameFailed);
    rb::Node* panel = rb::findNode("/Canvas/level_fail");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
}

// The result panels drawn for the first time: the textures, glyphs and layouts they
// need were made at the scene's load, so their first frames allocate nothing either.
TEST_F(WindowAllocations, ResultPanelsFirstDrawnAllocateNothing) {
    for (const char* path : {"/Canvas/level_complete", "/Canvas/level_fail"}) {
        rb::Node* panel = rb::findNode(path);
        ASSERT_NE(panel, nullptr) << path;
        ASSERT_FALSE(panel->activeInHierarchy()) << path;
        panel->setActive(true);
        std::string where;
        EXPECT_EQ(counted(30, where), 0) << path << ":" << where;
        panel->setActive(false);
        frame();
    }
}

}  // namespace
