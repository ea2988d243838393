// The garage workshop on the real menu scene: paint shop, tuning view and the Back table
// over every garage view, driven by pressing the scene's controls by path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "game/flow/SaveData.h"
#include "game/menu/CarColorPalet.h"
#include "game/menu/MainMenu.h"
#include "game/menu/MechanicTuning.h"
#include "game/menu/garageOrbit.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

// Checks that a garage choice reaches the exhibit's materials and wheels, the controls that
// display it, and the key-value store that a later load reads. The helpers bring a harness to the
// menu, step to a vehicle and find the exhibit's components through the single MainMenu instance.
// Changing the vehicle creates a new exhibit, so component pointers must be fetched again after
// it, while views and sliders belong to the scene and stay. Stored values that a load should pick
// up are written before the menu starts. Two tests use one data directory for two runs to see what
// survives.
const std::string G = "/Canvas/garage_panel/";
const std::string kPlay = "/Canvas/menu_panel/PlayButton";
const std::string kNext = G + "BaseView/NextButton";
const std::string kPrev = G + "BaseView/PreviousButton";
const std::string kCustomise = G + "BaseView/vehicle_unlock_Panel/CustomizeButton";
const std::string kDrive = G + "BaseView/vehicle_unlock_Panel/SelectButton";
const std::string kBodyPaint = G + "CustomView/BodyPaintButton";
const std::string kRimPaint = G + "CustomView/RimPaintButton";
const std::string kTuning = G + "CustomView/TuningButton";
const std::string kTune = G + "TuningView/";

// Waits up to 20 s for the scene change, then runs one more frame in the menu. The comma
// expression makes that frame part of the condition, so it runs only when the menu was reached and
// the result is still true.
bool toMenu(rbtest::Harness& h) {
    if (!h.start(0)) return false;
    return h.until([] { return rb::scenes().activeName() == "MainMenu"; }, 20) && (h.frame(), true);
}

// Null when there is no menu or no exhibit yet. The result is good only until the vehicle is
// changed or reloaded; call it again after that.
CarColorPalet* shownPaint() {
    rb::Node* car = MainMenu::_instance ? MainMenu::_instance->_current_vehicle_gameObject : nullptr;
    return car ? car->get<CarColorPalet>() : nullptr;
}
MechanicTuning* shownTuning() {
    rb::Node* car = MainMenu::_instance ? MainMenu::_instance->_current_vehicle_gameObject : nullptr;
    return car ? car->get<MechanicTuning>() : nullptr;
}

// Palette entries are bytes and material colours are floats from 0 to 1, so 128 is compared as
// 0.50196. Neighbouring byte values lie about 0.0039 apart, so the tolerance of 1e-6 absorbs
// rounding but still tells them apart. Alpha is compared as well.
void expectColour(const rb::Color& c, const Rgba8& e, const char* what) {
    EXPECT_NEAR(c.r, e.r / 255.0f, 1e-6f) << what;
    EXPECT_NEAR(c.g, e.g / 255.0f, 1e-6f) << what;
    EXPECT_NEAR(c.b, e.b / 255.0f, 1e-6f) << what;
    EXPECT_NEAR(c.a, e.a / 255.0f, 1e-6f) << what;
}

// Reads the node's own switch and ignores its parents, so a view can count as on inside a closed
// panel. A path that finds no node counts as off.
bool selfOn(rbtest::Harness& h, const std::string& path) {
    rb::Node* n = h.node(path);
    return n && n->activeSelf();
}

// Steps to vehicle n from vehicle 0 (with a few frames for the paint to land).
void showVehicle(rbtest::Harness& h, int n) {
    // Presses Next n times, so the exhibit must be vehicle 0 at the call. The helper returns void
    // because the ASSERT macros need it, and a failed one leaves only this helper, not the calling
    // test.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(h.press(kNext));
    h.frame(3);
    ASSERT_EQ(SaveData::Vehicle_index, n);
}

