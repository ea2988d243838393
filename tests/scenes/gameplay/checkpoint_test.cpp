// The checkpoint time trial on the real gameplay scene: the set-up, the countdown to
// "TIME OVER", pick-ups through the real trigger volume (time bonus, placement range,
// traffic, repair), the run's end and its payout.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "game/flow/Mode2.h"
#include "platform/car_ai.h"
#include "platform/minimap.h"
#include "tests/scenes/gameplay/gameplay_fixture.h"
#include "tests/support/process.h"

namespace gameplaytest {
namespace {

struct Checkpoint : Gameplay {
    void startRun(const std::function<void()>& before = {}) { start(1, before, 1); }
    Mode2& mode2() { return *gm()->mode2Checkpoint->get<Mode2>(); }
    rb::RigidBody& body() { return *gm()->car->get<rb::RigidBody>(); }

    // Puts the vehicle at rest on the ground at (x, z).
    void placeCar(float x, float z) {
        rb::RaycastHit hit;
        float y = rb::physics().raycast({x, 200, z}, {0, -1, 0}, 400, hit) ? hit.point.y : 0;
        body().setVelocity({});
        body().setAngularVelocity({});
        body().setRotation(rb::Quat{});
        body().setPosition({x, y + 1.0f, z});
    }
    // Drives into the checkpoint's trigger the quick way: the vehicle is put under it.
    bool pickUp() {
        int before = GameManager::totalCP;
        rb::Vec3 p = gm()->mode2Checkpoint->position();
        placeCar(p.x, p.z);
        bool got = h->until([before] { return GameManager::totalCP != before; }, 2.0);
        // Out of the volume again before the next entry, as a driven car would be.
        placeCar(p.x + 40, p.z);
        h->frame(2);
        return got;
    }
    std::set<int> activeTraffic() {
        std::set<int> on;
        for (std::size_t i = 0; i < gm()->AICars.size(); ++i)
            if (gm()->AICars[i]->activeInHierarchy()) on.insert(static_cast<int>(i));
        return on;
    }
};

TEST_F(Checkpoint, SetUpSpawnsOnTheCheckpointWithThePointerArenaMinimapAndEasyTraffic) {
    startRun();
    EXPECT_NEAR(gm()->car->position().x, 0, 0.5);
    EXPECT_NEAR(gm()->car->position().z, -40, 0.5);
    ASSERT_NE(gm()->spawnedArrow, nullptr);
    EXPECT_EQ(gm()->spawnedArrow->parent(), gm()->car->child(0));
    EXPECT_TRUE(h->active("/mode2Environment"));
    EXPECT_TRUE(h->active("/MiniMap"));
    EXPECT_TRUE(h->active("/Canvas/MiniMapFrame"));
    EXPECT_TRUE(h->active("/Canvas/HUD/timerForMode2"));
    EXPECT_FALSE(h->active("/Canvas/HUD/levelNO"));
    EXPECT_EQ(gm()->minimapView->target, gm()->car);
    EXPECT_FLOAT_EQ(body().drag, 0.1f);
    // The first placement: one checkpoint, the fixed 60 s, easy traffic (0 and 5) with icons.
    EXPECT_EQ(GameManager::totalCP, 1);
    EXPECT_NEAR(mode2().timeLeft, 60, 0.2);
    EXPECT_EQ(activeTraffic(), (std::set<int>{0, 5}));
    for (int i : {0, 5}) EXPECT_TRUE(gm()->AICars[static_cast<std::size_t>(i)]->get<rb::MinimapIcon>()->visible()) << i;
    // Traffic is AI-driven and carries no damage of the player's.
    for (rb::Node* ai : gm()->AICars) {
        ASSERT_NE(ai->get<rb::CarAIDriver>(), nullptr);
        EXPECT_TRUE(ai->get<rb::CarAIDriver>()->isTraffic());
        EXPECT_FALSE(ai->get<CarDamage>()->enabled());
    }
    EXPECT_EQ(gm()->car->get<rb::CarAIDriver>(), nullptr);
}

TEST_F(Checkpoint, StandingStillEndsAtSixtySecondsWithTimeOverAndPaysFiftyPlusTheBonus) {
    startRun([] { rb::store().setInt("cash", 0); });
    double t0 = rb::time().time();
    ASSERT_TRUE(h->until([] { return SaveData::IsGameCompleted; }, 62));
    EXPECT_NEAR(rb::time().time() - t0, 60, 0.1);
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "TIME OVER");
    EXPECT_FALSE(damage().CarSoundSystem->activeInHierarchy()) << "time over stops the engine in that frame";
    EXPECT_EQ(h->text("/Canvas/HUD/timerForMode2/timerForMode2Text"), "0 sec");
    EXPECT_FALSE(SaveData::IsGameFailed);
    float d = CarDamage::carDamage;
    ASSERT_TRUE(waitCounted(30));
    int bonus = 5 * static_cast<int>(std::trunc(100 - std::clamp(d, 0.0f, 100.0f)));
    EXPECT_EQ(GameManager::totalCP, 1);
    EXPECT_EQ(text(gm()->OnCompleteModeText), "TOTAL CHECKPOINTS - x <color=green>1</color>");
    EXPECT_EQ(text(gm()->missionCompleteHeaderText), "TIME OVER");
    EXPECT_EQ(rb::store().getInt("cash", -1), 50 + bonus);
    std::string log = rbtest::slurp(h->dataDir() + "/analytics.jsonl");
    EXPECT_NE(log.find("\"name\":\"level_start1\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"name\":\"level_complete1\""), std::string::npos) << log;
}

TEST_F(Checkpoint, PickUpsAddTheBonusWidenTheRangeBringTrafficAndRepair) {
    startRun();
    // totalCP before a pick-up -> difficulty, time added, placement range.
    auto difficulty = [](int n) { return n < 5 ? 0 : n < 10 ? 1 : 2; };
    const float bonus[] = {15, 25, 30};
    const int range[] = {150, 250, 350};
    std::set<int> expected{0, 5};
    for (int n = 1; n <= 11; ++n) {
        SCOPED_TRACE("pick-up with totalCP " + std::to_string(n));
        CarDamage::carDamage = 40;
        float before = mode2().timeLeft;
        ASSERT_TRUE(pickUp());
        int d = difficulty(n);
        EXPECT_EQ(GameManager::totalCP, n + 1);
        EXPECT_EQ(mode2().difficultyLevel, d);
        EXPECT_NEAR(mode2().timeLeft - before, bonus[d], 0.5);
        rb::Vec3 p = gm()->mode2Checkpoint->position();
        EXPECT_GE(p.x, -range[d]);
        EXPECT_LT(p.x, range[d]);
        EXPECT_GE(p.z, -range[d]);
        EXPECT_LT(p.z, range[d]);
        EXPECT_EQ(p.x, std::floor(p.x));
        if (d == 1) expected.insert({1, 2});
        if (d == 2) expected.insert({3, 4});
        EXPECT_EQ(activeTraffic(), expected);
        EXPECT_EQ(CarDamage::carDamage, 0);
        EXPECT_FLOAT_EQ(gm()->Damage->fillAmount, 1);
        EXPECT_EQ(gm()->Damage->color.g, 1);
    }
    // At hard every traffic car drives and shows on the map.
    for (rb::Node* ai : gm()->AICars) EXPECT_TRUE(ai->get<rb::MinimapIcon>()->visible()) << ai->name();
}

TEST_F(Checkpoint, APlacementRightByTheVehicleIsPickedUpAtOnce) {
    startRun();
    ASSERT_TRUE(h->until([] { return true; }, 0.5));
    rb::Vec3 car = gm()->car->position();
    gm()->mode2Checkpoint->setPosition({car.x + 2, 8, car.z});
    ASSERT_TRUE(h->until([] { return GameManager::totalCP == 2; }, 0.5));
}

TEST_F(Checkpoint, ACheckpointHoveringInsideAHillIsPickedUpFromItsTop) {
    startRun();
    // The highest hill of the arena, about 10 units tall at (185, 185): the beacon sinks to
    // 6, inside it, as the vehicle comes close on top.
    gm()->mode2Checkpoint->setPosition({185, 6, 185});
    rb::RaycastHit hit;
    ASSERT_TRUE(rb::physics().raycast({185, 100, 185}, {0, -1, 0}, 200, hit));
    EXPECT_GT(hit.point.y, 8);
    EXPECT_TRUE(pickUp());
}

TEST_F(Checkpoint, AfterTheRunEndedTheCheckpointPlacesNothing) {
    startRun();
    mode2().timeLeft = 0.05f;
    ASSERT_TRUE(h->until([] { return SaveData::IsGameCompleted; }, 1));
    rb::Vec3 at = gm()->mode2Checkpoint->position();
    float left = mode2().timeLeft;
    EXPECT_FALSE(pickUp());
    EXPECT_EQ(GameManager::totalCP, 1);
    EXPECT_EQ(mode2().timeLeft, left);  // the countdown stopped too
    EXPECT_EQ(gm()->mode2Checkpoint->position().x, at.x);
    EXPECT_EQ(gm()->mode2Checkpoint->position().z, at.z);
}

TEST_F(Checkpoint, TheDistanceTextStaysWithinZeroAndTenThousand) {
    startRun();
    // Far past the arena: clamped at 10000.
    rb::Vec3 car = gm()->car->position();
    gm()->mode2Checkpoint->setPosition({car.x + 30000, 15, car.z});
    h->frame(2);
    EXPECT_EQ(h->text("/Canvas/HUD/timerForMode2/miles"), "10000 MILES");
    // Right over the vehicle (once the run is over, so it stays put): 15 up minus 10 is
    // below the vehicle's distance, and nothing below 0 is shown.
    mode2().timeLeft = 0.01f;
    ASSERT_TRUE(h->until([] { return SaveData::IsGameCompleted; }, 1));
    car = gm()->car->position();
    gm()->mode2Checkpoint->setPosition({car.x, car.y - 12, car.z});
    h->frame(2);
    EXPECT_EQ(h->text("/Canvas/HUD/timerForMode2/miles"), "0 MILES");
}

TEST_F(Checkpoint, AWreckEndsTheRunAsAResultWithCarTotaled) {
    startRun([] { rb::store().setInt("cash", 0); });
    ASSERT_TRUE(pickUp());  // totalCP 2
    // An impact of 40 costs 10 in this mode (an eighth of level mode's 80).
    damage().impact(40);
    EXPECT_FLOAT_EQ(CarDamage::carDamage, 10);
    for (int i = 0; i < 10; ++i) damage().impact(40);
    EXPECT_TRUE(SaveData::IsGameCompleted);
    EXPECT_FALSE(SaveData::IsGameFailed);
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "CAR TOTALED");
    ASSERT_TRUE(waitCounted(30));
    EXPECT_EQ(text(gm()->missionCompleteHeaderText), "CAR TOTALED");
    EXPECT_EQ(text(gm()->OnCompleteModeText), "TOTAL CHECKPOINTS - x <color=green>2</color>");
    EXPECT_EQ(rb::store().getInt("cash", -1), 100);  // 50 x 2, no condition bonus
}

