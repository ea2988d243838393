// The fifty levels as a player meets them: each can be finished by the route driver in
// the cheapest vehicle within its time limit and pays out; none can be left, even flat
// out in the fastest vehicle; the level table's figures are what the driver really does.
#include "tests/scenes/gameplay/gameplay_fixture.h"

#include <cmath>

#include "game/flow/LevelData.h"
#include "game/flow/WorldBounds.h"
#include "platform/car_ai.h"

namespace gameplaytest {
namespace {

using json = nlohmann::json;

const json& levelTable() {
    static json t = [] {
        std::ifstream f(std::filesystem::path(rb::defaultContentDir()) / "levels/table.json");
        return json::parse(f, nullptr, false);
    }();
    return t;
}

const json& tableRow(int n) {
    static const json none;
    for (auto& e : levelTable()["levels"])
        if (e["number"] == n) return e;
    return none;
}

constexpr int kLevels = 50;

struct EveryLevel : Gameplay, ::testing::WithParamInterface<int> {};

using Finishable = EveryLevel;

TEST_P(Finishable, RouteDriverParksWithinTheTimeLimitAsTheTableSays) {
    const int n = GetParam();
    frameDt = 0.1;  // five physics steps a frame: the same physics, fewer frames
    start(n, [n] {
        LaunchOptions::autodrive = true;
        rb::store().setInt("LevelsUnlocked", n - 1);
        rb::store().setInt("rate", 1);
    });
    auto* data = h->node(levelName(n))->get<LevelData>();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->title.empty());
    ASSERT_NE(gm()->car->get<rb::CarAIDriver>(), nullptr);
    double t0 = rb::time().time();
    bool done = h->until([] { return SaveData::IsGameCompleted || SaveData::IsGameFailed; }, data->timeLimit + 1);
    double took = rb::time().time() - t0;
    rb::Vec3 at = gm()->car->position();
    ASSERT_TRUE(done) << "stuck at " << at.x << ", " << at.z << " heading for waypoint "
                      << gm()->car->get<rb::CarAIDriver>()->nextWaypoint();
    EXPECT_FALSE(SaveData::IsGameFailed) << "wrecked, damage " << CarDamage::carDamage;
    EXPECT_LE(took, data->timeLimit);
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION COMPLETE");

    // The table's figures for this vehicle are this run's (re-run drive_table.py after
    // changing a level or the vehicle).
    const json& cheap = tableRow(n)["driver"]["cheap"];
    ASSERT_TRUE(cheap.is_object()) << "level " << n << " has no driver figures in the table";
    EXPECT_NEAR(took, cheap["time"].get<double>(), 0.5 + 0.05 * took);
    EXPECT_NEAR(CarDamage::carDamage, cheap["damage"].get<double>(), 8.5);