// Each test starts in the open garage with vehicle 0 on show. The harness is a member, so it is
// built before SetUp runs and torn down after the test.
struct Garage : ::testing::Test {
    void SetUp() override {
        // Written before the menu loads, so that vehicles 2 to 4 offer the unlocked panel, which
        // holds the Customise and Drive buttons. Vehicle 1 is not marked as owned; the tests only
        // show it or step past it.
        for (int v : {2, 3, 4}) rb::store().setInt("vehicle" + std::to_string(v), 1);  // owned
        ASSERT_TRUE(toMenu(h));
        ASSERT_TRUE(h.press(kPlay));
        h.frame(3);
    }
    rbtest::Harness h;
};

TEST_F(Garage, NeverPaintedVehicleShowsItsDefaultsAndTheSwatchesShowItsPalette) {
    CarColorPalet* p = shownPaint();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->colorPalet.size(), 8u);
    expectColour(p->carBody->color, p->colorPalet[static_cast<std::size_t>(p->currentCarIndex)], "body");
    expectColour(p->carRim->color, p->colorPalet[0], "rim");
    // Only vehicle 0 has been on show. Showing a vehicle stores its defaults, so a key for vehicle
    // 1 would mean that the wrong vehicle had been written.
    EXPECT_FALSE(rb::store().hasKey("BodyColor1"));
    for (const char* panel : {"BodyPaintView/body_panel/", "RimPaintView/rim_panel/"}) {
        for (int i = 0; i < 8; ++i) {
            rb::Node* sw = h.node(G + panel + std::to_string(i));
            ASSERT_NE(sw, nullptr);
            expectColour(sw->get<rb::Image>()->color, p->colorPalet[static_cast<std::size_t>(i)], panel);
            // The body panel marks the vehicle's own default entry, the rim panel entry 0.
            // Comparing every swatch with that index proves that one mark is lit and the other
            // seven are dark.
            const int current = std::string(panel).starts_with("Body") ? p->currentCarIndex : 0;
            EXPECT_EQ(sw->child(0)->activeSelf(), i == current) << panel << i << " marks the current choice";
        }
    }
}

TEST_F(Garage, ASwatchPaintsAndStoresOnlyTheVehicleOnShow) {
    showVehicle(h, 4);
    CarColorPalet* four = shownPaint();
    // A copy, not a reference, so the later comparison is with the colour from before the body was
    // painted.
    const rb::Color rimOfFour = four->carRim->color;
    ASSERT_TRUE(h.press(kCustomise));
    ASSERT_TRUE(h.press(kBodyPaint));
    ASSERT_TRUE(h.press(G + "BodyPaintView/body_panel/6"));
    EXPECT_EQ(rb::store().getInt("BodyColor4", -1), 6);
    expectColour(four->carBody->color, four->colorPalet[6], "vehicle 4 body at once");
    EXPECT_TRUE(h.node(G + "BodyPaintView/body_panel/6/Mark")->activeSelf());
    EXPECT_FALSE(h.node(G + "BodyPaintView/body_panel/5/Mark")->activeSelf());
    EXPECT_EQ(four->carRim->color, rimOfFour);

    // Back to the base view, two vehicles back, paint the rims of vehicle 2.
    ASSERT_TRUE(h.press(G + "BodyPaintView/BackButton"));
    ASSERT_TRUE(h.press(G + "CustomView/BackButton"));
    // Two steps back lead from vehicle 4 to vehicle 2. The pointer to vehicle 4's paint must not
    // be used from here on, which is why its colours are checked through the store below.
    ASSERT_TRUE(h.press(kPrev));
    ASSERT_TRUE(h.press(kPrev));
    h.frame(3);
    ASSERT_EQ(SaveData::Vehicle_index, 2);
    CarColorPalet* two = shownPaint();
    const int bodyOfTwo = two->currentCarIndex;
    ASSERT_TRUE(h.press(kCustomise));
    ASSERT_TRUE(h.press(kRimPaint));
    ASSERT_TRUE(h.press(G + "RimPaintView/rim_panel/3"));
    EXPECT_EQ(rb::store().getInt("RimColor2", -1), 3);
    expectColour(two->carRim->color, two->colorPalet[3], "vehicle 2 rims");
    // Showing vehicle 2 stored its defaults back, and nothing of 4 changed.
    EXPECT_EQ(rb::store().getInt("BodyColor2", -1), bodyOfTwo);
    EXPECT_EQ(rb::store().getInt("BodyColor4", -1), 6);
    // Stepping through the garage may store defaults, so a key may be absent or hold the default.
    // For vehicle 1 a stored 2 passes and a stored 3 fails; for the rims of vehicle 4 only 0
    // passes.
    EXPECT_FALSE(rb::store().hasKey("RimColor4") && rb::store().getInt("RimColor4", 0) != 0);
    EXPECT_FALSE(rb::store().hasKey("BodyColor1") && rb::store().getInt("BodyColor1", -1) != 2);
}