TEST_F(Checkpoint, TheMinimapTurnsWithTheCarAndDrawsOnlyIconsShownEnabledAndOnTheMap) {
    startRun();
    h->frame(2);
    rb::MinimapView& view = *gm()->minimapView;
    rb::Node* car = gm()->car;
    // Ahead of the car is up the map, its right is right, whichever way it faces.
    for (float yaw : {0.0f, 90.0f, 225.0f}) {
        car->get<rb::RigidBody>()->setRotation(rb::Quat::euler(0, yaw, 0));
        rb::Vec2 ahead, right;
        EXPECT_TRUE(view.mapPoint(car->position() + car->forward() * 20, ahead));
        EXPECT_TRUE(view.mapPoint(car->position() + car->right() * 20, right));
        EXPECT_NEAR(ahead.x, 0, 0.5) << yaw;
        EXPECT_GT(ahead.y, 10) << yaw;
        EXPECT_GT(right.x, 10) << yaw;
        EXPECT_NEAR(right.y, 0, 0.5) << yaw;
    }
    // Traffic right by the car shows; a hidden icon does not, even when enabled again.
    auto* icon = gm()->AICars[0]->get<rb::MinimapIcon>();
    gm()->AICars[0]->get<rb::RigidBody>()->setPosition(car->position() + rb::Vec3{8, 1, 8});
    h->frame(2);
    int shown = view.drawnIcons();
    EXPECT_GE(shown, 2);  // that car and the checkpoint on the edge
    icon->hide(true);
    h->frame();
    EXPECT_EQ(view.drawnIcons(), shown - 1);
    icon->setEnabled(false);
    icon->setEnabled(true);
    h->frame();
    EXPECT_TRUE(icon->isHidden());
    EXPECT_EQ(view.drawnIcons(), shown - 1);
    icon->hide(false);
    h->frame();
    EXPECT_EQ(view.drawnIcons(), shown);
    icon->setEnabled(false);
    h->frame();
    EXPECT_EQ(view.drawnIcons(), shown - 1);
}

