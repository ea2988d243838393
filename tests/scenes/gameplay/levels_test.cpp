// Every level can be finished: the route driver takes the cheapest vehicle along the
// level's route into the parking bay, without a wreck, within the level's time limit,
// and the win panel pays out and records the progress.
#include "tests/scenes/gameplay/gameplay_fixture.h"

#include "game/flow/LevelData.h"
#include "platform/car_ai.h"

namespace gameplaytest {
namespace {

struct Finishable : Gameplay, ::testing::WithParamInterface<int> {};

TEST_P(Finishable, RouteDriverParksWithinTheTimeLimit) {
    const int n = GetParam();
    frameDt = 0.1;  // five physics steps a frame: the same physics, fewer frames
    start(n, [n] {
        LaunchOptions::autodrive = true;
        rb::store().setInt("LevelsUnlocked", n - 1);
        rb::store().setInt("rate", 1);
    });
    auto* data = h->node(levelName(n))->get<LevelData>();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(gm()->car->get<rb::CarAIDriver>(), nullptr);
    double t0 = rb::time().time();
    bool done = h->until([] { return SaveData::IsGameCompleted || SaveData::IsGameFailed; }, data->timeLimit + 1);
    rb::Vec3 at = gm()->car->position();
    ASSERT_TRUE(done) << "stuck at " << at.x << ", " << at.z << " heading for waypoint "
                      << gm()->car->get<rb::CarAIDriver>()->nextWaypoint();
    EXPECT_FALSE(SaveData::IsGameFailed) << "wrecked, damage " << CarDamage::carDamage;
    EXPECT_LE(rb::time().time() - t0, data->timeLimit);
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION COMPLETE");
    int before = rb::store().getInt("cash", 0);
    ASSERT_TRUE(waitCounted());
    EXPECT_TRUE(h->active("/Canvas/level_complete"));
    EXPECT_GT(rb::store().getInt("cash", 0), before + 100 * n);
    EXPECT_EQ(rb::store().getInt("LevelsUnlocked", 0), n < 10 ? n : n - 1);
    ::testing::Test::RecordProperty("damage", std::to_string(CarDamage::carDamage));
}

INSTANTIATE_TEST_SUITE_P(Levels, Finishable, ::testing::Range(1, 11));

}  // namespace
}  // namespace gameplaytest