TEST(GarageStore, OutOfRangeStoredPaintFallsBackToTheDefaults) {
    rbtest::Harness h;
    // Both values lie outside the palette's indices 0 to 7, one above and one below. They must be
    // in the store before the menu creates vehicle 0, and the checks at the end expect the
    // defaults to have replaced them there too.
    rb::store().setInt("BodyColor0", 42);
    rb::store().setInt("RimColor0", -3);
    ASSERT_TRUE(toMenu(h));
    h.frame(3);
    CarColorPalet* p = shownPaint();
    ASSERT_NE(p, nullptr);
    expectColour(p->carBody->color, p->colorPalet[static_cast<std::size_t>(p->currentCarIndex)], "body");
    expectColour(p->carRim->color, p->colorPalet[0], "rim");
    EXPECT_EQ(rb::store().getInt("BodyColor0", -1), p->currentCarIndex);
    EXPECT_EQ(rb::store().getInt("RimColor0", -1), 0);
}

// Through the real program: the paint of vehicle 4 is on it after a restart, in play.
TEST(GarageProgram, PaintOfVehicleFourIsOnItAfterARestartInPlay) {
    rbtest::TempDir data;
    // Declared outside the block because the palette goes away with the harness, while the
    // expected text further down still needs the colour.
    Rgba8 six;
    {
        // The harness and the program below share this data directory, which is how the paint gets
        // from one to the other.
        rbtest::HarnessOptions o;
        o.dataDir = data.path();
        rbtest::Harness h(o);
        rb::store().setInt("vehicle4", 1);
        ASSERT_TRUE(toMenu(h));
        ASSERT_TRUE(h.press(kPlay));
        showVehicle(h, 4);
        six = shownPaint()->colorPalet[6];
        ASSERT_TRUE(h.press(kCustomise));
        ASSERT_TRUE(h.press(kBodyPaint));
        ASSERT_TRUE(h.press(G + "BodyPaintView/body_panel/6"));
    }  // the runtime ends: the store reaches disk at exit
    const std::string script = data.path() + "/drive.txt";
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before the program starts.
    std::ofstream(script) << "at 16 press " << kPlay << "\n"
                          << "at 16.2 press " << kDrive << "\n"
                          << "at 16.4 press /Canvas/mode_panel/LevelModeButton\n"
                          << "at 16.6 press /Canvas/levelSelection_panel/Scroll/level_panel/0\n"
                          // the level choice's interstitial holds the game 5 s first
                          << "at 24 print scene\n"
                          << "at 24 print paint\n"
                          << "at 24.1 quit\n";
    const std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --headless --data-dir " + data.path() +
                                              " --script " + script + " 2>&1");
    EXPECT_NE(out.find(R"("probe":"scene","position":2)"), std::string::npos) << out;
    // The probe must report both the stored index and the colour really on the body, so an index
    // that was loaded but never painted fails. Rim 0 is the default, as only the body was painted.
    char want[96];
    std::snprintf(want, sizeof want, R"("probe":"paint","vehicle":4,"body":6,"rim":0,"bodyColor":[%d,%d,%d])", six.r,
                  six.g, six.b);
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// ---- Back over every garage view ----