// ---- the real program ----

std::string run(const std::string& dir, const std::string& script, const std::string& args) {
    std::string s = dir + "/s.txt";
    std::ofstream(s) << script;
    return rbtest::runOutput(std::string(RB_BINARY) + " --headless --data-dir " + dir + "/data --ads " +
                             std::string(RB_TEST_FIXTURES) + "/gameplay/ads.json --script " + s + " " + args + " 2>/dev/null");
}

int field(const std::string& line, const std::string& key) {
    auto at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 3);
}

TEST(CheckpointProgram, TheBotPicksUpCheckpointsUntilTimeOverAndTheSameSeedRepeatsTheRun) {
    std::string script;
    for (int t = 5; t < 900; t += 5) script += "at " + std::to_string(t) + " print checkpoint\n";
    script += "at 900 wait text /Canvas/level_complete/TotalRow/TotalCurrentCoins != 0 60\n"
              "at 900 print checkpoint\nat 900 print gameplay\nat 900 print store cash\nat 900 quit\n";
    rbtest::TempDir a, b;
    std::string first = run(a.path(), script, "--mode 1 --autodrive --seed 7");
    std::string second = run(b.path(), script, "--mode 1 --autodrive --seed 7");
    EXPECT_EQ(first, second);
    // Checkpoints come in, each adding its bonus; traffic follows the table.
    std::istringstream in(first);
    std::string line, last;
    int most = 0;
    bool sawMedium = false;
    while (std::getline(in, line)) {
        if (line.find("\"probe\":\"checkpoint\"") == std::string::npos) continue;
        most = std::max(most, field(line, "totalCP"));
        if (field(line, "difficulty") == 1) {
            sawMedium = true;
            EXPECT_NE(line.find("{\"car\":1,"), std::string::npos) << line;
        }
        last = line;
    }
    EXPECT_GE(most, 4) << first;
    EXPECT_NE(last.find("\"completed\":true"), std::string::npos) << last;
    EXPECT_TRUE(sawMedium || most < 6) << first;
    auto cash = first.rfind("\"probe\":\"store\"");
    ASSERT_NE(cash, std::string::npos) << first;
    int paid = field(first.substr(cash), "value");
    int dmgBonus = paid - 50 * most;
    EXPECT_GE(dmgBonus, 0) << first;
    EXPECT_LE(dmgBonus, 500);
    EXPECT_EQ(dmgBonus % 5, 0);
}

