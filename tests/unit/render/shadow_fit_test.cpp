// The sun's shadow map around a few casters, drawn for real (SDL's offscreen driver on
// llvmpipe): with a camera circling them, as the garage's does, the map is drawn once and
// kept, and the shadow still lands where it should from every side; a caster trembling by
// microns keeps it, and one that moves draws it again.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/render/render_system.h"
#include "tests/support/content_dir.h"
#include "tests/support/process.h"
#include "tests/support/window_runtime.h"

namespace {

constexpr int kW = 320, kH = 180;

// A box on a floor that casts nothing; a low sun, so the shadow reaches well past the box.
const char* kScene = R"({"name": "S", "nodes": [
  {"name": "Env", "rotation": [30, -30, 0], "components": [
    {"type": "Environment", "ambientSky": [0.2, 0.2, 0.2, 1], "ambientEquator": [0.2, 0.2, 0.2, 1], "ambientGround": [0.2, 0.2, 0.2, 1]},
    {"type": "Light", "intensity": 1.2}]},
  {"name": "Cam", "position": [0, 5, -8], "components": [{"type": "Camera", "fieldOfView": 50, "clearFlags": "color", "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/floor.json", "material": "materials/grey.json", "castShadows": false}]},
  {"name": "Box", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/box.json", "material": "materials/grey.json"}]}
]})";

struct ShadowFit : ::testing::Test, rbtest::WindowRuntime {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
                                  {"scenes/s.json", kScene},
                                  {"meshes/floor.json", R"({"shape": "box", "size": [30, 0.2, 30]})"},
                                  {"meshes/box.json", R"({"shape": "box"})"},
                                  {"materials/grey.json", R"({"color": "#c0c0c0"})"}}};
    rbtest::TempDir data;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(kW, kH, content.path(), data.path())); }
    void TearDown() override { close(); }
    // The camera on a circle round the box, looking down at it (from the side its shadow
    // falls on for the angles used).
    void frameFrom(float yawDeg) {
        float a = yawDeg * 3.14159265f / 180.0f;
        rb::Node* cam = rb::findNode("/Cam");
        cam->setPosition({6 * std::sin(a), 9, -6 * std::cos(a)});
        cam->lookAt({0, 0.3f, 0});
        ASSERT_NO_FATAL_FAILURE(drawAndRead());
    }
    int levelAt(rb::Vec3 world) const { return greenAt(world); }
    // Where the sun's ray through a point lands on the floor's top.
    rb::Vec3 onFloor(rb::Vec3 p) const {
        rb::Vec3 d = rb::findNode("/Env")->forward();
        return p + d * (p.y / -d.y);
    }
};

TEST_F(ShadowFit, AnOrbitingCameraKeepsTheMapAndTheShadowFollowsTheCasters) {
    auto* rs = rb::RenderSystem::instance();
    rb::Vec3 box{0, 0.5f, 0};
    for (float yaw : {160.0f, 185.0f, 210.0f, 235.0f, 260.0f}) {
        ASSERT_NO_FATAL_FAILURE(frameFrom(yaw));
        // The shadow of a point high in the box, against the floor as far on the sunny side.
        rb::Vec3 shade = onFloor(box + rb::Vec3{0, 0.3f, 0}), lit = box * 2.0f - shade;
        lit.y = 0;
        EXPECT_LT(levelAt(shade) + 40, levelAt(lit)) << "no shadow behind the box seen from " << yaw;
        EXPECT_EQ(rs->stats().shadowRedraws, 1) << "the map was drawn again for a camera at " << yaw;
    }
    // A caster trembling by microns, as a body at rest on its springs does, keeps it too.
    rb::findNode("/Box")->setPosition(box + rb::Vec3{2e-6f, -1e-6f, 1e-6f});
    ASSERT_NO_FATAL_FAILURE(frameFrom(260));
    EXPECT_EQ(rs->stats().shadowRedraws, 1) << "drawn again for a caster that moved by microns";
    // A caster that moves draws the map again, and its shadow goes with it.
    box = {2, 0.5f, 0};
    rb::findNode("/Box")->setPosition(box);
    ASSERT_NO_FATAL_FAILURE(frameFrom(260));
    EXPECT_EQ(rs->stats().shadowRedraws, 2);
    rb::Vec3 shade = onFloor(box + rb::Vec3{0, 0.3f, 0}), lit = box * 2.0f - shade;
    lit.y = 0;
    EXPECT_LT(levelAt(shade) + 40, levelAt(lit)) << "the shadow did not follow the box";
}

}  // namespace