TEST_F(Garage, BackReturnsOneLevelUpFromEveryGarageViewAndTheGarageReopensOnItsBase) {
    // Each row switches on one view alone, calls Back once and compares all five views with the
    // expected one. Setting the views directly keeps a row independent of the presses that would
    // normally lead there.
    struct Case {
        const char* view;
        const char* expectOpen;  // after one Back
    } cases[] = {
        {"BodyPaintView", "CustomView"}, {"RimPaintView", "CustomView"}, {"TuningView", "CustomView"},
        {"CustomView", "BaseView"}, {"BaseView", nullptr},  // nullptr: the main panel
    };
    const char* views[] = {"BaseView", "CustomView", "BodyPaintView", "RimPaintView", "TuningView"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        for (const char* v : views) h.node(G + v)->setActive(std::string(v) == c.view);
        MainMenu::_instance->Back();
        if (c.expectOpen) {
            EXPECT_TRUE(selfOn(h, "/Canvas/garage_panel"));
            for (const char* v : views) EXPECT_EQ(selfOn(h, G + v), std::string(v) == c.expectOpen) << v;
        } else {
            EXPECT_FALSE(selfOn(h, "/Canvas/garage_panel"));
            EXPECT_TRUE(selfOn(h, "/Canvas/menu_panel"));
            // Back from the base view has closed the garage, so it is opened again here to give
            // the walk below something to close.
            ASSERT_TRUE(h.press(kPlay));
        }
        // Walking Back on down to the menu and in again always lands on the base view
        // with DRIVE or BUY at hand.
        while (selfOn(h, "/Canvas/garage_panel")) MainMenu::_instance->Back();
        ASSERT_TRUE(h.press(kPlay));
        for (const char* v : views) EXPECT_EQ(selfOn(h, G + v), std::string(v) == "BaseView") << v;
        EXPECT_TRUE(h.active(kDrive) || h.active(G + "BaseView/vehicle_lock_Panel/BuyButton"));
    }
}

TEST_F(Garage, CustomiseTuningBackLeavesAWayToDrive) {
    // The road of the report: Customise, Tuning, Back, Back, then DRIVE.
    ASSERT_TRUE(h.press(kCustomise));
    ASSERT_TRUE(h.press(kTuning));
    ASSERT_TRUE(h.press(kTune + "BackButton"));
    EXPECT_TRUE(h.active(G + "CustomView"));
    ASSERT_TRUE(h.press(G + "CustomView/BackButton"));
    ASSERT_TRUE(h.press(kDrive));
    EXPECT_TRUE(h.active("/Canvas/mode_panel"));
    // From the mode choice Back returns to the garage's base view.
    MainMenu::_instance->Back();
    // Drive sits inside the base view's unlocked panel, so finding it active shows that the right
    // view came back and not just the garage panel.
    EXPECT_TRUE(h.active(kDrive));
}

// ---- tuning view ----