TEST(CheckpointProgram, AStandStillRunReportsTimeOverAndTheEventsOfModeOne) {
    rbtest::TempDir dir;
    std::string out = run(dir.path(), "at 59.9 print checkpoint\nat 60.2 print checkpoint\nat 60.2 print text /Canvas/GameOver_Text\n"
                                      "at 61 wait text /Canvas/level_complete/TotalRow/TotalCurrentCoins != 0 30\n"
                                      "at 61 print store cash\nat 61 quit\n", "--mode 1");
    EXPECT_NE(out.find("\"t\":59.900,\"probe\":\"checkpoint\",\"mode\":1,\"timeLeft\":0.1"), std::string::npos) << out;
    EXPECT_NE(out.find("\"value\":\"TIME OVER\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"totalCP\":1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"key\":\"cash\",\"value\":550"), std::string::npos) << out;
    std::string events = rbtest::slurp(dir.path() + "/data/analytics.jsonl");
    EXPECT_NE(events.find("\"level_start1\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"level_complete1\""), std::string::npos) << events;
}

TEST(CheckpointProgram, AGameplaySceneWithoutTheCheckpointObjectsIsReported) {
    // A content folder like the real one whose gameplay scene lacks the checkpoint
    // object's reference and has five traffic cars.
    rbtest::TempDir dir;
    std::string content = std::string(RB_CONTENT_DIR);
    std::string scene = rbtest::slurp(content + "/scenes/gameplay.json");
    auto cut = [&](const std::string& what, const std::string& with) {
        auto at = scene.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        scene.replace(at, what.size(), with);
    };
    cut("\"mode2Checkpoint\": \"/CheckPoint\",", "");
    cut("\"/AICars/AICar0\", ", "");
    std::string root = dir.path() + "/content";
    std::string cmd = "mkdir -p " + root + "/scenes && for f in " + content + "/*; do [ \"$(basename $f)\" = scenes ] || ln -s $f " +
                      root + "/; done && for f in " + content + "/scenes/*; do ln -s $f " + root + "/scenes/; done && rm " + root +
                      "/scenes/gameplay.json";
    ASSERT_EQ(rbtest::runStatus(cmd), 0);
    std::ofstream(root + "/scenes/gameplay.json") << scene;
    std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --validate --content " + root + " 2>&1");
    EXPECT_NE(out.find("scenes/gameplay.json: "), std::string::npos) << out;
    EXPECT_NE(out.find("missing required field 'mode2Checkpoint' of GameManager"), std::string::npos) << out;
    EXPECT_NE(out.find("expected at least 6 entries for 'AICars', found 5"), std::string::npos) << out;
    // Played anyway, mode 1 stops with the reason instead of crashing.
    std::string s = dir.path() + "/s.txt";
    std::ofstream(s) << "at 2 quit\n";
    int status = rbtest::runStatus(std::string(RB_BINARY) + " --headless --content " + root + " --data-dir " + dir.path() +
                                   "/data --mode 1 --script " + s + " >" + dir.path() + "/run.txt 2>&1");
    std::string run = rbtest::slurp(dir.path() + "/run.txt");
    EXPECT_NE(status, -1) << run;
    EXPECT_NE(run.find("checkpoint object"), std::string::npos) << run;
}

}  // namespace
}  // namespace gameplaytest
