// The scene utilities on a small fixture scene, headless: the mirror probe, the
// rotator, static batching when enabled, placement snapshots and plain records loaded
// from scene data, the night-vision and FPS toggles with their stored choices, and
// the validator's messages for bad values.
#include <gtest/gtest.h>

#include "game/flow/SaveData.h"
#include "game/register.h"
#include "game/fx/FpsGui.h"
#include "game/fx/FxOptions.h"
#include "game/fx/FxToggles.h"
#include "game/fx/SceneUtils.h"
#include "game/fx/UBNightVisionsPE.h"
#include "runtime/core/validate.h"
#include "runtime/render/render_system.h"
#include "tests/support/content_dir.h"

namespace {

// The night-vision effect and both toggles start off, so what a test finds switched on came from a
// press, a stored choice or the launch option. A, B and C share one mesh and one material, which
// lets them form a single batch.
const char* kScene = R"({"name": "F", "nodes": [
  {"name": "Cam", "position": [2, 3, -5], "components": [{"type": "Camera"},
     {"type": "UBNightVisionsPE", "Shader": "shaders/nightvision.json", "enabled": false}]},
  {"name": "Mirror", "components": [{"type": "ReflectionProbe"}, {"type": "ProbeRef"}]},
  {"name": "Coin", "rotation": [0, 0, 0], "components": [{"type": "SimpleRotater", "YSpeed": 2, "XSpeed": 0}]},
  {"name": "Tilted", "rotation": [0, 0, 90], "components": [{"type": "SimpleRotater", "YSpeed": 90}]},
  {"name": "Props", "components": [{"type": "Static_Batching"}], "children": [
    {"name": "A", "static": true, "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "B", "static": true, "position": [3, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]},
    {"name": "C", "static": true, "position": [6, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"}]}
  ]},
  {"name": "Lamp", "position": [1, 2, 3], "scale": [2, 2, 2], "components": [
     {"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/red.json"},
     {"type": "Light", "kind": "point"},
     {"type": "StoredPlacement"},
     {"type": "ArSceneElement"},
     {"type": "LightMatHolders", "holders": [{"IsOpen": true, "MeshRenderer": "/Lamp:MeshRenderer",
        "NormalMaterial": "materials/red.json", "LightMaterial": "materials/lit.json", "Lights": ["/Lamp:Light"]}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "NightVision", "components": [{"type": "RectTransform"}, {"type": "Image"},
       {"type": "Toggle", "isOn": false, "onValueChanged": [{"node": "/Canvas/NightVision", "component": "NightVisionToggle", "op": "Changed"}]},
       {"type": "NightVisionToggle", "effects": ["/Cam:UBNightVisionsPE"]}]},
    {"name": "ShowFps", "components": [{"type": "RectTransform"}, {"type": "Image"},
       {"type": "Toggle", "isOn": false, "onValueChanged": [{"node": "/Canvas/ShowFps", "component": "ShowFpsToggle", "op": "Changed"}]},
       {"type": "ShowFpsToggle", "readout": "/Canvas/Fps"}]},
    {"name": "Fps", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "FpsGui", "Text": "/Canvas/Fps:Text"}]}
  ]}
]})";