TEST_F(Garage, TuningSlidersChangeTheExhibitLiveAndSaveResetAndDropWork) {
    showVehicle(h, 2);
    ASSERT_TRUE(h.press(kCustomise));
    ASSERT_TRUE(h.press(kTuning));
    h.frame();
    MechanicTuning* t = shownTuning();
    ASSERT_NE(t, nullptr);
    rb::Wheel* w = t->Wc[0];
    rb::Node* car = MainMenu::_instance->_current_vehicle_gameObject;
    // The exhibit has to settle on its springs first, or the ride height taken next would be that
    // of a car still moving.
    h.frame(60);
    const float rideBefore = car->position().y;
    // The difference is signed and depends on which side wheel 0 is on, so the later comparison
    // uses absolute values.
    const float trackBefore = w->worldPosition().x - t->Wc[1]->worldPosition().x;
    EXPECT_FALSE(h.active(kTune + "UnsavedNote"));

    // The sliders are part of the scene, so these two pointers stay valid through the vehicle
    // changes below, unlike t, w and car.
    auto* radius = h.node(kTune + "wheelF_panel/RadiusSlider")->get<rb::Slider>();
    auto* offset = h.node(kTune + "wheelF_panel/OffsetSlider")->get<rb::Slider>();
    EXPECT_FLOAT_EQ(radius->value, 0.5f);
    radius->setValue(1);
    offset->setValue(1);
    h.frame(90);
    EXPECT_FLOAT_EQ(t->wheelRadius, 1);
    // Despite its name maxRadius is the range added to minRadius, not the largest radius. At
    // slider 1 the wheel therefore measures minRadius + maxRadius, and at 0.5 it measures
    // minRadius + 0.5 * maxRadius.
    EXPECT_FLOAT_EQ(w->radius(), t->minRadius + t->maxRadius);
    // Moving the slider from 0.5 to 1 adds 0.5 * maxRadius to the radius. The body has to rise by
    // more than half of that, which leaves room for the springs to settle differently.
    EXPECT_GT(car->position().y, rideBefore + 0.5f * 0.5f * t->maxRadius) << "bigger wheels lift the exhibit";
    EXPECT_GT(std::fabs(w->worldPosition().x - t->Wc[1]->worldPosition().x), std::fabs(trackBefore) + 0.05f)
        << "the offset widens the track";
    char want[32];
    std::snprintf(want, sizeof want, "WHEEL RADIUS  %.0f cm", (t->minRadius + t->maxRadius) * 100);
    EXPECT_EQ(h.text(kTune + "wheelF_panel/RadiusValue"), want);
    EXPECT_EQ(h.text(kTune + "wheelF_panel/OffsetValue"), "WHEEL OFFSET  6.0 cm");
    EXPECT_TRUE(h.active(kTune + "UnsavedNote"));

    ASSERT_TRUE(h.press(kTune + "SaveButton"));
    EXPECT_FALSE(h.active(kTune + "UnsavedNote"));
    // The key carries the vehicle number, and the value is the slider position from 0 to 1, not
    // the radius in metres.
    EXPECT_FLOAT_EQ(rb::store().getFloat("Tuning2_wheelRadius", -1), 1);

    // An unsaved change is dropped when the vehicle is changed.
    auto* strength = h.node(kTune + "wheelR_panel/StrengthSlider")->get<rb::Slider>();
    strength->setValue(0.9f);
    EXPECT_TRUE(h.active(kTune + "UnsavedNote"));
    ASSERT_TRUE(h.press(kTune + "BackButton"));
    ASSERT_TRUE(h.press(G + "CustomView/BackButton"));
    ASSERT_TRUE(h.press(kNext));
    ASSERT_TRUE(h.press(kPrev));
    h.frame(2);
    // The old component went with its vehicle, so it is looked up again. The new one has read the
    // store: the saved radius 1 is there, and the strength is back at 0.5 because 0.9 was never
    // saved.
    t = shownTuning();
    EXPECT_FLOAT_EQ(t->springStrength, 0.5f);
    EXPECT_FLOAT_EQ(t->wheelRadius, 1);

    // RESET stores the defaults and the sliders follow.
    ASSERT_TRUE(h.press(kCustomise));
    ASSERT_TRUE(h.press(kTuning));
    h.frame();
    EXPECT_FLOAT_EQ(radius->value, 1);
    ASSERT_TRUE(h.press(kTune + "ResetButton"));
    h.frame();
    EXPECT_FLOAT_EQ(radius->value, 0.5f);
    EXPECT_FLOAT_EQ(t->Wc[0]->radius(), t->minRadius + 0.5f * t->maxRadius);
    EXPECT_FLOAT_EQ(rb::store().getFloat("Tuning2_wheelRadius", -1), 0.5f);
    EXPECT_FALSE(h.active(kTune + "UnsavedNote"));
}

// ---- orbit speeds of the scene ----