    int before = rb::store().getInt("cash", 0);
    ASSERT_TRUE(waitCounted());
    EXPECT_TRUE(h->active("/Canvas/level_complete"));
    EXPECT_GT(rb::store().getInt("cash", 0), before + 100 * n);
    EXPECT_EQ(rb::store().getInt("LevelsUnlocked", 0), n < kLevels ? n : n - 1);
    ::testing::Test::RecordProperty("seconds", std::to_string(took));
    ::testing::Test::RecordProperty("damage", std::to_string(CarDamage::carDamage));
}

INSTANTIATE_TEST_SUITE_P(Levels, Finishable, ::testing::Range(1, kLevels + 1));

// Flat out, straight ahead from the spawn point, in the fastest vehicle: the rim and the
// fence hold it, and if it ever gets past them the run fails within five seconds.
using Bounded = EveryLevel;

TEST_P(Bounded, FullThrottleStraightAheadNeverLeavesTheWorld) {
    const int n = GetParam();
    frameDt = 0.05;
    LaunchOptions::autodrive = false;
    LaunchOptions::vehicle = levelTable()["dearVehicle"].get<int>();
    start(n);
    auto* bounds = h->node(levelName(n) + "/WorldBounds")->get<WorldBounds>();
    ASSERT_NE(bounds, nullptr);
    gm()->Race(true);
    double leftAt = -1, end = rb::time().time() + 45, farthest = 0;
    while (rb::time().time() < end && !SaveData::IsGameFailed) {
        h->frame();
        rb::Vec3 q = gm()->car->position();
        farthest = std::max(farthest, double(std::max(std::abs(q.x), std::abs(q.z))));
        if (leftAt < 0 && !bounds->contains(q)) leftAt = rb::time().time();
        if (leftAt >= 0) {
            ASSERT_LT(rb::time().time() - leftAt, 5.0) << "out of the world and still running";
        }
    }
    RecordProperty("farthest", std::to_string(farthest));
    rb::Vec3 p = gm()->car->position();
    if (leftAt < 0) {
        EXPECT_TRUE(bounds->contains(p));
        EXPECT_GT(p.y, bounds->floor);
    } else {
        EXPECT_TRUE(SaveData::IsGameFailed);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Bounded, ::testing::Range(1, kLevels + 1));

// A vehicle that gets out anyway (below the ground, past the fence) is wrecked: the
// caption and the fail panel, as for a crash.
TEST_F(Gameplay, AVehicleOutOfTheWorldEndsTheRunAsAWreck) {
    struct Case { const char* what; rb::Vec3 at; };
    for (Case c : {Case{"below the ground", {0, -40, 0}}, Case{"past the fence", {400, 2, 0}}}) {
        SCOPED_TRACE(c.what);
        start(2);
        h->frame(3);
        ASSERT_FALSE(SaveData::IsGameFailed);
        auto* body = gm()->car->get<rb::RigidBody>();
        body->setVelocity({});
        body->setPosition(c.at);
        h->frame(2);
        EXPECT_TRUE(SaveData::IsGameFailed);
        EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION FAILED");
        EXPECT_TRUE(h->until([this] { return h->active("/Canvas/level_fail"); }, 2.0));
        EXPECT_FALSE(h->active("/Canvas/level_complete"));
        h.reset();
    }
}

TEST_F(Gameplay, TheSameLevelHasTheSameGroundOnEveryLoad) {
    auto ground = [this] {
        rb::Texture* t = gm()->_floor_material ? gm()->_floor_material->mainTexture : nullptr;
        return t ? t->path() : std::string("<none>");
    };
    start(5);
    std::string first = ground();
    h.reset();
    for (int retry = 0; retry < 3; ++retry) {
        start(5, [retry] { rb::random().reseed(100 + retry); });
        EXPECT_EQ(ground(), first);
        h.reset();
    }
}

// The table that orders the levels: fifty rows, every third one night, and the last ten
// take the cheapest vehicle's route driver clearly longer than the first ten.
TEST(LevelTable, LaterLevelsTakeTheRouteDriverLonger) {
    const json& t = levelTable();
    ASSERT_TRUE(t.is_object()) << "content/levels/table.json is missing or not JSON";
    ASSERT_EQ(t["levels"].size(), std::size_t(kLevels));
    double first = 0, last = 0;
    for (auto& e : t["levels"]) {
        int n = e["number"];
        EXPECT_EQ(e["night"].get<bool>(), n % 3 == 0) << n;
        EXPECT_GT(e["narrowestGap"].get<double>(), t["vehicleWidth"].get<double>()) << n;
        const json& c = e["driver"]["cheap"];
        EXPECT_TRUE(c["finished"].get<bool>()) << n;
        EXPECT_TRUE(e["driver"]["dear"]["finished"].get<bool>()) << n;
        if (n <= 10) first += c["time"].get<double>();
        if (n > 40) last += c["time"].get<double>();
    }
    RecordProperty("first_ten_seconds", std::to_string(first / 10));
    RecordProperty("last_ten_seconds", std::to_string(last / 10));
    EXPECT_GT(last, first * 2) << "levels 41-50 average " << last / 10 << " s against " << first / 10 << " s";
}

}  // namespace
}  // namespace gameplaytest