// The scene is the only part that varies; the assets stay the same for the good and the bad
// fixture. A path missing from this map is a file that does not exist, which the validator test
// uses for its shader.
std::map<std::string, std::string> files(const char* scene) {
    return {{"scenes/build.json", R"({"scenes": ["scenes/f.json"]})"},
            {"scenes/f.json", scene},
            {"meshes/box.json", R"({"shape": "box"})"},
            {"materials/red.json", R"({"color": "#ff0000"})"},
            {"materials/lit.json", R"({"color": "#ffff00"})"},
            {"shaders/nightvision.json", R"({"fragment": "shaders/nv.frag", "properties": {"_Noise": 0.5, "_Power": 0.5, "_Flicker": 0.1, "_Vignette": 5}})"},
            {"shaders/nv.frag", "void main() { fragColor = texture(_MainTex, vUv); }\n"}};
}

// Leaves the start to boot(), since the tests need different levels, data folders and options, and
// some start several times.
struct FxScene : ::testing::Test {
    rbtest::ContentDir content{files(kScene)};
    std::unique_ptr<rbtest::Harness> h;
    // The runtime starts from fresh game state: the level and the option are chosen after.
    void boot(int level, const std::string& dataDir = {}, bool showFps = false) {
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        o.dataDir = dataDir;
        // The new harness is built before the assignment destroys the old one. A test that boots
        // again therefore calls h.reset() first, so that two runtimes never exist together and the
        // old one has finished with the data folder.
        h = std::make_unique<rbtest::Harness>(o);
        chooseLevel(level);
        // -1 leaves the vehicle unchosen. Both calls must stand between building the harness,
        // which resets this state, and start(), which reads it.
        setLaunchChoices(-1, false, showFps);
        ASSERT_TRUE(h->start());
        h->frame();
    }
    void TearDown() override { h.reset(); }
    UBNightVisionsPE& nv() { return *h->node("/Cam")->get<UBNightVisionsPE>(); }
};

TEST_F(FxScene, ProbeSitsMirroredBelowTheGroundUnderTheCameraAndCapturesEveryFrame) {
    boot(1);
    rb::Node& mirror = *h->node("/Mirror");
    // The height changes its sign while x and z follow the camera, a reflection in the plane y =
    // 0.
    EXPECT_EQ(mirror.position(), (rb::Vec3{2, -3, -5})) << "camera at height 3, probe at -3";
    auto& probe = *mirror.get<rb::ReflectionProbe>();
    // The first frame in boot() has already captured, so only the increase is checked.
    std::uint64_t n = probe.renderCount();
    h->node("/Cam")->setPosition({0, 7.5f, 1});
    h->frame(3);
    EXPECT_EQ(mirror.position(), (rb::Vec3{0, -7.5f, 1}));
    EXPECT_EQ(probe.renderCount(), n + 3);
}

TEST_F(FxScene, RotaterTurnsAboutItsOwnAxesEveryPhysicsStep) {
    boot(1);
    auto& t = h->engine().timeState();
    rb::Node& coin = *h->node("/Coin");
    // Heading in degrees taken from the forward axis: 0 when it points along +z, growing as it
    // turns towards +x.
    auto yaw = [&] { rb::Vec3 f = coin.forward(); return std::atan2(f.x, f.z) * rb::kRad2Deg; };
    // The frame in boot() may already have run a physics step, so the turn is measured from a
    // known rotation.
    coin.setLocalRotation({});
    // Called directly to get exactly one step, however the frame time divides into physics steps.
    coin.get<SimpleRotater>()->onPhysicsStep();
    EXPECT_NEAR(yaw(), 2, 1e-4) << "YSpeed degrees per step";
    t.setTimeScale(0);
    h->frame(5);
    EXPECT_NEAR(yaw(), 2, 1e-4) << "no physics steps, no turning";
    t.setTimeScale(1);
    h->frame(3);  // 0.05 s: two or three steps of 0.02 s
    float turned = yaw() - 2;
    // Two steps turn 4 degrees; the bound leaves a little room for rounding.
    EXPECT_GE(turned, 3.99f);
    // The small offset guards the remainder: 3.9999 would give 1.9999, far from 0, but with 0.001
    // added it gives 0.0009, inside the tolerance.
    EXPECT_NEAR(std::fmod(turned + 1e-3f, 2.0f), 0, 2e-3) << "whole steps of 2 degrees: " << turned;

    // Rolled 90 degrees, the node's own y axis lies along world x: a quarter turn about
    // it takes its forward axis up or down, where a turn about world y would keep it level.
    rb::Node& tilted = *h->node("/Tilted");
    // Set again because at 90 degrees a step a single step during boot() would already have
    // changed the starting position.
    tilted.setLocalRotation(rb::Quat::euler(0, 0, 90));
    rb::Vec3 ownY = tilted.up();
    tilted.get<SimpleRotater>()->onPhysicsStep();
    // The absolute value accepts either direction of the quarter turn.
    EXPECT_NEAR(std::fabs(tilted.forward().y), 1, 1e-5);
    EXPECT_NEAR(rb::dot(tilted.up(), ownY), 1, 1e-5) << "the turn keeps its own y axis";
}

TEST_F(FxScene, StaticBatchingCombinesThePropsWhenEnabledAndAgainAfterReEnabling) {
    boot(1);
    auto& sb = *h->node("/Props")->get<Static_Batching>();
    rb::RenderSystem& rs = *rb::RenderSystem::instance();
    EXPECT_EQ(sb.combined(), 3) << "A, B and C share a material";
    EXPECT_EQ(rs.batchCount(), 1);
    h->frame();
    EXPECT_EQ(rs.batchCount(), 1) << "the batch is still valid a frame later (its sources were live)";
    // Deactivating the parent takes its batch out of the render system. Without that, the combined
    // mesh would still be drawn while its sources are hidden.
    h->node("/Props")->setActive(false);
    h->frame();
    EXPECT_EQ(rs.batchCount(), 0);
    // Batching happens on enabling, so it has to work a second time on the same three nodes and
    // give one batch, not add to an old one.
    h->node("/Props")->setActive(true);
    h->frame();
    EXPECT_EQ(sb.combined(), 3) << "enabled again: batched again";
    EXPECT_EQ(rs.batchCount(), 1);
}

TEST_F(FxScene, PlacementSnapshotAndRecordsLoadFromSceneData) {
    boot(1);
    rb::Node& lamp = *h->node("/Lamp");
    StoreTransform s = TransformExt::SaveLocal(lamp);
    EXPECT_EQ(s.position, (rb::Vec3{1, 2, 3}));
    EXPECT_EQ(s.localScale, (rb::Vec3{2, 2, 2}));
    // A turn of 45 degrees about y gives a quaternion whose y part is the sine of half the angle,
    // about 0.383; the check on kept.rotation uses this.
    lamp.setLocalEulerAngles({0, 45, 0});
    lamp.get<StoredPlacement>()->Save();
    // A reference into the component, so moving the node afterwards tests the stored record itself
    // and not a copy made here.
    const StoreTransform& kept = lamp.get<StoredPlacement>()->saved;
    EXPECT_NEAR(kept.eulerAngles.y, 45, 1e-3);
    EXPECT_NEAR(kept.rotation.y, std::sin(22.5f * rb::kDeg2Rad), 1e-5);
    lamp.setLocalPosition({9, 9, 9});
    EXPECT_EQ(kept.position, (rb::Vec3{1, 2, 3})) << "a snapshot, not a live view";

    auto& holders = lamp.get<LightMatHolders>()->holders;
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_TRUE(holders[0].IsOpen);
    // The text "/Lamp:MeshRenderer" in the scene must resolve to the very component on the node,
    // hence the comparison of pointers.
    EXPECT_EQ(holders[0].MeshRenderer, lamp.get<rb::MeshRenderer>());
    ASSERT_NE(holders[0].LightMaterial, nullptr);
    // "#ffff00" has no alpha digits, so alpha is expected to be 1.
    EXPECT_EQ(holders[0].LightMaterial->color, (rb::Color{1, 1, 0, 1}));
    ASSERT_EQ(holders[0].Lights.size(), 1u);
    EXPECT_EQ(holders[0].Lights[0], lamp.get<rb::Light>());
    EXPECT_NE(lamp.get<ArSceneElement>(), nullptr);
}

TEST_F(FxScene, NightVisionToggleIsHiddenOnDayLevelsAndRememberedOnNightLevels) {
    struct Case { int level; bool shown; };
    // Of the levels tried, 3, 6 and 9 show the toggle and 1, 2 and 7 hide it.
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {6, true}, {7, false}, {9, true}};
    for (const Case& c : cases) {
        boot(c.level);
        EXPECT_EQ(h->active("/Canvas/NightVision"), c.shown) << "level " << c.level;
        EXPECT_FALSE(nv().enabled()) << "off by default, level " << c.level;
        h.reset();
    }
    // The boots below share this folder, so a choice stored by one runtime is found by the next.
    rbtest::TempDir data;
    boot(3, data.path());
    ASSERT_TRUE(h->press("/Canvas/NightVision"));
    EXPECT_TRUE(nv().enabled());
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The later read uses 1 as its fallback for the same reason.
    EXPECT_EQ(rb::store().getInt("NightVision", 0), 1);
    h.reset();
    boot(6, data.path());
    EXPECT_TRUE(nv().enabled()) << "remembered on the next night level";
    EXPECT_TRUE(h->node("/Canvas/NightVision")->get<rb::Toggle>()->isOn);
    h.reset();
    // The stored choice is still 1 at this point, so the day level overrides it without erasing
    // it: on level 9 the effect comes back on, and the press there turns it off.
    boot(4, data.path());
    EXPECT_FALSE(nv().enabled()) << "never on a day level";
    h.reset();
    boot(9, data.path());
    ASSERT_TRUE(h->press("/Canvas/NightVision"));
    EXPECT_FALSE(nv().enabled());
    EXPECT_EQ(rb::store().getInt("NightVision", 1), 0);
    // A damaged stored value reads as off.
    rb::store().setInt("NightVision", 7);
    h.reset();
    // Level 3 is a night level, so the effect stays off because of the stored 7 and not because of
    // the level.
    boot(3, data.path());
    EXPECT_FALSE(nv().enabled());
}

TEST_F(FxScene, ShowFpsToggleShowsTheReadoutAndIsRememberedAndForcedByTheOption) {
    rbtest::TempDir data;
    boot(1, data.path());
    EXPECT_FALSE(h->active("/Canvas/Fps")) << "off by default";
    ASSERT_TRUE(h->press("/Canvas/ShowFps"));
    EXPECT_TRUE(h->active("/Canvas/Fps"));
    h.reset();
    boot(1, data.path());
    EXPECT_TRUE(h->active("/Canvas/Fps")) << "remembered";
    // Stores "off", so in the next boot only the option can be what shows the readout.
    ASSERT_TRUE(h->press("/Canvas/ShowFps"));
    EXPECT_FALSE(h->active("/Canvas/Fps"));
    h.reset();
    boot(1, data.path(), true);
    EXPECT_TRUE(h->active("/Canvas/Fps")) << "--show-fps";
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(rb::store().getInt("ShowFps", -1), 0) << "the option does not change the stored choice";
}

TEST(FxValidate, BadValuesAndReferencesAreReportedWithFileAndPath) {
    // Five faults of different kinds: a number out of range, a reference to a missing file, text
    // in place of a number, a rate of zero and a required field left out.
    const char* bad = R"({"name": "F", "nodes": [
      {"name": "Cam", "components": [{"type": "Camera"}, {"type": "UBNightVisionsPE", "Vignette": -1, "Shader": "shaders/none.json"}]},
      {"name": "Coin", "components": [{"type": "SimpleRotater", "YSpeed": "fast"}]},
      {"name": "Fps", "components": [{"type": "FpsGui", "updateRate": 0}]},
      {"name": "Hud", "components": [{"type": "ShowFpsToggle"}]}
    ]})";
    rbtest::ContentDir content{files(bad)};
    // Validation runs without an engine, so both sets of types must be registered here, or the
    // component names in the scene would be unknown.
    rb::registerRuntimeTypes();
    registerGameTypes();
    // One call has to report all five faults, so it must carry on after the first, both within a
    // component and across nodes.
    std::vector<rb::LoadError> errors = rb::validateContent(content.path());
    std::string all;
    for (auto& e : errors) all += e.str() + "\n";
    // Indexes in the paths start at 0, so /nodes/0/components/1 is the effect beside the camera.
    // Parts of messages are searched for in the joined text, which leaves the order and the
    // remaining wording free.
    for (const char* want : {"scenes/f.json: /nodes/0/components/1/Vignette", "scenes/f.json: /nodes/0/components/1/Shader",
                             "scenes/f.json: /nodes/1/components/0/YSpeed", "scenes/f.json: /nodes/2/components/0/updateRate",
                             "scenes/f.json: /nodes/3/components/0: missing required field 'readout'"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\nin:\n" << all;
}

}  // namespace