TEST_F(Garage, AFullWidthDragTurnsAboutOnceAndThePitchNeverLooksFromBelowTheFloor) {
    rb::Node* cam = h.node("/Showroom/Orbit/GarageCamera");
    auto* o = cam->get<garageOrbit>();
    const float width = rb::screenSize().x;
    // The coasting sum of a drag of d pixels: d * speed * 0.5 / smoothTime degrees per
    // physics step that sees it.
    EXPECT_NEAR(1280 * garageOrbit::speedForTurns(1, 1280, 2) * 0.5f / 2, 360.0f, 1e-3f);
    EXPECT_NEAR(3840 * garageOrbit::speedForTurns(1, 3840, 2) * 0.5f / 2, 360.0f, 1e-3f);
    // Drag across the whole width in 30 frames and let it coast out.
    o->isDrag(true);
    const float yaw0 = o->rotationYAxis;
    // Thirty deltas of width / 30 add up to exactly one window width, about 42.7 pixels a frame at
    // 1280. The touch must be renewed every frame, since each carries only its own share of the
    // movement.
    for (int i = 0; i < 30; ++i) {
        rb::Touch t;
        t.position = {100 + i * width / 30, 500};
        t.delta = {width / 30, 0};
        t.phase = rb::TouchPhase::Moved;
        h.input().setTouches({t});
        h.frame();
    }
    h.input().setTouches({});
    o->isDrag(false);
    // Much of the turn comes after the finger lifts, so the yaw is read only once the coasting has
    // died down.
    h.seconds(8);
    EXPECT_NEAR(o->rotationYAxis - yaw0, 360.0f, 25.0f);
    // Both pitch limits keep the camera above the turntable.
    const float floorY = h.node("/Showroom/Floor")->position().y + 0.1f;
    for (float pitch : {o->yMinLimit, o->yMaxLimit}) {
        o->rotationXAxis = pitch;
        // Speed left over from the drag would carry the pitch away from the limit before the
        // camera is measured.
        o->velocityY = 0;
        h.frame(2);
        EXPECT_GT(cam->position().y, floorY + 0.1f) << "pitch " << pitch;
    }
}

}  // namespace

// ---- MechanicTuning on the exhibit ----

namespace {

// Recomputes each physical value from its slider position and compares it with what the wheels
// hold. The max fields are ranges on top of the minimum: with a minimum of 0.3 and a range of 0.2,
// position 0.9 gives 0.48. The offset has no minimum, so position 0 means none. The wheel's visual
// is scaled by the radius on all three axes.
void expectApplied(const MechanicTuning& t, const char* what) {
    const float R = t.minRadius + t.wheelRadius * t.maxRadius;
    const float L = t.minSpringLength + t.springLength * t.maxSpringLength;
    const float F = t.minSpringStrength + t.springStrength * t.maxSpringStrength;
    const float O = t.wheelOfset * t.maxOffset;
    EXPECT_FLOAT_EQ(t.CurrentRadius(), R) << what;
    for (rb::Wheel* w : t.Wc) {
        EXPECT_FLOAT_EQ(w->radius(), R) << what << " " << w->node().name();
        EXPECT_FLOAT_EQ(w->springMaxLength(), L) << what;
        EXPECT_FLOAT_EQ(w->springMaxForce(), F) << what;
        EXPECT_FLOAT_EQ(w->rimOffset(), O) << what;
        EXPECT_EQ(w->visual->localScale(), (rb::Vec3{R, R, R})) << what;
    }
}

// A wheel the tuning restarted this frame has not met the ground since.
bool restarted(const rb::Wheel* w) { return !w->isGrounded() && w->springTravel() == 0; }

}  // namespace

TEST_F(Garage, NoStoredTuningGivesTheDefaultsOnEveryWheel) {
    MechanicTuning* t = shownTuning();
    ASSERT_NE(t, nullptr);
    // expectApplied loops over this list and would pass without checking a wheel if it were empty.
    ASSERT_EQ(t->Wc.size(), 4u);
    EXPECT_FLOAT_EQ(t->wheelRadius, t->MDefault.wheelRadius);
    EXPECT_FLOAT_EQ(t->springLength, t->MDefault.springLength);
    EXPECT_FLOAT_EQ(t->springStrength, t->MDefault.springStrength);
    EXPECT_FLOAT_EQ(t->wheelOfset, t->MDefault.wheelOfset);
    expectApplied(*t, "defaults");
}

