// The gameplay scene as a player meets it: set-up by level, steering relay, damage and
// the health bar, pause and the scene commands, the win panel's payouts, rewarded
// videos and the rate prompt.
#include "runtime/audio/audio_system.h"
#include "tests/scenes/gameplay/gameplay_fixture.h"

#include <climits>
#include <cmath>

#include "game/vehicle/CarController.h"
#include "platform/engine/render.h"

namespace gameplaytest {
namespace {

// ---- set-up ----

TEST_F(Gameplay, NightLevelLightsHeadlightsAndLampsWhileADayLevelSwitchesPointLightsOff) {
    struct Case { int level; bool night; };
    for (Case c : {Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.level);
        start(c.level);
        EXPECT_EQ(gm()->night(), c.night);
        rb::Node* headlights = gm()->car->get<CarController>()->Headlights;
        ASSERT_NE(headlights, nullptr);
        EXPECT_EQ(headlights->activeInHierarchy(), c.night);
        std::vector<rb::Light*> lights;
        rb::findComponents(lights, true);
        int pointOn = 0, point = 0;
        for (rb::Light* l : lights)
            if (l->type() == rb::LightType::Point && l->node().root() == h->node(levelName(c.level))) {
                ++point;
                pointOn += l->node().activeInHierarchy();
            }
        EXPECT_GT(point, 0);
        EXPECT_EQ(pointOn, c.night ? point : 0);
        EXPECT_NEAR(rb::renderSettings().skybox->getFloat("_Exposure"), c.night ? 0.1f : 1.0f, 1e-6);
        EXPECT_EQ(rb::renderSettings().ambientSkyColor, c.night ? gm()->nightColors[0] : gm()->dayColors[0]);
        EXPECT_EQ(h->text("/Canvas/HUD/levelNO"), "LEVEL - " + std::to_string(c.level));
        // The vehicle sits 1.5 above the layout's spawn point.
        rb::Node* spawn = h->node(levelName(c.level))->child(0)->child(0);
        EXPECT_NEAR(distance(gm()->car->position(), spawn->position()), 1.5f, 0.6f);
        h.reset();
    }
}

// ---- steering relay ----

TEST_F(Gameplay, ButtonSteeringSlewsAtFiveUnitsPerSecondAndTheKeyboardOverridesIt) {
    start(1);  // "control" absent: the left/right buttons
    EXPECT_TRUE(gm()->isButton);
    EXPECT_TRUE(h->active("/Canvas/HUD/ButtonsControl"));
    EXPECT_FALSE(h->active("/Canvas/HUD/steeringWheelContol"));
    ASSERT_TRUE(rb::ui().pointerDown(*h->node("/Canvas/HUD/ButtonsControl/Left")));
    EXPECT_EQ(gm()->isLR, -1);
    EXPECT_TRUE(gm()->isMobile);
    h->frame(3);  // 0.1 s at 5 units/s
    EXPECT_NEAR(gm()->LR, -0.5f, 1e-4);
    h->frame(3);
    EXPECT_NEAR(gm()->LR, -1.0f, 1e-4);
    // A driving key wins while it is down and hands the vehicle to the keyboard axes.
    h->key(rb::Key::Right, true);
    h->frame(10);
    EXPECT_GT(gm()->isLR, 0);
    EXPECT_FALSE(gm()->isMobile);
    h->key(rb::Key::Right, false);
    h->frame();
    rb::ui().pointerUp(*h->node("/Canvas/HUD/ButtonsControl/Left"));
    EXPECT_EQ(gm()->isLR, 0);
}

// A keyboard tap steers only while the key is down: once it is let go, the active
// scheme's value comes back, even when the on-screen pedals then take the car.
TEST_F(Gameplay, AfterAKeyTapSteeringReturnsToTheActiveScheme) {
    struct Case { int scheme; float expected; };
    for (Case c : {Case{0, 0.0f}, Case{1, 0.0f}, Case{2, 0.25f}}) {
        SCOPED_TRACE(c.scheme);
        start(1, [&] { rb::store().setInt("control", c.scheme); });
        h->input().setAcceleration({0.25f, 0, -0.97f});
        h->key(rb::Key::Left, true);
        h->frame(9);  // 0.3 s
        EXPECT_LT(gm()->isLR, -0.5f);
        h->key(rb::Key::Left, false);
        ASSERT_TRUE(rb::ui().pointerDown(*h->node("/Canvas/HUD/Accelerator")));
        h->frame(15);
        EXPECT_TRUE(gm()->isMobile);
        EXPECT_NEAR(gm()->isLR, c.expected, 1e-4);
        EXPECT_NEAR(gm()->LR, c.expected, 1e-4);
        rb::ui().pointerUp(*h->node("/Canvas/HUD/Accelerator"));
        h.reset();
    }
}

TEST_F(Gameplay, PedalsHoldWhilePressedAndGearShowsItsIndicator) {
    start(1);
    rb::Node* gas = h->node("/Canvas/HUD/Accelerator");
    ASSERT_TRUE(rb::ui().pointerDown(*gas));
    h->frame(5);
    EXPECT_TRUE(gm()->isRace);
    rb::ui().pointerUp(*gas);
    EXPECT_FALSE(gm()->isRace);
    EXPECT_TRUE(h->active("/Canvas/HUD/GearButton/Forward"));
    EXPECT_FALSE(h->active("/Canvas/HUD/GearButton/Reverse"));
    ASSERT_TRUE(h->press("/Canvas/HUD/GearButton"));
    EXPECT_TRUE(gm()->_gear_status);
    EXPECT_FALSE(h->active("/Canvas/HUD/GearButton/Forward"));
    EXPECT_TRUE(h->active("/Canvas/HUD/GearButton/Reverse"));
    DriverRelay r = gm()->relay();
    EXPECT_TRUE(r._gear_status);
    EXPECT_TRUE(r.isMobile);
}

// The HUD's reset: upright, facing the same way, two units higher and never below two
// units over the ground, and it stays up (a lift along the old up of a car on its roof
// would put it through the ground).
TEST_F(Gameplay, ResetPutsAnOverturnedOrSunkVehicleUprightAboveTheGroundFacingTheSameWay) {
    struct Case { int vehicle; bool sunk; };
    for (Case c : {Case{0, false}, Case{14, false}, Case{0, true}}) {
        SCOPED_TRACE(c.vehicle + 100 * c.sunk);
        start(1, [&] { LaunchOptions::vehicle = c.vehicle; });
        h->frame(30);
        rb::Vec3 upright = gm()->car->position();
        auto* body = gm()->car->get<rb::RigidBody>();
        body->setRotation(rb::Quat::euler(0, 40, 180));  // on its roof
        body->setPosition(upright + rb::Vec3{0, c.sunk ? -6.0f : 1.5f, 0});
        // A sunk car is reset before it falls past the level's floor (that is a wreck).
        h->frame(c.sunk ? 2 : 45);
        rb::Vec3 before = gm()->car->position();
        float heading = gm()->car->eulerAngles().y;
        ASSERT_TRUE(h->press("/Canvas/HUD/ResetButton"));
        rb::Vec3 after = gm()->car->position();
        if (c.sunk) {
            EXPECT_GT(after.y, upright.y + 1.0f);
        }
        else EXPECT_NEAR(after.y, before.y + 2.0f, 1e-3);
        EXPECT_NEAR(after.x, before.x, 1e-3);
        EXPECT_NEAR(after.z, before.z, 1e-3);
        EXPECT_NEAR(rb::dot(gm()->car->up(), rb::Vec3::up()), 1, 1e-4);
        EXPECT_NEAR(gm()->car->eulerAngles().y, heading, 1e-2);
        EXPECT_FALSE(body->isKinematic);
        h->seconds(2);  // back on its wheels
        EXPECT_NEAR(gm()->car->position().y, upright.y, 0.3f);
        EXPECT_GT(rb::dot(gm()->car->up(), rb::Vec3::up()), 0.9f);
        h.reset();
    }
}

// ---- damage ----

TEST_F(Gameplay, ImpactsRoundHalfToEvenAndCostTwiceInLevelMode) {
    start(1);
    int calls = 0;
    float last = 0;
    struct L { int* calls; float* last; } l{&calls, &last};
    CarDamage::_OnDamage.subscribe(&l, [](void* s, float d) { ++*static_cast<L*>(s)->calls; *static_cast<L*>(s)->last = d; });
    struct Case { float speed; float damage; int calls; };
    // 3.49 rounds to 3: nothing. 3.5 to 4: 8. 4.5 to 4 (even): 8 more. 2.5 to 2: nothing.
    for (Case c : {Case{3.49f, 0, 0}, Case{3.5f, 8, 1}, Case{4.5f, 16, 2}, Case{2.5f, 16, 2}}) {
        damage().impact(c.speed);
        EXPECT_FLOAT_EQ(CarDamage::carDamage, c.damage) << c.speed;
        EXPECT_EQ(calls, c.calls) << c.speed;
    }
    EXPECT_EQ(last, 4);  // listeners get the rounded impact, not the damage added
    EXPECT_FALSE(h->active("/Canvas/GameOver_Text"));
    EXPECT_NEAR(gm()->Damage->fillAmount, 0.84f, 1e-5);
    CarDamage::_OnDamage.unsubscribe(&l);
}

TEST_F(Gameplay, TheThirteenthImpactOfFourWrecksAndExactlyAHundredDoesNot) {
    start(1);
    for (int i = 0; i < 12; ++i) damage().impact(4);
    EXPECT_FLOAT_EQ(CarDamage::carDamage, 96);
    EXPECT_FALSE(SaveData::IsGameFailed);
    damage().impact(4);
    EXPECT_FLOAT_EQ(CarDamage::carDamage, 104);
    EXPECT_TRUE(SaveData::IsGameFailed);
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION FAILED");
    ASSERT_NE(damage().CarSoundSystem, nullptr);
    EXPECT_FALSE(damage().CarSoundSystem->activeSelf());  // the engine falls silent
    // After a wreck the finish does nothing; the fail panel follows 0.75 + 0.25 s of game
    // time later (a full-screen ad on the way holds the game while it is up).
    damage().trigger(*finish());
    EXPECT_FALSE(SaveData::IsGameCompleted);
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_fail"); }, 1.5 + kAdHold));
    EXPECT_FALSE(h->active("/Canvas/HUD"));
    EXPECT_TRUE(gm()->isBrake);

    h.reset();
    start(1);
    CarDamage::carDamage = 92;
    damage().impact(4);
    EXPECT_FLOAT_EQ(CarDamage::carDamage, 100);
    EXPECT_FALSE(SaveData::IsGameFailed);
}

TEST_F(Gameplay, HealthBarColourFollowsTheDamageThresholds) {
    start(1);
    struct Case { float before; float after; rb::Color colour; };
    const rb::Color red{1, 0, 0, 1}, yellow{1, 235.0f / 255, 4.0f / 255, 1}, green{0, 1, 0, 1};
    for (Case c : {Case{67, 75, yellow}, Case{67.25f, 75.25f, red}, Case{42, 50, green}, Case{43, 51, yellow}}) {
        CarDamage::carDamage = c.before;
        damage().impact(4);
        EXPECT_FLOAT_EQ(CarDamage::carDamage, c.after);
        EXPECT_EQ(gm()->Damage->color, c.colour) << c.after;
        EXPECT_NEAR(gm()->Damage->fillAmount, 1 - c.after / 100, 1e-5);
    }
}

TEST_F(Gameplay, RunningIntoARockDamagesThroughTheBodyCollider) {
    start(1);
    h->frame(60);
    EXPECT_EQ(CarDamage::carDamage, 0);  // settling on the springs does not count
    rb::Node* rock = h->node("/Level01/Course/rock1");
    ASSERT_NE(rock, nullptr);
    auto* body = gm()->car->get<rb::RigidBody>();
    rb::Vec3 at = rock->position() + rb::Vec3{0, 0, -5};
    at.y = gm()->car->position().y;
    body->setRotation(rb::Quat::identity());
    body->setPosition(at);
    body->setAngularVelocity({});
    body->setVelocity({0, 0, 9});
    ASSERT_TRUE(h->until([] { return CarDamage::carDamage > 0; }, 2.0));
    // Twice the rounded closing speed, which the rolling car has barely lost.
    EXPECT_GE(CarDamage::carDamage, 14);
    EXPECT_LE(CarDamage::carDamage, 18);
    EXPECT_EQ(std::fmod(CarDamage::carDamage, 2.0f), 0);
    EXPECT_NE(gm()->Damage->fillAmount, 1.0f);
}

TEST_F(Gameplay, LeavingWithinTheCaptionDropsThePendingEndStep) {
    start(1);
    parkInBay();
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION COMPLETE");
    damage().setEnabled(false);
    h->seconds(1.5);
    EXPECT_FALSE(h->active("/Canvas/level_complete"));
    EXPECT_FALSE(gm()->isBrake);
}

// ---- pause and scene commands ----

// The pause panel opens 0.25 + 0.015 s of game time after escape, once the pause's
// interstitial, which holds the game, has closed; Resume brings the game back to speed,
// and a pause from there can be retried.
TEST_F(Gameplay, PauseTakesThreeStepsResumeRunsOnAndRetryFromThePausedStateRunsNormally) {
    start(2);
    auto pauseByKey = [&] {
        h->key(rb::Key::Escape, true);
        h->frame();
        h->key(rb::Key::Escape, false);
    };
    pauseByKey();
    const double pressed = rb::time().time();
    EXPECT_FALSE(h->active("/Canvas/HUD"));
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    EXPECT_EQ(rb::time().timeScale(), 1);
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_pause"); }, 1.0 + kAdHold));
    EXPECT_FALSE(rb::ui().inputBlocked()) << "the panel came while the pause interstitial was up";
    // Each step lands on a frame: at most a frame late each.
    EXPECT_GE(rb::time().time() - pressed, 0.265 - 1e-6);
    EXPECT_LE(rb::time().time() - pressed, 0.265 + 2 * frameDt + 1e-6);
    EXPECT_EQ(rb::time().timeScale(), 0);
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/level_pause/Resume"));
    EXPECT_EQ(rb::time().timeScale(), 1);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    EXPECT_TRUE(h->active("/Canvas/HUD"));
    double resumed = rb::time().time();
    h->frame(15);
    EXPECT_NEAR(rb::time().time() - resumed, 15 * frameDt, 1e-6);

    pauseByKey();
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_pause"); }, 1.0 + kAdHold));
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/level_pause/Retry"));
    h->frame(2);
    ASSERT_NE(gm(), nullptr);
    EXPECT_EQ(rb::time().timeScale(), 1);
    EXPECT_EQ(SaveData::Level_Selected, 2);
    double t0 = rb::time().time();
    h->frame(30);
    EXPECT_GT(rb::time().time(), t0 + 0.9);
    EXPECT_TRUE(h->active("/Canvas/HUD"));
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
}

// Escape pressed just before the run ends: the pause it asked for is dropped, the
// game runs on and the result panel comes with its payout.
TEST_F(Gameplay, APauseAskedJustBeforeTheRunEndsIsDroppedAndTheResultComes) {
    struct Case { bool win; const char* panel; };
    for (Case c : {Case{true, "/Canvas/level_complete"}, Case{false, "/Canvas/level_fail"}}) {
        SCOPED_TRACE(c.panel);
        start(1, [] { rb::store().setInt("cash", 100); });
        h->key(rb::Key::Escape, true);
        h->frame();
        h->key(rb::Key::Escape, false);
        ASSERT_FALSE(h->active("/Canvas/HUD"));  // pausing
        if (c.win) parkInBay();
        else damage().impact(60);
        ASSERT_FALSE(h->active("/Canvas/level_pause")) << "the run ended after the pause opened";
        h->seconds(0.5);
        EXPECT_FALSE(h->active("/Canvas/level_pause"));
        EXPECT_EQ(rb::time().timeScale(), 1);
        ASSERT_TRUE(h->until([&] { return h->active(c.panel); }, 3));
        if (c.win) {
            ASSERT_TRUE(waitCounted());
            EXPECT_EQ(rb::store().getInt("cash", 0), 100 + 100 + 500);
        }
        h.reset();
    }
}

TEST_F(Gameplay, LosingFocusInPlayPausesAndHoldsSoundAndComingBackLeavesThePanelUp) {
    start(2);
    rb::AudioSystem* audio = rb::AudioSystem::current();
    ASSERT_NE(audio, nullptr);
    h->seconds(0.5);
    ASSERT_GT(audio->soundingCount(), 0) << "the engine sound runs in play";
    h->engine().setFocus(false);
    h->frame();
    EXPECT_TRUE(audio->held());
    EXPECT_EQ(audio->soundingCount(), 0);
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_pause"); }, 1.0 + kAdHold));
    EXPECT_EQ(rb::time().timeScale(), 0);
    h->engine().setFocus(true);
    h->engine().setFocus(false);  // a second loss while paused changes nothing
    h->engine().setFocus(true);
    ASSERT_TRUE(waitInput());  // the pause interstitial
    h->seconds(1.0);
    EXPECT_TRUE(h->active("/Canvas/level_pause")) << "only Resume resumes";
    EXPECT_EQ(rb::time().timeScale(), 0);
    EXPECT_FALSE(audio->held());
    EXPECT_GT(audio->soundingCount(), 0);
    ASSERT_TRUE(h->press("/Canvas/level_pause/Resume"));
    h->frame();
    EXPECT_EQ(rb::time().timeScale(), 1);
    EXPECT_TRUE(h->active("/Canvas/HUD"));
}

TEST_F(Gameplay, LosingFocusAfterTheFinishOpensNoPause) {
    start(1);
    parkInBay();
    h->engine().setFocus(false);
    h->seconds(0.5);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    EXPECT_TRUE(rb::AudioSystem::current()->held());
    h->engine().setFocus(true);
    EXPECT_FALSE(rb::AudioSystem::current()->held());
}

TEST_F(Gameplay, BackKeyAfterTheFinishDoesNothing) {
    start(1);
    parkInBay();
    h->key(rb::Key::Escape, true);
    h->frame();
    h->key(rb::Key::Escape, false);
    h->seconds(0.5);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    EXPECT_EQ(rb::time().timeScale(), 1);
}

// While a full-screen ad covers the game, keys reach nothing: a held throttle does not
// move the car, and escape neither pauses nor resumes. The held key counts again once
// the ad has closed.
TEST_F(Gameplay, AFullScreenAdTakesTheKeysFromTheGame) {
    start(1);
    h->seconds(1.5);  // settled on its wheels, the interstitial loaded
    rb::Vec3 at = gm()->car->position();
    AdsManager::Instance->ShowInterstitialAd();
    h->frame();
    ASSERT_TRUE(rb::ui().inputBlocked()) << "no interstitial on screen";
    h->key(rb::Key::Up, true);
    h->key(rb::Key::Escape, true);
    h->frame();
    h->key(rb::Key::Escape, false);
    EXPECT_FALSE(rb::input().key(rb::Key::Up));
    EXPECT_EQ(rb::input().axisRaw("Vertical"), 0);
    h->until([] { return !rb::ui().inputBlocked(); }, 0.85);
    EXPECT_TRUE(rb::ui().inputBlocked()) << "the ad closed too early to tell";
    EXPECT_LT(distance(gm()->car->position(), at), 0.02f);
    EXPECT_TRUE(h->active("/Canvas/HUD"));  // no pause
    ASSERT_TRUE(waitInput());
    h->seconds(2);
    EXPECT_GT(distance(gm()->car->position(), at), 0.5f);
    h->key(rb::Key::Up, false);

    // The pause's own interstitial comes first and holds the game, the pause panel's
    // steps included: escape under it reaches nothing, and the panel opens once it closes.
    h->key(rb::Key::Escape, true);
    h->frame();
    h->key(rb::Key::Escape, false);
    ASSERT_TRUE(rb::ui().inputBlocked()) << "no pause interstitial";
    h->seconds(0.5);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    h->key(rb::Key::Escape, true);
    h->frame();
    h->key(rb::Key::Escape, false);
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_pause"); }, 1.0));
    h->frame();
    EXPECT_TRUE(h->active("/Canvas/level_pause"));
    EXPECT_EQ(rb::time().timeScale(), 0);
}

TEST_F(Gameplay, NextLoadsTheLastLevelAndReturnsToTheMenuAfterIt) {
    struct Case { int level; const char* scene; int selected; };
    for (Case c : {Case{49, "Gameplay", 50}, Case{50, "MainMenu", 51}}) {
        SCOPED_TRACE(c.level);
        start(c.level, [] { rb::store().setInt("rate", 1); });
        parkInBay();
        ASSERT_TRUE(waitCounted());
        ASSERT_TRUE(waitInput());
        ASSERT_TRUE(h->press("/Canvas/level_complete/Next"));
        EXPECT_TRUE(h->active("/Canvas/loading_screen"));
        h->seconds(1.2);
        EXPECT_EQ(rb::scenes().activeName(), c.scene);
        EXPECT_EQ(SaveData::Level_Selected, c.selected);
        h.reset();
    }
}

// Commands are matched exactly; near misses do nothing, and once the run has ended only
// "Pause" and "Resume" are refused.
TEST_F(Gameplay, CommandTextsMatchExactlyAndTheRunEndRefusesOnlyPauseAndResume) {
    start(2);
    for (const char* miss : {"pause", "PAUSE", "Pause ", "resume", "Retry", "Home", "NEXT", "Skip", "Rate", ""}) {
        SCOPED_TRACE(miss);
        gm()->OnButtonPress(miss);
        h->seconds(0.5);
        EXPECT_TRUE(h->active("/Canvas/HUD"));
        EXPECT_FALSE(h->active("/Canvas/level_pause"));
        EXPECT_FALSE(h->active("/Canvas/loading_screen"));
        EXPECT_EQ(rb::time().timeScale(), 1);
        EXPECT_EQ(rb::scenes().activeName(), "Gameplay");
        EXPECT_EQ(SaveData::Level_Selected, 2);
        EXPECT_EQ(rb::store().getInt("rate", 0), 0);
    }

    parkInBay();
    gm()->OnButtonPress("Pause");
    h->seconds(0.5);
    EXPECT_FALSE(h->active("/Canvas/level_pause"));
    ASSERT_TRUE(waitCounted());
    gm()->OnButtonPress("Resume");
    EXPECT_FALSE(h->active("/Canvas/HUD"));  // the win panel keeps it hidden
    gm()->OnButtonPress("retry");
    EXPECT_TRUE(h->active("/Canvas/loading_screen"));
    h->frame(2);
    EXPECT_EQ(rb::scenes().activeName(), "Gameplay");
    ASSERT_NE(gm(), nullptr);
    EXPECT_FALSE(SaveData::IsGameCompleted);
    EXPECT_TRUE(h->active("/Canvas/HUD"));
}

// ---- payouts ----

TEST_F(Gameplay, FirstWinOfLevelFourWithDamageThirtyPaysFourHundredAndThreeFifty) {
    winLevelFourWithDamageThirty();
    EXPECT_EQ(h->text("/Canvas/GameOver_Text"), "MISSION COMPLETE");
    ASSERT_TRUE(waitCounted());
    EXPECT_EQ(text(gm()->OnCompleteModeText), "LEVEL COMPLETE");
    EXPECT_EQ(text(gm()->missionCompleteHeaderText), "MISSION COMPLETED");
    EXPECT_EQ(text(gm()->LevelCompleteCoinText), "400");
    EXPECT_EQ(text(gm()->DamageCoinText), "350");
    EXPECT_EQ(text(gm()->TotalCurrentCoins), "750");
    EXPECT_EQ(text(gm()->TotalMainCoinText), "1,750");
    EXPECT_EQ(rb::store().getInt("cash", 0), 1750);
    EXPECT_EQ(rb::store().getInt("LevelsUnlocked", 0), 4);
    EXPECT_FALSE(h->active("/Canvas/HUD"));

    // The double-reward video: the panel shows twice the run, the balance grows again.
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/level_complete/adButton"));
    ASSERT_TRUE(h->until([&] { return text(gm()->TotalCurrentCoins) == "1500"; }, 20));
    EXPECT_EQ(rb::store().getInt("cash", 0), 3250);
    EXPECT_EQ(text(gm()->TotalMainCoinText), "3250");  // plain digits here
    EXPECT_FALSE(h->active("/Canvas/level_complete/adButton"));
}

// The double reward is twice the run's total, however its label is dressed.
TEST_F(Gameplay, TheDoubleRewardDoublesTheRunTotalNotItsLabel) {
    winLevelFourWithDamageThirty();
    ASSERT_TRUE(waitCounted());
    ASSERT_EQ(rb::store().getInt("cash", 0), 1750);
    gm()->TotalCurrentCoins->text = "<color=green>750</color>";
    gm()->Reward2();
    EXPECT_EQ(rb::store().getInt("cash", 0), 3250);
    EXPECT_EQ(text(gm()->TotalCurrentCoins), "1500");
    EXPECT_EQ(text(gm()->TotalMainCoinText), "3250");
    EXPECT_FALSE(h->active("/Canvas/level_complete/adButton"));
}

// A double-reward video watched while the coins still count up is paid once they are
// credited, not lost.
TEST_F(Gameplay, ADoubleRewardPaidDuringTheCountUpDoublesTheCreditedTotal) {
    winLevelFourWithDamageThirty();
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_complete"); }, 3));
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/level_complete/adButton"));
    ASSERT_TRUE(h->until([&] { return !h->active("/Canvas/level_complete/adButton"); }, 20));
    ASSERT_EQ(text(gm()->TotalCurrentCoins), "0") << "the video paid after the count-up; nothing early to test";
    EXPECT_EQ(rb::store().getInt("cash", 0), 1000);
    ASSERT_TRUE(h->until([&] { return text(gm()->TotalCurrentCoins) == "1500"; }, 15));
    EXPECT_EQ(rb::store().getInt("cash", 0), 3250);
    EXPECT_EQ(text(gm()->TotalMainCoinText), "3250");
    h->seconds(1);
    EXPECT_EQ(rb::store().getInt("cash", 0), 3250);  // paid once
}

// The win credit and the double reward near the top of the balance hold there.
TEST_F(Gameplay, CoinCreditsHoldAtTheLargestBalanceInsteadOfWrapping) {
    start(4, [] {
        rb::store().setInt("LevelsUnlocked", 3);
        rb::store().setInt("cash", INT_MAX - 100);
    });
    h->frame();
    CarDamage::carDamage = 30;
    parkInBay();
    ASSERT_TRUE(waitCounted());
    EXPECT_EQ(text(gm()->TotalCurrentCoins), "750");
    EXPECT_EQ(rb::store().getInt("cash", 0), INT_MAX);
    gm()->Reward2();
    EXPECT_EQ(text(gm()->TotalCurrentCoins), "1500");
    EXPECT_EQ(rb::store().getInt("cash", 0), INT_MAX);
    EXPECT_EQ(text(gm()->TotalMainCoinText), std::to_string(INT_MAX));
}

TEST_F(Gameplay, ReplayPaysTwentyFiveAndTheLastLayoutPaysItsFullRewardWithoutRaisingProgress) {
    struct Case { int level; int unlocked; int reward; int unlockedAfter; };
    for (Case c : {Case{4, 6, 25, 6}, Case{6, 6, 25, 6}, Case{50, 49, 5000, 49}}) {
        SCOPED_TRACE(c.level);
        start(c.level, [&] {
            rb::store().setInt("LevelsUnlocked", c.unlocked);
            rb::store().setInt("rate", 1);
        });
        parkInBay();
        ASSERT_TRUE(waitCounted());
        EXPECT_EQ(text(gm()->LevelCompleteCoinText), grouped(c.reward));
        EXPECT_EQ(text(gm()->TotalCurrentCoins), std::to_string(c.reward + 500));
        EXPECT_EQ(rb::store().getInt("LevelsUnlocked", 0), c.unlockedAfter);
        h.reset();
    }
}

// The prompt comes with the win of every fifth level until the player has rated.
TEST_F(Gameplay, TheRatePromptComesOnEveryFifthLevelUntilRated) {
    struct Case { int level; int rated; bool prompt; };
    for (Case c : {Case{5, 0, true}, Case{4, 0, false}, Case{6, 0, false}, Case{5, 1, false}}) {
        SCOPED_TRACE(c.level * 10 + c.rated);
        start(c.level, [&] { rb::store().setInt("rate", c.rated); });
        parkInBay();
        ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_complete"); }, 1.5 + kAdHold));
        EXPECT_EQ(h->active("/Canvas/rateUsPanel"), c.prompt);
        h.reset();
    }
}

TEST_F(Gameplay, TheRatePromptHoldsTheLevelCountOnLevelTen) {
    start(10, [] { rb::store().setInt("LevelsUnlocked", 9); });
    parkInBay();
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/rateUsPanel"); }, 1.5));
    h->seconds(3);  // the panel is up and the count would be done by now
    EXPECT_TRUE(h->active("/Canvas/level_complete"));
    EXPECT_EQ(text(gm()->LevelCompleteCoinText), "0");
    EXPECT_FALSE(gm()->node().get<rb::AudioSource>()->isPlaying());
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/rateUsPanel/RateButton"));
    EXPECT_EQ(rb::store().getInt("rate", 0), 1);
    EXPECT_FALSE(h->active("/Canvas/rateUsPanel"));
    ASSERT_TRUE(waitCounted());
    EXPECT_EQ(text(gm()->LevelCompleteCoinText), "1,000");
}

// "rate" opens the scene's link only when it is a web page, the same rule as every link.
TEST_F(Gameplay, TheRateCommandOpensOnlyWebLinks) {
    struct Case { const char* url; bool opens; };
    const Case cases[] = {
        {"https://play.example/store/apps/details?id=rb", true},
        {"http://play.example/rb", true},
        {"HTTPS://play.example/rb", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://rb#Intent;end", false},
        {"/etc/passwd", false},
        {" https://play.example/rb", false},
        {"https://play.example/r b", false},
        {"https://play.example/rb\n--help", false},
        {"https://", false},
        {"ftp://play.example/rb", false},
    };
    start(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        rb::store().setInt("rate", 0);
        const std::size_t before = h->engine().openedUrls.size();
        gm()->rateUrl = c.url;
        gm()->OnButtonPress("rate");
        ASSERT_EQ(h->engine().openedUrls.size(), before + c.opens);
        if (c.opens) {
            EXPECT_EQ(h->engine().openedUrls.back(), c.url);
        }
        EXPECT_EQ(rb::store().getInt("rate", 0), 1);
    }
}

TEST_F(Gameplay, SkippingAFailedRewardLevelByVideoRecordsItAndReturnsToTheMenu) {
    start(3, [] { rb::store().setInt("LevelsUnlocked", 1); });
    MainMenu::isLevelReward = true;
    damage().impact(60);
    ASSERT_TRUE(h->until([&] { return h->active("/Canvas/level_fail"); }, 1.5 + kAdHold));
    ASSERT_TRUE(waitInput());
    ASSERT_TRUE(h->press("/Canvas/level_fail/Skip"));
    ASSERT_TRUE(h->until([] { return rb::store().getInt("LevelsUnlocked", 0) == 3; }, 20));
    EXPECT_EQ(SaveData::Level_Selected, 3);  // a reward level does not move on
    ASSERT_TRUE(h->until([] { return rb::scenes().activeName() == "MainMenu"; }, 3));
}

}  // namespace
}  // namespace gameplaytest