TEST_F(Garage, OnlyARadiusChangeRestartsTheWheelsAndRescalesTheirVisuals) {
    showVehicle(h, 2);
    MechanicTuning* t = shownTuning();
    h.frame(60);  // settled on the turntable
    // Every wheel must have met the ground first; otherwise the checks below could not tell a
    // restart from a car still dropping.
    for (rb::Wheel* w : t->Wc) ASSERT_FALSE(restarted(w));

    t->springStrength = 0.8f;
    h.frame();
    for (rb::Wheel* w : t->Wc) EXPECT_FALSE(restarted(w)) << w->node().name();
    expectApplied(*t, "spring strength");
    t->springLength = 0.2f;
    t->wheelOfset = 0.7f;
    h.frame();
    for (rb::Wheel* w : t->Wc) EXPECT_FALSE(restarted(w)) << w->node().name();
    expectApplied(*t, "length and offset");

    t->wheelRadius = 0.9f;
    // One frame only: a restarted wheel soon touches the ground again, and the sign of the restart
    // would be gone.
    h.frame();
    for (rb::Wheel* w : t->Wc) EXPECT_TRUE(restarted(w)) << w->node().name();
    expectApplied(*t, "radius");
    EXPECT_FLOAT_EQ(t->tempRadius, 0.9f);
}

TEST_F(Garage, SavedTuningOutlivesTheVehicleDefaultsRestoreItAndVehiclesKeepTheirOwn) {
    MechanicTuning* t = shownTuning();
    t->wheelRadius = 0.2f;
    t->springStrength = 1;
    // Saved without a frame in between, so what is stored comes from the fields and not from the
    // wheels.
    t->SaveSetting();
    MainMenu::_instance->_load_vehicle("");  // a new creation of the same vehicle
    h.frame();
    t = shownTuning();
    EXPECT_FLOAT_EQ(t->wheelRadius, 0.2f);
    EXPECT_FLOAT_EQ(t->springStrength, 1);
    expectApplied(*t, "saved");

    // Copied as a string, because the component that holds the key is gone by the time the two
    // keys are compared.
    const std::string firstKey = t->MDefault.KEY;  // vehicle 0 goes when the next one shows
    ASSERT_TRUE(h.press(kNext));  // vehicle 1: its own keys, still the defaults
    h.frame();
    MechanicTuning* other = shownTuning();
    EXPECT_NE(other->MDefault.KEY, firstKey);
    EXPECT_FLOAT_EQ(other->wheelRadius, other->MDefault.wheelRadius);
    expectApplied(*other, "vehicle 1");

    ASSERT_TRUE(h.press(kPrev));
    h.frame();
    t = shownTuning();
    EXPECT_FLOAT_EQ(t->wheelRadius, 0.2f);
    t->SetDefaults();
    EXPECT_FLOAT_EQ(t->wheelRadius, t->MDefault.wheelRadius);
    h.frame();
    expectApplied(*t, "after SetDefaults");
    // SaveSetting is not called after SetDefaults, so this reload shows that SetDefaults wrote to
    // the store itself. Had it changed only the fields, the radius would come back as 0.2.
    MainMenu::_instance->_load_vehicle("");
    h.frame();
    t = shownTuning();
    EXPECT_FLOAT_EQ(t->wheelRadius, t->MDefault.wheelRadius);
    EXPECT_FLOAT_EQ(t->springStrength, t->MDefault.springStrength);
}

TEST(GarageStore, DamagedStoredTuningFallsBackToTheDefaults) {
    rbtest::Harness h;
    // NaN makes every ordered comparison false, so a test for "below 0 or above 1" alone would let
    // it through. The strength of 40 covers a plain value out of range.
    rb::store().setFloat("Tuning0_wheelRadius", std::numeric_limits<float>::quiet_NaN());
    rb::store().setFloat("Tuning0_springStrength", 40);
    rb::store().setFloat("Tuning0_springLength", 0.25f);
    ASSERT_TRUE(toMenu(h));
    MechanicTuning* t = shownTuning();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->wheelRadius, t->MDefault.wheelRadius);
    EXPECT_FLOAT_EQ(t->springStrength, t->MDefault.springStrength);
    // The fallback works field by field: a valid length survives next to two damaged neighbours.
    EXPECT_FLOAT_EQ(t->springLength, 0.25f);
    expectApplied(*t, "damaged store");
}

TEST(GarageProgram, TheTurntableColourIsOneStoredChoiceForTheWholeGarage) {
    rbtest::TempDir data;
    rbtest::HarnessOptions o;
    o.dataDir = data.path();
    {
        // The first harness must end before the second starts, so that the choice is on disk when
        // the menu loads again.
        rbtest::Harness h(o);
        ASSERT_TRUE(toMenu(h));
        auto* c = h.node("/Showroom")->get<CarColor>();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(CarColor::Instance, c);
        expectColour(c->carBodyMaterial->color, c->colors[0], "fresh install: entry 0");
        ASSERT_TRUE(h.press(kPlay));
        ASSERT_TRUE(h.press(kCustomise));
        ASSERT_TRUE(h.press(G + "CustomView/TurntableColours/Turntable2"));
        // The key has no vehicle number, unlike the BodyColor and RimColor keys, which is what
        // makes this one choice for the whole garage.
        EXPECT_EQ(rb::store().getInt("CarColor", -1), 2);
        expectColour(c->carBodyMaterial->color, c->colors[2], "pressed");
    }
    rbtest::Harness h(o);
    ASSERT_TRUE(toMenu(h));
    // Taken from the second run, since the pointer in the block above belonged to a scene that has
    // ended.
    auto* c = CarColor::Instance;
    ASSERT_NE(c, nullptr);
    expectColour(c->carBodyMaterial->color, c->colors[2], "after a restart");
}

// A drag across the whole window turns the garage camera about once, whatever the window.
TEST(GarageProgram, AFullWidthDragTurnsAboutOnceAtAnyWindowSize) {
    for (const char* size : {"1280x720", "1920x1080", "800x600"}) {
        SCOPED_TRACE(size);
        rbtest::TempDir data;
        // atoi stops at the first character that is not a digit, so "1280x720" gives 1280.
        const int width = std::atoi(size);
        const std::string script = data.path() + "/drag.txt";
        // The orbit is printed before the drag and again almost ten seconds after it, when the
        // coasting is over. The drag is two pixels short of the window width, which at 1280 costs
        // only about half a degree.
        std::ofstream(script) << "at 16 press " << kPlay << "\n"
                              << "at 16.2 print orbit\n"
                              << "at 16.3 drag " << G << "BaseView/DragSurface " << width - 2 << " 0 0.5\n"
                              << "at 26 print orbit\n"
                              << "at 26.1 quit\n";
        const std::string out = rbtest::runOutput(std::string(RB_BINARY) + " --headless --window " + size +
                                                  " --data-dir " + data.path() + "/d --script " + script + " 2>&1");
        float yaw0 = 0, yaw1 = 0;
        const std::size_t a = out.find(R"("probe":"orbit","yaw":)");
        ASSERT_NE(a, std::string::npos) << out;
        // The search starts one character past the first match, or it would find the same line
        // again.
        const std::size_t b = out.find(R"("probe":"orbit","yaw":)", a + 1);
        ASSERT_NE(b, std::string::npos) << out;
        // The searched text is 22 characters long, so the number starts right behind it, and stof
        // stops where the number ends. Change the 22 together with the probe's text.
        yaw0 = std::stof(out.substr(a + 22));
        yaw1 = std::stof(out.substr(b + 22));
        // The tolerance is a tenth of a turn, wider than the 25 degrees allowed in the harness
        // test above.
        EXPECT_NEAR(yaw1 - yaw0, 360.0f, 36.0f) << out;
    }
}
